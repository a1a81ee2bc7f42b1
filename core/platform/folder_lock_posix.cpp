#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/platform/folder_lock.h"
#include "core/platform/native_path.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::platform {

Result<FolderLock> FolderLock::Acquire(std::u16string_view folder, bool wait) {
  // A trailing separator would make the open resolve a link named by the
  // last component; without it O_NOFOLLOW refuses such a link.
  std::u16string_view trimmed = WithoutTrailingSeparators(folder);
  if (trimmed.empty()) trimmed = folder;  // the file system root
  Result<NativePath> native = EncodeNativePath(trimmed);
  if (!native) return native.status();
  int fd;
  do {
    fd = ::open(native->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == ELOOP)
    return Status::Error(ErrorKind::kNotADirectory, ELOOP,
                         "lock folder '" + Utf16ToUtf8(folder) + "': is a symbolic link, not a folder");
  if (fd < 0) return Status::FromErrno(errno, "lock folder", folder);
  // flock belongs to the open file description: a second open of the same
  // folder conflicts even inside this process, which is what keeps two
  // updaters in one process apart too.
  int result;
  do {
    result = ::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
      return Status::Error(ErrorKind::kBusy, error,
                           "lock folder '" + Utf16ToUtf8(folder) + "': another update is working on it");
    return Status::FromErrno(error, "lock folder", folder);
  }
  return FolderLock(fd);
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
  // Closing the only descriptor of the open folder drops the lock.
  if (handle_ != kNoHandle) ::close(static_cast<int>(std::exchange(handle_, kNoHandle)));
}

}  // namespace bw::platform
