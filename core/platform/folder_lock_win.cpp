#include <cstdio>
#include <utility>

#include "core/platform/folder_lock.h"
#include "core/platform/fs.h"
#include "core/platform/win_util.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::platform {
namespace {

Status NotAFolder(std::u16string_view folder, const char* why) {
  return Status::Error(ErrorKind::kNotADirectory, ERROR_DIRECTORY,
                       "lock folder '" + Utf16ToUtf8(folder) + "': " + why);
}

}  // namespace

// A folder cannot carry a byte-range lock itself, and a file inside it would
// change the very tree being updated. The lock is therefore taken on a file in
// the temporary folder named after the folder's identity (its volume's serial
// number and its file index), so two spellings of one folder, a drive letter
// and a network path included, meet on the same file. LockFileEx belongs to the
// open handle: a second FolderLock in this process conflicts too, and the
// system drops the lock when the process ends.
Result<FolderLock> FolderLock::Acquire(std::u16string_view folder, bool wait) {
  std::u16string_view trimmed = WithoutTrailingSeparators(folder);
  if (trimmed.empty()) trimmed = folder;
  Result<std::wstring> native = win::ApiPath(trimmed);
  if (!native) return native.status();
  const DWORD attributes = ::GetFileAttributesW(native->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win::LastError("lock folder", folder);
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return NotAFolder(folder, "is a symbolic link, not a folder");
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return NotAFolder(folder, "is not a folder");

  const HANDLE dir = ::CreateFileW(native->c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (dir == INVALID_HANDLE_VALUE) return win::LastError("lock folder", folder);
  BY_HANDLE_FILE_INFORMATION identity;
  const BOOL known = ::GetFileInformationByHandle(dir, &identity);
  const DWORD identity_error = ::GetLastError();
  ::CloseHandle(dir);
  if (!known) return win::FromWin32(identity_error, "lock folder", folder);

  Result<std::u16string> temp = TempDirectory();
  if (!temp) return temp.status();
  char name[96];
  std::snprintf(name, sizeof name, "Brambleworth-folder-%08lx-%08lx%08lx.lock",
                static_cast<unsigned long>(identity.dwVolumeSerialNumber),
                static_cast<unsigned long>(identity.nFileIndexHigh), static_cast<unsigned long>(identity.nFileIndexLow));
  const std::u16string lock_path = *temp + Utf8ToUtf16(name);
  Result<std::wstring> lock_native = win::ApiPath(lock_path);
  if (!lock_native) return lock_native.status();
  const HANDLE file = ::CreateFileW(lock_native->c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return win::LastError("lock folder", folder);
  OVERLAPPED whole{};
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (!::LockFileEx(file, flags, 0, 1, 0, &whole)) {
    const DWORD error = ::GetLastError();
    ::CloseHandle(file);
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
      return Status::Error(ErrorKind::kBusy, static_cast<int>(error),
                           "lock folder '" + Utf16ToUtf8(folder) + "': another update is working on it");
    return win::FromWin32(error, "lock folder", folder);
  }
  return FolderLock(reinterpret_cast<intptr_t>(file));
}

FolderLock::FolderLock(FolderLock&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

void FolderLock::Release() {
  // Closing the handle drops its lock; the small lock file stays for the next run.
  if (handle_ != kNoHandle) ::CloseHandle(reinterpret_cast<HANDLE>(std::exchange(handle_, kNoHandle)));
}

}  // namespace bw::platform
