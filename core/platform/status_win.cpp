/*
 * Turns C runtime errno values and Win32 error codes into a Status on Windows. FromErrno and
 * FromWin32 each map their own codes onto an ErrorKind, with kIo as the default, and both build
 * their message through Described. FromWin32 takes its text from the system through SystemMessage.
 * LastError reads the calling thread's last error, so it must run right after the failing API
 * call, before another call can overwrite that code.
 */
#include <cerrno>
#include <cstring>

#include "core/platform/status.h"
#include "core/platform/win_util.h"
#include "core/text/utf16.h"

namespace bw::platform {
namespace {

// Gives "<operation> '<path>': <why>", with the path converted to UTF-8.
std::string Described(std::string_view operation, std::u16string_view path, std::string_view why) {
  std::string message(operation);
  message += " '";
  message += Utf16ToUtf8(path);
  message += "': ";
  message += why;
  return message;
}

// The system's own sentence for an error code, without its line break.
std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text itself and writes its address into text.
  // That is why &text is passed, cast, as the buffer, and why LocalFree follows. Language 0 lets
  // the system choose.
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::u16string wide;
  if (n != 0 && text != nullptr) wide.assign(text, text + n);
  if (text != nullptr) ::LocalFree(text);
  // Trailing line breaks, spaces and full stops are stripped so the sentence can end the message:
  // "text.\r\n" becomes "text".
  while (!wide.empty() && (wide.back() == u'\n' || wide.back() == u'\r' || wide.back() == u' ' || wide.back() == u'.'))
    wide.pop_back();
  // When the system has no text for the code, the message falls back to "error " and the code in
  // decimal.
  if (wide.empty()) return "error " + std::to_string(error);
  return Utf16ToUtf8(wide);
}

}  // namespace

Status Status::FromErrno(int error, std::string_view operation, std::u16string_view path) {
  ErrorKind kind = ErrorKind::kIo;
  switch (error) {
    case ENOENT: kind = ErrorKind::kNotFound; break;
    case EEXIST: kind = ErrorKind::kAlreadyExists; break;
    case EACCES:
    case EPERM:
    case EROFS: kind = ErrorKind::kAccessDenied; break;
    case ENOTDIR: kind = ErrorKind::kNotADirectory; break;
    case EISDIR: kind = ErrorKind::kIsADirectory; break;
    case ENOTEMPTY: kind = ErrorKind::kNotEmpty; break;
    case ENOSPC:
    case EFBIG: kind = ErrorKind::kNoSpace; break;
    case EINVAL:
    case ENAMETOOLONG:
    case EXDEV: kind = ErrorKind::kInvalidArgument; break;
    case ENOSYS: kind = ErrorKind::kUnsupported; break;
    case EBUSY: kind = ErrorKind::kBusy; break;
    default: break;
  }
  return Status(kind, error, Described(operation, path, std::strerror(error)));
}

namespace win {

Status FromWin32(DWORD error, std::string_view operation, std::u16string_view path) {
  ErrorKind kind = ErrorKind::kIo;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: kind = ErrorKind::kNotFound; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: kind = ErrorKind::kAlreadyExists; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_PRIVILEGE_NOT_HELD: kind = ErrorKind::kAccessDenied; break;
    case ERROR_DIRECTORY: kind = ErrorKind::kNotADirectory; break;
    case ERROR_DIR_NOT_EMPTY: kind = ErrorKind::kNotEmpty; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_NOT_ENOUGH_QUOTA: kind = ErrorKind::kNoSpace; break;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_NOT_SAME_DEVICE: kind = ErrorKind::kInvalidArgument; break;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED: kind = ErrorKind::kUnsupported; break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY: kind = ErrorKind::kBusy; break;
    default: break;
  }
  // The Win32 code is kept, cast to int, as native_code so callers can compare it with the raw
  // value.
  return Status::Error(kind, static_cast<int>(error), Described(operation, path, SystemMessage(error)));
}

Status LastError(std::string_view operation, std::u16string_view path) {
  return FromWin32(::GetLastError(), operation, path);
}

}  // namespace win
}  // namespace bw::platform
