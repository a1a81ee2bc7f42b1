/*
 * POSIX implementation of File and of OpenFile. PosixFile owns one descriptor and sends every read
 * and write through Transfer, which loops past short counts and signal interruptions. Read and
 * Write move the descriptor's own offset, while ReadAt and WriteAt use pread and pwrite and leave
 * it alone. Any failure is kept in status_ through Fail, which always returns false so callers can
 * return it directly. OpenFile turns an OpenMode into open flags, sends the two regular-file-only
 * modes through OpenRegularFile, and refuses read-only regular files itself before opening for
 * write.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/platform/file.h"
#include "core/platform/native_path.h"
#include "core/platform/posix_open.h"

namespace bw::platform {
namespace {

class PosixFile final : public File {
 public:
  PosixFile(int fd, std::u16string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  // Sequential calls pass no offset; the kernel's file offset supplies the position and advances
  // with each transfer.
  size_t Read(void* data, size_t size) override { return Transfer(data, size, false, 0, "read"); }
  size_t Write(const void* data, size_t size) override {
    return Transfer(const_cast<void*>(data), size, false, 0, "write");
  }
  // pread leaves the descriptor offset untouched, so several threads may call this at once.
  size_t ReadAt(uint64_t offset, void* data, size_t size) override { return Transfer(data, size, true, offset, "read"); }
  size_t WriteAt(uint64_t offset, const void* data, size_t size) override {
    return Transfer(const_cast<void*>(data), size, true, offset, "write");
  }

  bool Seek(uint64_t position) override {
    // off_t is signed, so a larger value would turn negative; for example 2^63 is refused with
    // EINVAL.
    if (position > static_cast<uint64_t>(INT64_MAX)) return Fail(EINVAL, "seek");
    if (::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return Fail(errno, "seek");
    return true;
  }

  uint64_t Position() const override {
    // A failed query reads as 0, the same as the start of the file.
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    return at < 0 ? 0 : static_cast<uint64_t>(at);
  }

  bool Size(uint64_t* size) const override {
    struct stat st {};
    // The failure is not stored in status_, because Fail cannot be called from this const method.
    if (::fstat(fd_, &st) != 0) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
  }

  bool Truncate(uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Fail(errno, "truncate");
    return true;
  }

  bool Flush() override { return fd_ >= 0; }

  bool Sync() override {
    if (::fsync(fd_) != 0) return Fail(errno, "sync");
    return true;
  }

  void StartWriteOut(uint64_t offset, uint64_t size) override {
#if defined(__linux__)
    // Starts the write-back of the range and returns; a file system without
    // it answers with an error, which changes nothing here.
    if (fd_ >= 0) ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
#else
    (void)offset;
    (void)size;
#endif
  }

  bool Close() override {
    // A second Close fails with EBADF and closes nothing.
    if (fd_ < 0) return Fail(EBADF, "close");
    const int fd = fd_;
    // fd_ is cleared before close, so the destructor never closes this number again, whatever
    // close reports.
    fd_ = -1;
    if (::close(fd) != 0) return Fail(errno, "close");
    return true;
  }

  const Status& status() const override { return status_; }

 private:
  bool Fail(int error, std::string_view operation) {
    status_ = Status::FromErrno(error, operation, path_);
    return false;
  }

  // One read or write loop: whole transfers across short counts and signals.
  size_t Transfer(void* data, size_t size, bool positional, uint64_t offset, const char* operation) {
    // The operation's first letter picks the direction: "write" writes and "read" reads.
    const bool writing = operation[0] == 'w';
    auto* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
      // Only pread and pwrite use this. After a short count it resumes past the bytes already
      // moved; for example, 10 bytes at 100 that return 4 retry at 104 for 6.
      const auto at = static_cast<off_t>(offset + done);
      ssize_t n;
      if (writing)
        n = positional ? ::pwrite(fd_, p + done, size - done, at) : ::write(fd_, p + done, size - done);
      else
        n = positional ? ::pread(fd_, p + done, size - done, at) : ::read(fd_, p + done, size - done);
      // A signal arrived before any bytes moved, so the call is simply repeated.
      if (n < 0 && errno == EINTR) continue;
      // A write that moves nothing would otherwise loop forever, so it is reported as a full disk.
      // A read of 0 bytes is only end of file.
      if (n < 0 || (n == 0 && writing)) {
        Fail(n < 0 ? errno : ENOSPC, operation);
        break;
      }
      if (n == 0) break;  // end of file
      done += static_cast<size_t>(n);
    }
    return done;
  }

  int fd_;
  std::u16string path_;
  Status status_;
};

}  // namespace

Result<std::unique_ptr<File>> OpenFile(std::u16string_view path, OpenMode mode) {
  Result<NativePath> native = EncodeNativePath(path);
  if (!native) return native.status();
  // O_CLOEXEC keeps the descriptor out of programs started with exec.
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case OpenMode::kCreateNew:
    // With O_EXCL, an existing file makes open fail with EEXIST.
    case OpenMode::kCreateNewPrivate: flags |= O_RDWR | O_CREAT | O_EXCL; break;
    case OpenMode::kOpenOrCreate: flags |= O_RDWR | O_CREAT; break;
    case OpenMode::kAppend: flags |= O_WRONLY | O_CREAT | O_APPEND; break;
    case OpenMode::kAppendNoFollow: flags |= O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW; break;
  }
  // The mode applies only when the file is created, and the umask trims it further; 0600 lets only
  // the owner read and write.
  const mode_t create_mode = mode == OpenMode::kCreateNewPrivate ? 0600 : 0666;

  // These are the modes the header marks "regular file only".
  if (mode == OpenMode::kRead || mode == OpenMode::kAppendNoFollow) {
    Result<int> fd = OpenRegularFile(*native, flags, create_mode, "open", path);
    if (!fd) return fd.status();
    // A read-only file is refused for writing as on Windows, even to root.
    // Appending changes nothing before this check, so it can follow the open.
    struct stat st {};
    // A file whose owner-write bit is clear is refused, and so is one that fstat cannot describe.
    if (mode == OpenMode::kAppendNoFollow && (::fstat(*fd, &st) != 0 || (st.st_mode & S_IWUSR) == 0)) {
      ::close(*fd);
      return Status::FromErrno(EACCES, "open", path);
    }
    return std::unique_ptr<File>(std::make_unique<PosixFile>(*fd, std::u16string(path)));
  }

  // A read-only file is refused for writing as on Windows, even to root.
  struct stat existing {};
  // stat follows links, and only regular files are checked. A missing path passes through to open.
  // The kCreateNew modes skip the check so that an existing file reports that it exists.
  if (mode != OpenMode::kCreateNew && mode != OpenMode::kCreateNewPrivate && ::stat(native->c_str(), &existing) == 0 &&
      S_ISREG(existing.st_mode) && (existing.st_mode & S_IWUSR) == 0)
    return Status::FromErrno(EACCES, "open", path);
  int fd;
  do {
    fd = ::open(native->c_str(), flags, create_mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Status::FromErrno(errno, "open", path);  // a folder: EISDIR, as on Windows
  return std::unique_ptr<File>(std::make_unique<PosixFile>(fd, std::u16string(path)));
}

}  // namespace bw::platform
