// The decoder's progress as the installer shows it on a terminal: one line
// with a bar, the share done and the current step, redrawn in place. Also
// keeps what the decoder says at the end (the reason of a failure, the counts
// of files written, copied, deleted and unchanged) for the result line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "brambleworth_types.h"

namespace bw::installer {

struct DecodeCounts {
  bool reported = false;
  int64_t written = 0;
  int64_t copied = 0;
  int64_t deleted = 0;
  int64_t unchanged = 0;
};

class ProgressBar {
 public:
  // Draws on `out` only when `draw` is set; the messages are kept either way.
  ProgressBar(std::FILE* out, bool draw) : out_(out), draw_(draw) {}
  ~ProgressBar() { Finish(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // The decoder's callback; `user_data` is the ProgressBar.
  static int Callback(const ProgressMessage* message, uint64_t user_data);

  // Called with the share done and the current step's name (a string that
  // lives as long as the program) each time either changes, on the decoder's
  // thread: a windowed front end passes them on to its window from here.
  using Observer = std::function<void(int percent, const char* step)>;
  void SetObserver(Observer observer) {
    std::lock_guard<std::mutex> lock(mutex_);
    observer_ = std::move(observer);
  }

  // Ends the bar's line, leaving it as last drawn, so that ordinary output
  // follows.
  void Finish();

  const std::string& detail() const { return detail_; }
  const DecodeCounts& counts() const { return counts_; }

 private:
  void Handle(const ProgressMessage& message);
  void Set(int percent, const char* step);
  void Draw();

  std::FILE* out_;
  bool draw_;
  std::mutex mutex_;
  int percent_ = -1;
  const char* step_ = "";
  bool drawn_ = false;
  uint64_t files_total_ = 0;
  uint64_t files_done_ = 0;
  std::string detail_;
  DecodeCounts counts_;
  Observer observer_;
};

}  // namespace bw::installer
