#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/platform/posix_open.h"
#include "core/text/utf16.h"

namespace bw::platform {

const char* DescribeNonRegular(mode_t mode) {
  if (S_ISDIR(mode)) return "is a folder";
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISSOCK(mode)) return "is a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device";
  if (S_ISLNK(mode)) return "is a symbolic link";
  return "is not a regular file";
}

Status NotARegularFile(mode_t mode, std::string_view operation, std::u16string_view path) {
  std::string message(operation);
  message += " '";
  message += Utf16ToUtf8(path);
  message += "': ";
  message += DescribeNonRegular(mode);
  if (S_ISDIR(mode)) return Status::Error(ErrorKind::kIsADirectory, EISDIR, std::move(message));
  return Status::Error(ErrorKind::kNotAFile, S_ISLNK(mode) ? ELOOP : 0, std::move(message));
}

Result<int> OpenRegularFile(const NativePath& native, int flags, mode_t create_mode, std::string_view operation,
                            std::u16string_view path) {
  // Without O_NONBLOCK the open of a FIFO waits for the other end, for ever
  // when nobody comes.
  int fd;
  do {
    fd = ::open(native.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, create_mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    // These say "not a file you can open like this": name what is there
    // (a socket, a FIFO nobody reads, a folder opened for writing, a link).
    if (error == ENXIO || error == EISDIR || error == ELOOP || error == ENODEV) {
      struct stat st {};
      const bool follow = (flags & O_NOFOLLOW) == 0;
      if ((follow ? ::stat(native.c_str(), &st) : ::lstat(native.c_str(), &st)) == 0 && !S_ISREG(st.st_mode))
        return NotARegularFile(st.st_mode, operation, path);
    }
    return Status::FromErrno(error, operation, path);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return Status::FromErrno(error, operation, path);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return NotARegularFile(st.st_mode, operation, path);
  }
  // F_SETFL takes only the status flags of `flags` (append and the like) and
  // ignores the rest, so the current ones need not be asked for first.
  if (::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    return Status::FromErrno(error, operation, path);
  }
  return fd;
}

}  // namespace bw::platform
