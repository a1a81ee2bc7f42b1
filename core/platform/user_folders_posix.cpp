/*
 * Finds the per-user documents and settings folders on POSIX from the environment.
 * $XDG_CONFIG_HOME or $HOME/.config gives the settings folder, and the documents folder comes from
 * user-dirs.dirs there, else $HOME/Documents. Each native path is decoded to UTF-16 before it is
 * returned.
 */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/platform/native_path.h"
#include "core/platform/user_folders.h"
#include "core/text/path.h"

namespace bw::platform {
namespace {

// A user-dirs.dirs file is a few hundred bytes; more than this is not one.
constexpr size_t kUserDirsLimit = 64 * 1024;

std::string Environment(const char* name) {
  const char* value = ::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string NativeConfigFolder() {
  std::string config = Environment("XDG_CONFIG_HOME");
  // A relative or empty value is ignored: with XDG_CONFIG_HOME=cfg and HOME=/home/u the folder is
  // /home/u/.config.
  if (config.starts_with('/')) return config;
  const std::string home = Environment("HOME");
  return home.empty() ? std::string() : home + "/.config";
}

// The file's text, or empty when it cannot be read.
std::string ReadSmallFile(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  // The buffer is one byte longer than the limit, so a longer file shows as n > kUserDirsLimit
  // without asking its size.
  std::string text(kUserDirsLimit + 1, '\0');
  const size_t n = std::fread(text.data(), 1, text.size(), file);
  std::fclose(file);
  if (n > kUserDirsLimit) return {};
  text.resize(n);
  return text;
}

Result<std::u16string> AsFolder(const std::string& native) {
  Result<std::u16string> decoded = DecodeNativePath(native);
  if (!decoded) return decoded.status();
  return AsFolderRoot(*decoded);
}

}  // namespace

Result<std::u16string> DocumentsFolder() {
  const std::string home = Environment("HOME");
  if (home.empty()) return Status::Error(ErrorKind::kNotFound, ENOENT, "documents folder: $HOME is not set");
  const std::string config = NativeConfigFolder();
  // A missing, unreadable or oversized file reads as empty text, which sets no value, so the
  // default below is used.
  if (std::optional<std::string> xdg = XdgDocumentsDirFrom(ReadSmallFile(config + "/user-dirs.dirs"), home))
    return AsFolder(*xdg);
  return AsFolder(home + "/Documents");
}

Result<std::u16string> UserConfigFolder() {
  const std::string config = NativeConfigFolder();
  if (config.empty())
    return Status::Error(ErrorKind::kNotFound, ENOENT,
                         "configuration folder: neither $XDG_CONFIG_HOME nor $HOME is set");
  return AsFolder(config);
}

}  // namespace bw::platform
