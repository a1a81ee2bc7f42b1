/*
 * Routes the decoder's, encoder's and this program's narration and draws the one-line progress bar
 * on standard error. NarrationRoute installs its static Write into all three narration writers
 * with itself as context, writing to a line-buffered log file, to standard error, or both, and
 * Close or the destructor puts the discarding writer back. ProgressDisplay keeps the current
 * phase's label, totals and counts under one mutex; Phase resets them, Totals, Advance and Percent
 * update them, and each calls Draw, which builds the text with LineLocked. Finish erases the line
 * so ordinary output can follow, and the destructor calls it.
 */
#include "cli/progress_display.h"

#include "brambleworth_decoder.h"
#include "brambleworth_encoder.h"
#include "cli/command_paths.h"
#include "core/narration/narration.h"
#include "core/platform/terminal.h"

#include <algorithm>
#include <cinttypes>

namespace bw::cli {

bool StandardErrorIsTerminal() { return platform::IsTerminal(platform::StandardStream::kError); }

namespace {

// Writer that drops every byte it is given.
void Discard(const char*, size_t, void*) {}

// Each library carries its own copy of the narration routines, so each is told.
void InstallEverywhere(NarrationWriter writer, void* context) {
  Brambleworth_DLL_Encode_Set_Narration_Writer_(writer, context);
  Brambleworth_DLL_Decode_Set_Narration_Writer_(writer, context);
  InstallNarrationWriter(writer, context);
}

}  // namespace

NarrationRoute::~NarrationRoute() { Close(); }

void NarrationRoute::DiscardAll() { InstallEverywhere(Discard, nullptr); }

void NarrationRoute::Write(const char* utf8, size_t size, void* context) {
  // context is the route passed at install, so the route must stay alive until Close has replaced
  // its writer; the destructor does that.
  auto& route = *static_cast<NarrationRoute*>(context);
  if (route.log_ != nullptr) std::fwrite(utf8, 1, size, route.log_);
  if (route.to_standard_error_) std::fwrite(utf8, 1, size, stderr);
}

bool NarrationRoute::Open(bool to_standard_error, const std::string& log_path, std::string& error) {
  // Closing first ends any earlier log and writer, so Open can be called again on the same route.
  Close();
  if (!log_path.empty()) {
    // An existing path for which NotAFileReason gives a reason is refused with that reason; a path
    // that does not exist goes on to fopen.
    if (const std::string why = NotAFileReason(log_path); PathExists(log_path) && !why.empty()) {
      error = "cannot write the log file '" + log_path + "': it " + why + "; name a file with --log";
      return false;
    }
    log_ = std::fopen(log_path.c_str(), "wb");
    if (log_ == nullptr) {
      error = "cannot create the log file '" + log_path + "'; check that its folder exists and is writable";
      return false;
    }
    // Whole lines reach the file as they are narrated, so an interrupted run
    // leaves a log that says how far it got.
    std::setvbuf(log_, nullptr, _IOLBF, 0);
  }
  to_standard_error_ = to_standard_error;
  // With neither destination, no writer is installed and open_ stays false, so the writer already
  // in place is kept.
  if (log_ == nullptr && !to_standard_error_) return true;
  open_ = true;
  InstallEverywhere(&NarrationRoute::Write, this);
  return true;
}

void NarrationRoute::Close() {
  // Discard is installed only when this route installed its writer, and before the file is closed,
  // so Write never reaches a closed log_.
  if (open_) DiscardAll();
  open_ = false;
  to_standard_error_ = false;
  if (log_ != nullptr) std::fclose(log_);
  log_ = nullptr;
}

std::string HumanBytes(uint64_t bytes) {
  static const char* const kUnits[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes);
  size_t unit = 0;
  // 1536 bytes divide once to 1.5 and print as '1.5 KiB'; the loop stops at TiB, so larger sizes
  // print as many TiB.
  while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  // Below 1024 the exact integer is printed rather than the double.
  if (unit == 0)
    std::snprintf(text, sizeof text, "%" PRIu64 " B", bytes);
  else
    std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

void ProgressDisplay::Phase(const std::string& label, uint64_t total_files) {
  // percent_ goes back to -1 so the share is derived from counts again; the forced draw shows the
  // new label at once.
  std::lock_guard lock(mutex_);
  label_ = label;
  total_files_ = total_files;
  total_bytes_ = 0;
  files_ = 0;
  bytes_ = 0;
  percent_ = -1;
  Draw(true);
}

void ProgressDisplay::Totals(uint64_t total_files, uint64_t total_bytes) {
  std::lock_guard lock(mutex_);
  // A zero leaves the total already known in place.
  if (total_files != 0) total_files_ = total_files;
  if (total_bytes != 0) total_bytes_ = total_bytes;
  Draw(true);
}

void ProgressDisplay::Advance(uint64_t files, uint64_t bytes) {
  std::lock_guard lock(mutex_);
  files_ += files;
  bytes_ += bytes;
  // Advance and Percent draw unforced, so frequent updates are throttled.
  Draw(false);
}

void ProgressDisplay::Percent(int percent) {
  std::lock_guard lock(mutex_);
  // Once set, percent_ overrides the share derived from counts until the next Phase.
  percent_ = std::clamp(percent, 0, 100);
  Draw(false);
}

void ProgressDisplay::Finish() {
  std::lock_guard lock(mutex_);
  // Nothing was drawn, so there is no line to erase.
  if (!enabled_ || !drawn_) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  drawn_ = false;
}

std::string ProgressDisplay::Line() const {
  std::lock_guard lock(mutex_);
  return LineLocked();
}

std::string ProgressDisplay::LineLocked() const {
  int percent = percent_;
  // Bytes win over files when both totals are known: 512 of 2048 bytes give 25; std::min caps the
  // result at 100 when counts pass their totals.
  if (percent < 0 && total_bytes_ != 0)
    percent = static_cast<int>(std::min<uint64_t>(100, bytes_ * 100 / total_bytes_));
  else if (percent < 0 && total_files_ != 0)
    percent = static_cast<int>(std::min<uint64_t>(100, files_ * 100 / total_files_));
  std::string line = label_;
  if (percent >= 0) {
    constexpr int kWidth = 28;
    // At 25 percent, 7 of the 28 cells are '#' and 21 are '.'.
    const int filled = percent * kWidth / 100;
    line += " [" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kWidth - filled), '.') +
            "] " + std::to_string(percent) + "%";
  }
  // Only what the phase counts: a phase that packs bytes has no file count.
  if (files_ != 0 || total_files_ != 0) {
    line += "  files " + std::to_string(files_);
    if (total_files_ != 0) line += "/" + std::to_string(total_files_);
  }
  if (bytes_ != 0 || total_bytes_ != 0) {
    line += "  " + HumanBytes(bytes_);
    if (total_bytes_ != 0) line += " of " + HumanBytes(total_bytes_);
  }
  return line;
}

void ProgressDisplay::Draw(bool force) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // Unforced draws within 100 ms of the last one are skipped; Line still returns the current
  // state.
  if (!force && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  // Draw is only called with the mutex held, which is why it uses LineLocked; \r and \033[K return
  // to the line's start and erase it before the new text.
  std::fputs(("\r\033[K" + LineLocked()).c_str(), stderr);
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace bw::cli
