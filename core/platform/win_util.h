// Windows backend only: what its units share. Paths go to the wide-character
// API as native paths, with the "\\?\" prefix once they are too long for the
// classic limit; failures become Statuses naming the operation and the path.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// The platform layer has functions of these names; the wide-character calls
// are always written out with their W.
#undef CopyFile
#undef CreateDirectory
#undef DeleteFile
#undef MoveFile
#undef RemoveDirectory
#undef SetCurrentDirectory

#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/fs.h"
#include "core/platform/native_path.h"
#include "core/platform/status.h"

namespace bw::platform::win {

// The native path of `path` for a wide-character call: backslashes only, and
// past the classic length limit made absolute, normalised and given the
// "\\?\" (or "\\?\UNC\") prefix, which lifts the limit. Folder creation has
// a lower limit than files (room for an 8.3 name), so the prefix starts there.
Result<std::wstring> ApiPath(std::u16string_view path);

// The Status of a Win32 error code: "<operation> '<path>': <system message>".
Status FromWin32(DWORD error, std::string_view operation, std::u16string_view path);
// The same for GetLastError().
Status LastError(std::string_view operation, std::u16string_view path);

inline uint64_t FromFileTime(const FILETIME& t) {
  return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}
inline FILETIME ToFileTime(uint64_t ticks) {
  FILETIME t;
  t.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
  t.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return t;
}

// A FileInfo from what FindFirstFile and GetFileAttributesEx report. A
// reparse point (a symbolic link or a junction) is a link, whatever it points to.
FileInfo InfoFromAttributes(DWORD attributes, uint64_t size, const FILETIME& write_time);

// Closes a handle when the scope ends.
class HandleCloser {
 public:
  explicit HandleCloser(HANDLE handle) : handle_(handle) {}
  ~HandleCloser() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;

 private:
  HANDLE handle_;
};

inline std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
inline std::u16string Utf16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

}  // namespace bw::platform::win
