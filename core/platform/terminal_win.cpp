#include "core/platform/terminal.h"
#include "core/platform/win_util.h"

namespace bw::platform {

// A console answers GetConsoleMode; a pipe, a file or no stream at all does not.
bool IsTerminal(StandardStream stream) {
  DWORD which = STD_INPUT_HANDLE;
  if (stream == StandardStream::kOutput) which = STD_OUTPUT_HANDLE;
  if (stream == StandardStream::kError) which = STD_ERROR_HANDLE;
  const HANDLE handle = ::GetStdHandle(which);
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

}  // namespace bw::platform
