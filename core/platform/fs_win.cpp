#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "core/platform/clock.h"
#include "core/platform/fs.h"
#include "core/platform/win_util.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

// Converts a UTF-16 path to `var` (the wide path for the API) or returns the
// conversion's error from the enclosing function.
#define BW_API_PATH_OR_RETURN(var, path)                   \
  Result<std::wstring> var##_result = win::ApiPath(path); \
  if (!var##_result) return var##_result.status();        \
  const std::wstring& var = *var##_result

namespace bw::platform {
namespace win {

FileInfo InfoFromAttributes(DWORD attributes, uint64_t size, const FILETIME& write_time) {
  FileInfo info;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    info.kind = EntryKind::kSymlink;
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    info.kind = EntryKind::kDirectory;
  } else {
    info.kind = EntryKind::kFile;
    info.size = size;
  }
  // The high half of the word holds a POSIX mode elsewhere; the system's own
  // bits there (cloud-file states and the like) are not kept.
  info.attributes = attributes & 0xFFFFu;
  info.write_time = FromFileTime(write_time);
  return info;
}

}  // namespace win

namespace {

// The path without trailing separators, except where they are the root
// itself ("C:\", "\").
std::u16string_view Trimmed(std::u16string_view path) {
  std::u16string_view trimmed = WithoutTrailingSeparators(path);
  if (trimmed.empty() && !path.empty()) return path.substr(0, 1);
  if (trimmed.size() == 2 && trimmed[1] == u':' && path.size() > 2) return path.substr(0, 3);
  return trimmed;
}

DWORD AttributesOf(std::u16string_view path) {
  Result<std::wstring> native = win::ApiPath(Trimmed(path));
  return native ? ::GetFileAttributesW(native->c_str()) : INVALID_FILE_ATTRIBUTES;
}

bool IsFolderAttributes(DWORD a) {
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT);
}

constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE;

// Removes one entry found in a folder being emptied: a link as a link (a
// link to a folder is a folder entry of its own), a read-only file after its
// attribute is cleared.
Status RemoveEntry(const std::u16string& path, DWORD attributes);

Status EmptyFolder(const std::u16string& folder) {
  Result<std::vector<ListedEntry>> listed = ListDirectory(folder);
  if (!listed) return listed.status();
  for (const ListedEntry& entry : *listed) {
    const std::u16string child = JoinPath(folder, entry.name);
    Status s = RemoveEntry(child, entry.info.attributes);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

Status RemoveEntry(const std::u16string& path, DWORD attributes) {
  BW_API_PATH_OR_RETURN(native, path);
  if (attributes & FILE_ATTRIBUTE_READONLY)
    ::SetFileAttributesW(native.c_str(), attributes & kSettableAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      Status s = EmptyFolder(path);
      if (!s.ok()) return s;
    }
    if (!::RemoveDirectoryW(native.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
      return win::LastError("remove folder", path);
    return Status::Ok();
  }
  if (!::DeleteFileW(native.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND)
    return win::LastError("delete", path);
  return Status::Ok();
}

}  // namespace

Result<FileInfo> GetFileInfo(std::u16string_view path, bool follow_links) {
  const std::u16string_view trimmed = Trimmed(path);
  BW_API_PATH_OR_RETURN(native, trimmed);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!::GetFileAttributesExW(native.c_str(), GetFileExInfoStandard, &data)) return win::LastError("status", path);
  if (follow_links && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    const HANDLE h = ::CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return win::LastError("status", path);
    win::HandleCloser closer(h);
    BY_HANDLE_FILE_INFORMATION target;
    if (!::GetFileInformationByHandle(h, &target)) return win::LastError("status", path);
    const uint64_t size = (static_cast<uint64_t>(target.nFileSizeHigh) << 32) | target.nFileSizeLow;
    return win::InfoFromAttributes(target.dwFileAttributes & ~DWORD{FILE_ATTRIBUTE_REPARSE_POINT}, size,
                                   target.ftLastWriteTime);
  }
  const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return win::InfoFromAttributes(data.dwFileAttributes, size, data.ftLastWriteTime);
}

bool Exists(std::u16string_view path) { return AttributesOf(path) != INVALID_FILE_ATTRIBUTES; }

bool IsDirectory(std::u16string_view path) { return IsFolderAttributes(AttributesOf(path)); }

bool IsRegularFile(std::u16string_view path) {
  const DWORD a = AttributesOf(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

Result<uint32_t> GetAttributes(std::u16string_view path) {
  Result<FileInfo> info = GetFileInfo(path);
  if (!info) return info.status();
  return info->attributes;
}

Status SetAttributes(std::u16string_view path, uint32_t attributes) {
  BW_API_PATH_OR_RETURN(native, Trimmed(path));
  // A word made on POSIX carries a mode in its high half; its low half holds
  // the read-only bit derived from that mode, which is all that applies here.
  DWORD bits = attributes & kSettableAttributes;
  if (bits == 0) bits = FILE_ATTRIBUTE_NORMAL;
  if (!::SetFileAttributesW(native.c_str(), bits)) return win::LastError("set attributes", path);
  return Status::Ok();
}

Status SetLastWriteTime(std::u16string_view path, uint64_t write_time) {
  BW_API_PATH_OR_RETURN(native, Trimmed(path));
  // Attributes may be written even to a read-only file.
  const HANDLE h = ::CreateFileW(native.c_str(), FILE_WRITE_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win::LastError("set write time", path);
  win::HandleCloser closer(h);
  const FILETIME t = win::ToFileTime(write_time);
  if (!::SetFileTime(h, nullptr, nullptr, &t)) return win::LastError("set write time", path);
  return Status::Ok();
}

Status CreateDirectory(std::u16string_view path) {
  BW_API_PATH_OR_RETURN(native, Trimmed(path));
  if (!::CreateDirectoryW(native.c_str(), nullptr)) return win::LastError("create folder", path);
  return Status::Ok();
}

Status CreateDirectories(std::u16string_view path) {
  const std::u16string_view trimmed = WithoutTrailingSeparators(path);
  if (trimmed.empty()) return Status::Ok();
  const DWORD existing = AttributesOf(trimmed);
  if (existing != INVALID_FILE_ATTRIBUTES) {
    if (existing & FILE_ATTRIBUTE_DIRECTORY) return Status::Ok();
    return win::FromWin32(ERROR_DIRECTORY, "create folder", trimmed);
  }
  // "C:" is the drive itself: nothing above it to make.
  if (trimmed.size() == 2 && trimmed[1] == u':') return Status::Ok();
  const std::u16string_view parent = ParentPath(trimmed);
  if (!parent.empty()) {
    Status s = CreateDirectories(parent);
    if (!s.ok()) return s;
  }
  BW_API_PATH_OR_RETURN(native, trimmed);
  if (!::CreateDirectoryW(native.c_str(), nullptr)) {
    const DWORD error = ::GetLastError();
    if (!(error == ERROR_ALREADY_EXISTS && IsDirectory(trimmed))) return win::FromWin32(error, "create folder", trimmed);
  }
  return Status::Ok();
}

Result<std::u16string> CreatePrivateDirectory(std::u16string_view parent, std::u16string_view prefix) {
  const std::u16string root = AsFolderRoot(parent);
  if (std::any_of(prefix.begin(), prefix.end(), [](char16_t c) { return IsPathSeparator(c) || c == 0; }))
    return Status::Error(ErrorKind::kInvalidArgument, ERROR_INVALID_NAME,
                         "create private folder in '" + Utf16ToUtf8(root) + "': the prefix '" + Utf16ToUtf8(prefix) +
                             "' is not a name");
  // CreateDirectoryW never takes over an existing name, so a clash only costs
  // another draw. The folder inherits the parent's access list: below the
  // user's own profile (the temporary folder included) that is the user's.
  static std::atomic<uint64_t> counter{0};
  constexpr char16_t kDigits[] = u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int attempt = 0; attempt < 1000; ++attempt) {
    uint64_t seed = PreciseTicksNs() ^ (static_cast<uint64_t>(::GetCurrentProcessId()) << 40) ^
                    (counter.fetch_add(1) * 0x9E3779B97F4A7C15u);
    std::u16string path = root + std::u16string(prefix);
    for (int i = 0; i < 6; ++i) {
      path += kDigits[seed % 62];
      seed /= 62;
    }
    BW_API_PATH_OR_RETURN(native, path);
    if (::CreateDirectoryW(native.c_str(), nullptr)) return path + kPathSeparator;
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
      return win::FromWin32(error, "create private folder in", root);
  }
  return win::FromWin32(ERROR_ALREADY_EXISTS, "create private folder in", root);
}

Status RemoveDirectory(std::u16string_view path) {
  BW_API_PATH_OR_RETURN(native, Trimmed(path));
  if (!::RemoveDirectoryW(native.c_str())) return win::LastError("remove folder", path);
  return Status::Ok();
}

Status RemoveTree(std::u16string_view path) {
  const std::u16string trimmed(Trimmed(path));
  const DWORD attributes = AttributesOf(trimmed);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Status::Ok();
    return win::FromWin32(error, "remove tree", path);
  }
  return RemoveEntry(trimmed, attributes);
}

Status DeleteFile(std::u16string_view path) {
  BW_API_PATH_OR_RETURN(native, Trimmed(path));
  const DWORD attributes = ::GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win::LastError("delete", path);
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    // A link to a folder is removed as the folder entry it is.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      if (!::RemoveDirectoryW(native.c_str())) return win::LastError("delete", path);
      return Status::Ok();
    }
    return Status::Error(ErrorKind::kIsADirectory, ERROR_DIRECTORY, "delete '" + Utf16ToUtf8(path) + "': is a folder");
  }
  // Refused as the system does, whoever runs the program (see OpenFile).
  if (attributes & FILE_ATTRIBUTE_READONLY) return win::FromWin32(ERROR_ACCESS_DENIED, "delete", path);
  if (!::DeleteFileW(native.c_str())) return win::LastError("delete", path);
  return Status::Ok();
}

Status MoveFile(std::u16string_view from, std::u16string_view to, bool replace_existing) {
  BW_API_PATH_OR_RETURN(native_from, Trimmed(from));
  BW_API_PATH_OR_RETURN(native_to, Trimmed(to));
  DWORD flags = 0;
  if (replace_existing) {
    // A replacement must never leave the target empty after a power loss: the
    // content reaches the disk before the name is swapped, and the swap
    // itself is written through before the call returns.
    const HANDLE h = ::CreateFileW(native_from.c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      const BOOL flushed = ::FlushFileBuffers(h);
      const DWORD error = ::GetLastError();
      ::CloseHandle(h);
      if (!flushed) return win::FromWin32(error, "move", from);
    }
    flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  }
  if (!::MoveFileExW(native_from.c_str(), native_to.c_str(), flags)) {
    const DWORD error = ::GetLastError();
    const bool target = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    return win::FromWin32(error, "move", target ? to : from);
  }
  return Status::Ok();
}

Status CopyFile(std::u16string_view from, std::u16string_view to, bool fail_if_exists) {
  BW_API_PATH_OR_RETURN(native_from, from);
  BW_API_PATH_OR_RETURN(native_to, to);
  const DWORD source = ::GetFileAttributesW(native_from.c_str());
  if (source == INVALID_FILE_ATTRIBUTES) return win::LastError("copy from", from);
  if (source & FILE_ATTRIBUTE_DIRECTORY)
    return Status::Error(ErrorKind::kIsADirectory, ERROR_DIRECTORY, "copy from '" + Utf16ToUtf8(from) + "': is a folder");
  // CopyFileW keeps the attributes and the write time; a read-only target is
  // refused as the system does, whoever runs the program (see OpenFile).
  const DWORD target = ::GetFileAttributesW(native_to.c_str());
  if (!fail_if_exists && target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_READONLY))
    return win::FromWin32(ERROR_ACCESS_DENIED, "copy to", to);
  if (!::CopyFileW(native_from.c_str(), native_to.c_str(), fail_if_exists ? TRUE : FALSE))
    return win::LastError("copy to", to);
  // The copy may be read-only now; FILE_WRITE_DATA is not needed to flush
  // through a handle opened for attributes only, so ask for GENERIC_WRITE
  // only when the file allows it.
  const HANDLE h = ::CreateFileW(native_to.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    const BOOL flushed = ::FlushFileBuffers(h);
    const DWORD error = ::GetLastError();
    ::CloseHandle(h);
    if (!flushed) return win::FromWin32(error, "copy to", to);
  } else if (::GetLastError() != ERROR_ACCESS_DENIED) {
    return win::LastError("copy to", to);
  }
  return Status::Ok();
}

Status SyncFile(std::u16string_view path) {
  BW_API_PATH_OR_RETURN(native, Trimmed(path));
  const DWORD attributes = ::GetFileAttributesW(native.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win::LastError("sync", path);
  // FlushFileBuffers needs a handle with write access, which the system
  // refuses on a read-only file.
  const bool read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (read_only) {
    DWORD writable = attributes & kSettableAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (writable == 0) writable = FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileAttributesW(native.c_str(), writable)) return win::LastError("sync", path);
  }
  Status status = Status::Ok();
  const HANDLE h = ::CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    status = win::LastError("sync", path);
  } else {
    if (!::FlushFileBuffers(h)) status = win::LastError("sync", path);
    ::CloseHandle(h);
  }
  if (read_only && !::SetFileAttributesW(native.c_str(), attributes & kSettableAttributes) && status.ok())
    status = win::LastError("sync", path);
  return status;
}

Status SyncDirectory(std::u16string_view path) {
  // NTFS journals its folder entries, and renames are written through
  // (MoveFile): there is no separate folder sync to make. The folder must
  // still be there, as on POSIX.
  if (!IsDirectory(path)) return win::FromWin32(ERROR_PATH_NOT_FOUND, "sync folder", path);
  return Status::Ok();
}

Status SyncFileSystem(std::u16string_view path) {
  // Flushing a whole volume needs administrator rights here.
  return Status::Error(ErrorKind::kUnsupported, ERROR_NOT_SUPPORTED,
                       "sync file system '" + Utf16ToUtf8(path) + "': not available for a user");
}

Result<uint64_t> FileSystemId(std::u16string_view path) {
  BW_API_PATH_OR_RETURN(native, path);
  const HANDLE h =
      ::CreateFileW(native.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win::LastError("status", path);
  win::HandleCloser closer(h);
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(h, &info)) return win::LastError("status", path);
  return static_cast<uint64_t>(info.dwVolumeSerialNumber);
}

Result<std::vector<ListedEntry>> ListDirectory(std::u16string_view path) {
  std::u16string pattern = AsFolderRoot(path);
  pattern += u'*';
  BW_API_PATH_OR_RETURN(native, pattern);
  WIN32_FIND_DATAW found;
  const HANDLE find = ::FindFirstFileExW(native.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return win::LastError("list folder", path);
  std::vector<ListedEntry> out;
  DWORD error = ERROR_SUCCESS;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    const uint64_t size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    out.push_back({win::Utf16(name), win::InfoFromAttributes(found.dwFileAttributes, size, found.ftLastWriteTime)});
  } while (::FindNextFileW(find, &found) || (error = ::GetLastError()) != ERROR_NO_MORE_FILES);
  ::FindClose(find);
  if (error != ERROR_NO_MORE_FILES && error != ERROR_SUCCESS) return win::FromWin32(error, "list folder", path);
  std::sort(out.begin(), out.end(), [](const ListedEntry& a, const ListedEntry& b) { return a.name < b.name; });
  return out;
}

Result<std::u16string> TempDirectory() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD n = ::GetTempPathW(MAX_PATH + 2, buffer);
  if (n == 0 || n > MAX_PATH + 1) return win::FromWin32(n == 0 ? ::GetLastError() : ERROR_BUFFER_OVERFLOW, "temporary folder", u"%TEMP%");
  const std::u16string path = AsFolderRoot(win::Utf16({buffer, n}));
  if (!IsDirectory(path)) {
    Status s = CreateDirectories(path);
    if (!s.ok()) return s;
  }
  return path;
}

Result<std::u16string> CurrentDirectory() {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (n == 0) return win::LastError("current directory", u".");
    if (n < buffer.size()) {
      std::u16string path = win::Utf16({buffer.data(), n});
      if (path.starts_with(u"\\\\?\\UNC\\")) path = u"\\\\" + path.substr(8);
      else if (path.starts_with(u"\\\\?\\")) path = path.substr(4);
      // A drive root keeps its backslash; any other folder has none at the end.
      return std::u16string(Trimmed(path));
    }
    buffer.resize(n);
  }
}

Status SetCurrentDirectory(std::u16string_view path) {
  BW_API_PATH_OR_RETURN(native, path);
  if (!::SetCurrentDirectoryW(native.c_str())) return win::LastError("change folder", path);
  return Status::Ok();
}

std::optional<uint64_t> FreeDiskSpace(std::u16string_view path) {
  std::u16string_view probe = WithoutTrailingSeparators(path);
  while (!probe.empty() && !IsDirectory(probe)) probe = ParentPath(probe);
  std::u16string folder = probe.empty() ? std::u16string(u".") : AsFolderRoot(probe);
  Result<std::wstring> native = win::ApiPath(folder);
  if (!native) return std::nullopt;
  ULARGE_INTEGER available;
  if (!::GetDiskFreeSpaceExW(native->c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return static_cast<uint64_t>(available.QuadPart);
}

namespace {

// `name` with every ASCII letter's case flipped; empty when it has none.
std::u16string FlippedCase(std::u16string_view name) {
  std::u16string flipped(name);
  bool any = false;
  for (char16_t& c : flipped) {
    if (c >= u'a' && c <= u'z') {
      c = static_cast<char16_t>(c - u'a' + u'A');
      any = true;
    } else if (c >= u'A' && c <= u'Z') {
      c = static_cast<char16_t>(c - u'A' + u'a');
      any = true;
    }
  }
  return any ? flipped : std::u16string();
}

// 1: looking `name` up in `folder` with its case flipped finds `name` itself;
// 0: it finds nothing, or an entry spelt that other way; -1: cannot tell.
int FoundUnderFlippedCase(std::u16string_view folder, std::u16string_view name) {
  const std::u16string flipped = FlippedCase(name);
  if (flipped.empty()) return -1;
  Result<std::wstring> native = win::ApiPath(AsFolderRoot(folder) + flipped);
  if (!native) return -1;
  WIN32_FIND_DATAW found;
  const HANDLE find = ::FindFirstFileExW(native->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : -1;
  }
  ::FindClose(find);
  return win::Utf16(found.cFileName) == name ? 1 : 0;
}

}  // namespace

bool FolderIgnoresCase(std::u16string_view path) {
  // The folder's own entries answer for it (Windows can make one folder
  // case-sensitive); a name without letters says nothing, so the next is tried.
  std::u16string pattern = AsFolderRoot(path);
  pattern += u'*';
  if (Result<std::wstring> native = win::ApiPath(pattern)) {
    WIN32_FIND_DATAW found;
    const HANDLE find = ::FindFirstFileExW(native->c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (find != INVALID_HANDLE_VALUE) {
      int answer = -1;
      do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        answer = FoundUnderFlippedCase(path, win::Utf16(name));
      } while (answer < 0 && ::FindNextFileW(find, &found));
      ::FindClose(find);
      if (answer >= 0) return answer == 1;
    }
  }
  const std::u16string_view folder = WithoutTrailingSeparators(path);
  const std::u16string_view parent = ParentPath(folder);
  if (!parent.empty() && parent.size() < folder.size()) {
    std::u16string_view name = folder.substr(parent.size());
    while (!name.empty() && IsPathSeparator(name.front())) name.remove_prefix(1);
    const int answer = FoundUnderFlippedCase(parent, name);
    if (answer >= 0) return answer == 1;
  }
  return true;
}

WriteBlock FolderWriteBlock(std::u16string_view) {
  // A folder's read-only attribute does not stop writes on Windows, and its
  // access rights answer only a real attempt.
  return WriteBlock::kNone;
}

}  // namespace bw::platform
