#include "cli/progress_display.h"

#include <fcntl.h>

#include <algorithm>
#include <cinttypes>

#if defined(_WIN32)
#include <io.h>
#define BW_DUP _dup
#define BW_DUP2 _dup2
#define BW_CLOSE _close
#define BW_FILENO _fileno
#define BW_ISATTY _isatty
#else
#include <unistd.h>
#define BW_DUP dup
#define BW_DUP2 dup2
#define BW_CLOSE close
#define BW_FILENO fileno
#define BW_ISATTY isatty
#endif

namespace bw::cli {

// The standard streams are the C library's, not the file system's: the
// platform layer has no business with them, so the few calls live here.
bool StandardErrorIsTerminal() { return BW_ISATTY(BW_FILENO(stderr)) != 0; }

NarrationLog::~NarrationLog() { Close(); }

const char* NarrationLog::NullDevice() {
#if defined(_WIN32)
  return "NUL";
#else
  return "/dev/null";
#endif
}

bool NarrationLog::Open(const std::string& native_path, std::string& error) {
  Close();
  std::FILE* log = std::fopen(native_path.c_str(), "wb");
  if (log == nullptr) {
    error = "cannot create the log file '" + native_path + "'";
    return false;
  }
  std::fflush(stdout);
  saved_stdout_ = BW_DUP(BW_FILENO(stdout));
  if (saved_stdout_ < 0 || BW_DUP2(BW_FILENO(log), BW_FILENO(stdout)) < 0) {
    if (saved_stdout_ >= 0) BW_CLOSE(saved_stdout_);
    saved_stdout_ = -1;
    std::fclose(log);
    error = "cannot send the narration to '" + native_path + "'";
    return false;
  }
  std::fclose(log);  // standard output holds its own handle now
  return true;
}

void NarrationLog::Close() {
  if (saved_stdout_ < 0) return;
  std::fflush(stdout);
  BW_DUP2(saved_stdout_, BW_FILENO(stdout));
  BW_CLOSE(saved_stdout_);
  saved_stdout_ = -1;
}

std::string HumanBytes(uint64_t bytes) {
  static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes);
  size_t unit = 0;
  while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  if (unit == 0)
    std::snprintf(text, sizeof text, "%" PRIu64 " B", bytes);
  else
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

void ProgressDisplay::Phase(const std::string& label, uint64_t total_files) {
  std::lock_guard lock(mutex_);
  label_ = label;
  total_files_ = total_files;
  files_ = 0;
  bytes_ = 0;
  percent_ = -1;
  Draw(true);
}

void ProgressDisplay::Advance(uint64_t files, uint64_t bytes) {
  std::lock_guard lock(mutex_);
  files_ += files;
  bytes_ += bytes;
  Draw(false);
}

void ProgressDisplay::Percent(int percent) {
  std::lock_guard lock(mutex_);
  percent_ = std::clamp(percent, 0, 100);
  Draw(false);
}

void ProgressDisplay::Finish() {
  std::lock_guard lock(mutex_);
  if (!enabled_ || !drawn_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  drawn_ = false;
}

void ProgressDisplay::Draw(bool force) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  int percent = percent_;
  if (percent < 0 && total_files_ != 0) percent = static_cast<int>(std::min<uint64_t>(100, files_ * 100 / total_files_));
  std::string line = "\r\033[K" + label_;
  if (percent >= 0) {
    constexpr int kWidth = 28;
    const int filled = percent * kWidth / 100;
    line += " [" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kWidth - filled), '.') +
            "] " + std::to_string(percent) + "%";
  }
  line += "  files " + std::to_string(files_);
  if (total_files_ != 0) line += "/" + std::to_string(total_files_);
  if (bytes_ != 0) line += "  " + HumanBytes(bytes_);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace bw::cli
