#include <algorithm>
#include <string>

#include "core/platform/file.h"
#include "core/platform/win_util.h"
#include "core/text/utf16.h"

namespace bw::platform {
namespace {

// Every transfer names its offset, so the system's own file pointer is never
// relied on: the position lives here, and ReadAt and WriteAt may run on other
// threads without moving it.
class WinFile final : public File {
 public:
  WinFile(HANDLE handle, std::u16string path, bool append)
      : handle_(handle), path_(std::move(path)), append_(append) {}
  ~WinFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  WinFile(const WinFile&) = delete;
  WinFile& operator=(const WinFile&) = delete;

  size_t Read(void* data, size_t size) override {
    const size_t n = Transfer(data, size, position_, false);
    position_ += n;
    return n;
  }
  size_t Write(const void* data, size_t size) override {
    const size_t n = Transfer(const_cast<void*>(data), size, position_, true);
    if (append_) {
      uint64_t end = 0;
      if (Size(&end)) position_ = end;
    } else {
      position_ += n;
    }
    return n;
  }
  size_t ReadAt(uint64_t offset, void* data, size_t size) override { return Transfer(data, size, offset, false); }
  size_t WriteAt(uint64_t offset, const void* data, size_t size) override {
    return Transfer(const_cast<void*>(data), size, offset, true);
  }

  bool Seek(uint64_t position) override {
    if (position > static_cast<uint64_t>(INT64_MAX)) return Fail(ERROR_NEGATIVE_SEEK, "seek");
    position_ = position;
    return true;
  }
  uint64_t Position() const override { return position_; }

  bool Size(uint64_t* size) const override {
    LARGE_INTEGER s;
    if (handle_ == INVALID_HANDLE_VALUE || !::GetFileSizeEx(handle_, &s)) return false;
    *size = static_cast<uint64_t>(s.QuadPart);
    return true;
  }

  bool Truncate(uint64_t size) override {
    FILE_END_OF_FILE_INFO info;
    info.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(handle_, FileEndOfFileInfo, &info, sizeof info))
      return Fail(::GetLastError(), "truncate");
    return true;
  }

  bool Flush() override { return handle_ != INVALID_HANDLE_VALUE; }

  bool Sync() override {
    if (!::FlushFileBuffers(handle_)) return Fail(::GetLastError(), "sync");
    return true;
  }

  bool Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return Fail(ERROR_INVALID_HANDLE, "close");
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (!::CloseHandle(handle)) return Fail(::GetLastError(), "close");
    return true;
  }

  const Status& status() const override { return status_; }

 private:
  bool Fail(DWORD error, std::string_view operation) {
    status_ = win::FromWin32(error, operation, path_);
    return false;
  }

  size_t Transfer(void* data, size_t size, uint64_t offset, bool writing) {
    auto* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
      OVERLAPPED at{};
      if (writing && append_) {
        // Both halves all ones: "at the end of the file", whatever is there now.
        at.Offset = 0xFFFFFFFFu;
        at.OffsetHigh = 0xFFFFFFFFu;
      } else {
        at.Offset = static_cast<DWORD>((offset + done) & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
      }
      DWORD n = 0;
      const BOOL ok = writing ? ::WriteFile(handle_, p + done, chunk, &n, &at) : ::ReadFile(handle_, p + done, chunk, &n, &at);
      if (!ok) {
        const DWORD error = ::GetLastError();
        if (!writing && error == ERROR_HANDLE_EOF) break;
        Fail(error, writing ? "write" : "read");
        break;
      }
      if (n == 0) {
        if (writing) Fail(ERROR_DISK_FULL, "write");
        break;
      }
      done += n;
    }
    return done;
  }

  HANDLE handle_;
  std::u16string path_;
  bool append_;
  uint64_t position_ = 0;
  Status status_;
};

Status Refusal(ErrorKind kind, DWORD code, std::u16string_view path, const char* why) {
  return Status::Error(kind, static_cast<int>(code), "open '" + Utf16ToUtf8(path) + "': " + why);
}

}  // namespace

Result<std::unique_ptr<File>> OpenFile(std::u16string_view path, OpenMode mode) {
  Result<std::wstring> native = win::ApiPath(path);
  if (!native) return native.status();
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  switch (mode) {
    case OpenMode::kRead: access = GENERIC_READ; break;
    case OpenMode::kReadWrite: break;
    case OpenMode::kCreate: disposition = CREATE_ALWAYS; break;
    case OpenMode::kCreateNew:
    case OpenMode::kCreateNewPrivate: disposition = CREATE_NEW; break;
    case OpenMode::kOpenOrCreate: disposition = OPEN_ALWAYS; break;
    case OpenMode::kAppend: access = FILE_APPEND_DATA | SYNCHRONIZE; disposition = OPEN_ALWAYS; break;
    case OpenMode::kAppendNoFollow:
      access = FILE_APPEND_DATA | SYNCHRONIZE;
      disposition = OPEN_ALWAYS;
      flags |= FILE_FLAG_OPEN_REPARSE_POINT;
      break;
  }
  // A folder cannot be opened as a file at all; say what it is rather than
  // passing on "access denied". A link at the path is refused where no link
  // may be followed.
  const DWORD existing = ::GetFileAttributesW(native->c_str());
  if (existing != INVALID_FILE_ATTRIBUTES) {
    if (mode == OpenMode::kAppendNoFollow && (existing & FILE_ATTRIBUTE_REPARSE_POINT))
      return Refusal(ErrorKind::kNotAFile, ERROR_CANT_ACCESS_FILE, path, "is a symbolic link");
    if (existing & FILE_ATTRIBUTE_DIRECTORY)
      return Refusal(ErrorKind::kIsADirectory, ERROR_DIRECTORY, path, "is a folder");
    // The system refuses this too, except under a compatibility layer running
    // as a POSIX superuser; the rule must not depend on who runs the program.
    if ((existing & FILE_ATTRIBUTE_READONLY) && mode != OpenMode::kRead && mode != OpenMode::kCreateNew &&
        mode != OpenMode::kCreateNewPrivate)
      return win::FromWin32(ERROR_ACCESS_DENIED, "open", path);
  }
  // Others may read, write, rename and delete meanwhile, as on POSIX: the
  // decoder renames files it still holds open.
  const HANDLE handle = ::CreateFileW(native->c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return win::LastError("open", path);
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return Refusal(ErrorKind::kNotAFile, ERROR_BAD_FILE_TYPE, path, "is a device");
  }
  const bool append = mode == OpenMode::kAppend || mode == OpenMode::kAppendNoFollow;
  return std::unique_ptr<File>(std::make_unique<WinFile>(handle, std::u16string(path), append));
}

}  // namespace bw::platform
