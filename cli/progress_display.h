// What the command-line tool shows while a library works: a one-line progress
// bar on the terminal, and the libraries' own narration (which they print on
// standard output) sent to a log file instead of the screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace bw::cli {

// True when standard error is a terminal, where a bar that redraws itself
// makes sense.
bool StandardErrorIsTerminal();

// Sends the libraries' narration (and this program's own, which goes through
// the same routines) to a file until the object is destroyed, then back to
// standard output. Uses the libraries' narration-writer exports, so nothing
// else written to standard output is affected.
class NarrationLog {
 public:
  NarrationLog() = default;
  ~NarrationLog();
  NarrationLog(const NarrationLog&) = delete;
  NarrationLog& operator=(const NarrationLog&) = delete;

  // Starts logging to `native_path` (created or truncated). False with a
  // sentence in `error` when the file cannot be opened.
  bool Open(const std::string& native_path, std::string& error);
  // Stops logging early; the log file is complete afterwards.
  void Close();
  bool active() const { return log_ != nullptr; }

  // The file name that discards what is written to it.
  static const char* NullDevice();

 private:
  std::FILE* log_ = nullptr;
};

// A progress line on standard error: a bar for the phase's share done (when
// known), file counts and bytes. Redraws at most a few times a second; safe
// to update from several threads at once.
class ProgressDisplay {
 public:
  explicit ProgressDisplay(bool enabled) : enabled_(enabled) {}
  ~ProgressDisplay() { Finish(); }

  // A new phase: `label`, and how many files it goes through (0 = unknown).
  void Phase(const std::string& label, uint64_t total_files);
  // Adds files and bytes done in the current phase.
  void Advance(uint64_t files, uint64_t bytes = 0);
  // Sets the phase's share done directly, 0 to 100.
  void Percent(int percent);
  // Clears the line so that ordinary output can follow.
  void Finish();

 private:
  void Draw(bool force);

  bool enabled_;
  std::mutex mutex_;
  std::string label_;
  uint64_t total_files_ = 0;
  uint64_t files_ = 0;
  uint64_t bytes_ = 0;
  int percent_ = -1;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
};

// "12.3 MiB", "512 B".
std::string HumanBytes(uint64_t bytes);

}  // namespace bw::cli
