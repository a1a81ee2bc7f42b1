// hash: the MD5 and SHA-256 digests of files, one line per file in the form
// the builder's hash tools copy to the clipboard, so a publisher can publish
// the digests of an installer from a script.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_paths.h"
#include "cli/commands.h"
#include "core/platform/crypto_library.h"
#include "core/platform/digest.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"

namespace bw::cli {
namespace {

// The builder's tools read files in pieces of this size.
constexpr size_t kChunkSize = 10240;

struct HashArguments {
  std::vector<std::string> files;
  bool md5 = false;
  bool sha256 = false;
};

// Lowercase hexadecimal, two digits per byte; empty when the digest failed.
std::string HexFinish(platform::Digest& digest) {
  std::string text;
  char pair[3];
  for (uint8_t byte : digest.Finish()) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

// Hashes one file and prints its line. Returns false after reporting why the
// file could not be hashed; an empty file is skipped with a note, as the
// builder's tools give it no row.
bool HashFile(const std::string& native, const HashArguments& a) {
  if (const std::string why = NotAFileReason(native); !why.empty()) {
    ReportFailure("cannot hash '" + native + "': it " + why);
    return false;
  }
  const std::u16string path = SystemPath(native);
  auto file = platform::OpenFile(path, platform::OpenMode::kRead);
  uint64_t size = 0;
  if (!file.ok() || !(*file)->Size(&size)) {
    ReportFailure("cannot read '" + native + "' (" + (file.ok() ? (*file)->status().message() : file.status().message()) +
                  "); check its permissions");
    return false;
  }
  if (size == 0) {
    ReportNote("'" + native + "' is empty; no digest printed");
    return true;
  }
  platform::Digest md5(platform::DigestKind::kMd5);
  platform::Digest sha256(platform::DigestKind::kSha256);
  std::vector<uint8_t> chunk(kChunkSize);
  for (;;) {
    const size_t n = (*file)->Read(chunk.data(), chunk.size());
    if (n == 0) break;
    if (a.md5) md5.Update(chunk.data(), n);
    if (a.sha256) sha256.Update(chunk.data(), n);
  }
  if (!(*file)->status().ok()) {
    ReportFailure("cannot read '" + native + "' to its end; check the file and the disk");
    return false;
  }
  const std::string md5_hex = a.md5 ? HexFinish(md5) : std::string();
  const std::string sha256_hex = a.sha256 ? HexFinish(sha256) : std::string();
  if ((a.md5 && md5_hex.empty()) || (a.sha256 && sha256_hex.empty())) {
    std::string why;
    if (platform::CryptographyAvailable(why)) why = "the digest functions failed";
    ReportFailure("cannot compute the digests of '" + native + "': " + why);
    return false;
  }
  std::string line = "File: " + native;
  if (a.md5) line += " MD5: " + md5_hex;
  if (a.sha256) line += " SHA256: " + sha256_hex;
  std::printf("%s\n", line.c_str());
  return true;
}

int RunHash(HashArguments a) {
  // Neither named: both, as the builder's first tool lists them.
  if (!a.md5 && !a.sha256) a.md5 = a.sha256 = true;
  bool all = true;
  for (const std::string& file : a.files) all = HashFile(file, a) && all;
  return all ? kExitOk : kExitFailed;
}

}  // namespace

void RegisterHashCommands(CLI::App& app, int& exit_code) {
  auto args = std::make_shared<HashArguments>();
  CLI::App* hash = app.add_subcommand("hash", "print the MD5 and SHA-256 digests of files");
  hash->add_option("FILE", args->files, "the files to hash")->required();
  hash->add_flag("--md5", args->md5, "print the MD5 digest");
  hash->add_flag("--sha256", args->sha256, "print the SHA-256 digest");
  hash->footer(
      "One line per file: 'File: PATH MD5: HEX SHA256: HEX' (both digests unless one is named). An empty\n"
      "file gets no line. Exit status: 0 every file hashed; 1 a file could not be read; 2 bad usage.\n");
  hash->callback([args, &exit_code] { exit_code = RunHash(*args); });
}

}  // namespace bw::cli
