#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "archiver/platform.h"
#include "core/platform/win_util.h"
#include "core/text/utf16.h"

namespace bw::archiver::platform {

namespace fs = std::filesystem;

namespace {

// The archiver keeps UTF-8 paths; Windows names are UTF-16. Past the classic
// length limit the system takes a path only in its "\\?\" form, made by the
// rule every other program of the system uses.
fs::path Native(const std::string& path) {
  bw::platform::Result<std::wstring> api = bw::platform::win::ApiPath(Utf8ToUtf16(path));
  if (api.ok()) return fs::path(*api);
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string Utf8(const wchar_t* text) { return Utf8(fs::path(text)); }

}  // namespace

const char kSeparator = '\\';

// An option may start with '/' as Windows programs accept it; paths here
// begin with a drive letter or "\\".
bool IsOptionStart(char c) { return c == '-' || c == '/'; }

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '\\' || folder.back() == '/') return folder + name;
  return folder + kSeparator + name;
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(Native(path), ec);
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(Native(path), ec);
}

Kind KindOf(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Native(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Kind::kMissing;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Kind::kLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Kind::kFolder;
  return Kind::kFile;
}

namespace {

// Every entry of a folder but "." and "..", through the wide Find calls: the
// run-time's folder iteration does not take the long "\\?\" form.
template <typename Visit>
bool ForEachEntry(const std::string& path, Visit visit) {
  std::wstring pattern = Native(path).wstring();
  if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data;
  const HANDLE find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if (!visit(data)) break;
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return true;
}

}  // namespace

std::vector<FolderItem> ListFolder(const std::string& path) {
  std::vector<FolderItem> items;
  ForEachEntry(path, [&](const WIN32_FIND_DATAW& data) {
    FolderItem item;
    item.name = Utf8(data.cFileName);
    const std::string full = Join(path, item.name);
    const Kind kind = KindOf(full);
    if (kind == Kind::kLink) {
      if (!IsFile(full)) return true;  // a link to a folder is never entered
    } else if (kind == Kind::kFolder) {
      item.is_folder = true;
      items.push_back(std::move(item));
      return true;
    } else if (kind != Kind::kFile) {
      return true;
    }
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    // A link's own size is not its file's: ask the file itself.
    if (!::GetFileAttributesExW(Native(full).c_str(), GetFileExInfoStandard, &attributes)) return true;
    item.size = (static_cast<uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    if (kind == Kind::kLink) {
      std::error_code ec;
      item.size = fs::file_size(Native(full), ec);
      if (ec) return true;
    }
    items.push_back(std::move(item));
    return true;
  });
  std::sort(items.begin(), items.end(), [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
  return items;
}

std::FILE* OpenForReading(const std::string& path) { return ::_wfopen(Native(path).c_str(), L"rb"); }

std::FILE* OpenForWriting(const std::string& path) { return ::_wfopen(Native(path).c_str(), L"wb"); }

bool SizeOfOpenFile(std::FILE* file, uint64_t* size) {
  struct _stat64 st {};
  if (::_fstat64(::_fileno(file), &st) != 0) return false;
  *size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool CreateFolder(const std::string& path) {
  std::error_code ec;
  fs::create_directory(Native(path), ec);
  return !ec && KindOf(path) == Kind::kFolder;
}

bool CreateFolders(const std::string& path) {
  std::error_code ec;
  fs::create_directories(Native(path), ec);
  return IsFolder(path);
}

bool RemoveFile(const std::string& path) { return ::DeleteFileW(Native(path).c_str()) != 0; }

bool RenameReplacing(const std::string& from, const std::string& to) {
  return ::MoveFileExW(Native(from).c_str(), Native(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool FolderHasEntries(const std::string& path) {
  bool any = false;
  ForEachEntry(path, [&](const WIN32_FIND_DATAW&) {
    any = true;
    return false;
  });
  return any;
}

bool IsTerminal(std::FILE* stream) { return stream != nullptr && ::_isatty(::_fileno(stream)) != 0; }

std::vector<std::string> CommandLineArguments(int /*argc*/, char** /*argv*/) {
  // The narrow argv holds the ANSI code page's rendering; the wide command
  // line has every name as it is.
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide != nullptr && i < count; ++i) args.push_back(Utf8(wide[i]));
  if (wide != nullptr) ::LocalFree(wide);
  return args;
}

namespace {

// The console's control handler runs on a thread of its own.
std::mutex g_interrupt_mutex;
std::wstring g_interrupt_path;
std::string g_interrupt_message;
bool g_installed = false;

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  std::lock_guard<std::mutex> lock(g_interrupt_mutex);
  if (!g_interrupt_path.empty()) ::DeleteFileW(g_interrupt_path.c_str());
  std::fwrite(g_interrupt_message.data(), 1, g_interrupt_message.size(), stderr);
  std::fflush(stderr);
  ::ExitProcess(130);
}

}  // namespace

void RemoveOnInterrupt(const std::string& path, const std::string& message) {
  std::lock_guard<std::mutex> lock(g_interrupt_mutex);
  g_interrupt_path = Native(path).wstring();
  g_interrupt_message = message;
  if (!g_installed) g_installed = ::SetConsoleCtrlHandler(OnControl, TRUE) != 0;
}

void ClearInterruptCleanup() {
  std::lock_guard<std::mutex> lock(g_interrupt_mutex);
  g_interrupt_path.clear();
  if (g_installed) ::SetConsoleCtrlHandler(OnControl, FALSE);
  g_installed = false;
}

}  // namespace bw::archiver::platform
