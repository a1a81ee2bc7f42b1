// What the command-line tool shows while a library works: a one-line progress
// bar on the terminal, and the libraries' own narration (which they would
// print on standard output) sent where the user asked for it.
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

// Where the libraries' narration goes (and this program's own, which goes
// through the same routines). Standard output is for results only, so the
// narration goes nowhere unless asked: to standard error (--verbose), to a
// log file (--log PATH), or both. Uses the libraries' narration-writer
// exports, so nothing else written to standard output is affected.
class NarrationRoute {
 public:
  NarrationRoute() = default;
  ~NarrationRoute();
  NarrationRoute(const NarrationRoute&) = delete;
  NarrationRoute& operator=(const NarrationRoute&) = delete;

  // Discards all narration; main calls it before any command runs.
  static void DiscardAll();

  // Sends narration to standard error when `to_standard_error`, and to the
  // file `log_path` (created or truncated) when it is not empty. False with
  // a sentence in `error` when the file cannot be opened.
  bool Open(bool to_standard_error, const std::string& log_path, std::string& error);
  // Back to discarding; the log file is complete afterwards.
  void Close();

 private:
  static void Write(const char* utf8, size_t size, void* context);

  std::FILE* log_ = nullptr;
  bool to_standard_error_ = false;
  bool open_ = false;
};

// A progress line on standard error: a bar and a percentage for the phase's
// share done (from its bytes when their total is known, else from its files),
// the files and bytes done, each with its total when known. Redraws at most a
// few times a second; safe to update from several threads at once.
class ProgressDisplay {
 public:
  explicit ProgressDisplay(bool enabled) : enabled_(enabled) {}
  ~ProgressDisplay() { Finish(); }

  // A new phase: `label`, and how many files it goes through (0 = unknown).
  void Phase(const std::string& label, uint64_t total_files);
  // The current phase's totals, once they are known (0 = unknown).
  void Totals(uint64_t total_files, uint64_t total_bytes);
  // Adds files and bytes done in the current phase.
  void Advance(uint64_t files, uint64_t bytes = 0);
  // Sets the phase's share done directly, 0 to 100.
  void Percent(int percent);
  // Clears the line so that ordinary output can follow.
  void Finish();

  // The line as it would be drawn now, without the control characters.
  std::string Line() const;

 private:
  void Draw(bool force);

  std::string LineLocked() const;

  bool enabled_;
  mutable std::mutex mutex_;
  std::string label_;
  uint64_t total_files_ = 0;
  uint64_t total_bytes_ = 0;
  uint64_t files_ = 0;
  uint64_t bytes_ = 0;
  int percent_ = -1;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_draw_{};
};

// "12.3 MiB", "512 B".
std::string HumanBytes(uint64_t bytes);

}  // namespace bw::cli
