// What Ctrl-C (SIGINT) and SIGTERM do while a command works.
//
// Every command that writes ends the process from the interrupt itself: it
// removes the one unfinished file it named (and an empty folder of its own),
// says what became of the work, and exits with status 130. Nothing else needs
// tidying: the encoder writes only the package file, and the decoder names
// every work file in its journal before creating it, so a decode killed at
// any step is finished or undone by the next run (its tests kill it at every
// step). Ending at once is therefore as safe as ending at the next step, and
// Ctrl-C answers even while the decoder waits for another update's folder
// lock. The platform layer catches the interrupt; this says what it does.
#pragma once

#include <string>

#include "core/platform/interrupt.h"
#include "core/platform/native_path.h"

namespace bw::cli {

class InterruptGuard {
 public:
  // Until the guard goes, an interrupt prints "brambleworth: MESSAGE" on
  // standard error and ends the process with status 130.
  explicit InterruptGuard(const std::string& message);
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  // Native paths removed before the process ends: `file` is deleted, then
  // `folder` is removed if it is empty. Empty strings name nothing.
  void RemoveOnInterrupt(const platform::NativePath& file, const platform::NativePath& folder = {}) {
    guard_.RemoveOnInterrupt(file, folder);
  }
  // The work is done and about to be committed (a rename): from now on
  // interrupts are ignored, so a late Ctrl-C cannot report "nothing written"
  // about a file that is already in place.
  void Disarm() { guard_.Disarm(); }

 private:
  platform::InterruptGuard guard_;
};

}  // namespace bw::cli
