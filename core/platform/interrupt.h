// What the process does when it is interrupted while a program works: Ctrl-C
// and SIGTERM on POSIX; Ctrl-C, Ctrl-Break and the console window closing on
// Windows.
//
// The reaction is fixed data set up in advance, not a callback: a POSIX
// signal handler may make only async-signal-safe calls, and a Windows console
// handler runs on a thread of its own while the program's threads go on. It
// removes the one unfinished file it was given (then an empty folder), writes
// the message to standard error and ends the process with the status given.
// Ending at once suits work that is already safe to stop at any step; what
// the message says and which file to drop are the caller's.
#pragma once

#include <string_view>

#include "core/platform/native_path.h"

namespace bw::platform {

class InterruptGuard {
 public:
  // Until the guard goes, an interrupt writes `message` (UTF-8, shown as
  // given) on standard error and ends the process with `exit_status`. One
  // guard at a time.
  InterruptGuard(std::string_view message, int exit_status);
  ~InterruptGuard();  // the previous handling comes back
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  // Removed before the process ends: `file` is deleted, then `folder` is
  // removed if it is empty. Empty paths name nothing.
  void RemoveOnInterrupt(const NativePath& file, const NativePath& folder = {});
  // The work is done and about to be committed (a rename): from now on
  // interrupts are ignored, so a late one cannot report "nothing written"
  // about a file that is already in place.
  void Disarm();
};

}  // namespace bw::platform
