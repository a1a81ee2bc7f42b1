#include "cli/interrupt.h"

#include "cli/command_paths.h"

namespace bw::cli {

// A new line first: the terminal shows "^C" after whatever was on the line.
InterruptGuard::InterruptGuard(const std::string& message)
    : guard_("\nbrambleworth: " + message + "\n", kExitInterrupted) {}

}  // namespace bw::cli
