#include <unistd.h>

#include "core/platform/terminal.h"

namespace bw::platform {

bool IsTerminal(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput: return ::isatty(STDIN_FILENO) == 1;
    case StandardStream::kOutput: return ::isatty(STDOUT_FILENO) == 1;
    case StandardStream::kError: return ::isatty(STDERR_FILENO) == 1;
  }
  return false;
}

}  // namespace bw::platform
