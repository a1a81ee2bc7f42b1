#include "core/platform/terminal.h"
#include "core/platform/win_util.h"

namespace bw::platform {

namespace {

HANDLE StandardHandle(StandardStream stream) {
  DWORD which = STD_INPUT_HANDLE;
  if (stream == StandardStream::kOutput) which = STD_OUTPUT_HANDLE;
  if (stream == StandardStream::kError) which = STD_ERROR_HANDLE;
  return ::GetStdHandle(which);
}

}  // namespace

// A console answers GetConsoleMode; a pipe, a file or no stream at all does not.
bool IsTerminal(StandardStream stream) {
  const HANDLE handle = StandardHandle(stream);
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

// A windowed program started from Explorer has no standard handles at all.
bool IsRedirected(StandardStream stream) {
  const HANDLE handle = StandardHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  const DWORD type = ::GetFileType(handle);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

}  // namespace bw::platform
