/*
 * Maps decoder messages to one share done and step name. Fixed steps get fixed percentages, and
 * file updates fill 5 to 90 percent in proportion to files handled. Handle runs under the mutex
 * and passes every change through Set.
 */
#include "stub/progress_bar.h"

#include <algorithm>
#include <string_view>

#include "brambleworth_decoder.h"
#include "core/text/utf16.h"

namespace bw::installer {
namespace {

constexpr int kBarWidth = 30;
// Share of the bar given to the file updates; the steps before and after take
// the rest.
constexpr int kUpdateStart = 5;
constexpr int kUpdateEnd = 90;

}  // namespace

int ProgressBar::Callback(const ProgressMessage* message, uint64_t user_data) {
  // Returns 0 whatever the message.
  if (message != nullptr && user_data != 0) reinterpret_cast<ProgressBar*>(user_data)->Handle(*message);
  return 0;
}

void ProgressBar::Handle(const ProgressMessage& m) {
  std::lock_guard<std::mutex> lock(mutex_);
  switch (m.code) {
    case BW_DECODE_PROGRESS_STARTING: Set(0, "Reading the package"); break;
    case BW_DECODE_PROGRESS_SIGNATURE: Set(1, "Checking the signature"); break;
    case BW_DECODE_PROGRESS_CREATING_FOLDERS: Set(3, "Creating folders"); break;
    case BW_DECODE_PROGRESS_FILE_COUNT: files_total_ = m.value > 0 ? static_cast<uint64_t>(m.value) : 0; break;
    case BW_DECODE_PROGRESS_BLOCK_LOOP: Set(kUpdateStart, "Updating files"); break;
    case BW_DECODE_PROGRESS_NEW_FILE_BLOCK:
    case BW_DECODE_PROGRESS_DELTA_FILE: {
      ++files_done_;
      // Dividing by at least files done keeps the share at or below 90 and avoids dividing by zero
      // without a count: with 10 files, the fourth gives 5 + 85 * 4 / 10 = 39.
      const uint64_t total = std::max<uint64_t>(files_total_, files_done_);
      Set(kUpdateStart + static_cast<int>((kUpdateEnd - kUpdateStart) * files_done_ / total), "Updating files");
      break;
    }
    case BW_DECODE_PROGRESS_COPY_SAME: Set(kUpdateEnd, "Copying and checking files"); break;
    case BW_DECODE_PROGRESS_TRAILER: Set(95, "Finishing"); break;
    case BW_DECODE_PROGRESS_ROLLBACK_SWAP: Set(97, "Putting the new version in place"); break;
    case BW_DECODE_PROGRESS_FINISHED: Set(100, "Done"); break;
    case BW_DECODE_PROGRESS_ERROR_DETAIL:
      if (m.text != nullptr) detail_ = Utf16ToUtf8(std::u16string_view(m.text));
      break;
    case BW_DECODE_PROGRESS_COUNT: {
      const std::u16string_view name = m.text != nullptr ? std::u16string_view(m.text) : std::u16string_view();
      // Set even when the name matches none of the four counts.
      counts_.reported = true;
      if (name == u"written") counts_.written = m.value;
      if (name == u"copied") counts_.copied = m.value;
      if (name == u"deleted") counts_.deleted = m.value;
      if (name == u"unchanged") counts_.unchanged = m.value;
      break;
    }
    default: break;
  }
}

void ProgressBar::Set(int percent, const char* step) {
  percent = std::clamp(percent, 0, 100);
  // The bar never runs backwards, and redraws only when something changed.
  if (percent < percent_) percent = percent_;
  if (percent == percent_ && std::string_view(step) == step_) return;
  percent_ = percent;
  step_ = step;
  // Runs with the mutex held, on the decoder's thread.
  if (observer_) observer_(percent_, step_);
  Draw();
}

void ProgressBar::Draw() {
  if (!draw_) return;
  // At 39 percent, 11 of the 30 cells are filled.
  const int filled = percent_ * kBarWidth / 100;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarWidth - filled), '-');
  // Padding the step to 34 columns covers a longer step drawn before.
  std::fprintf(out_, "\r  [%s] %3d%%  %-34s", bar.c_str(), percent_, step_);
  std::fflush(out_);
  drawn_ = true;
}

void ProgressBar::Finish() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!drawn_) return;
  std::fputc('\n', out_);
  std::fflush(out_);
  drawn_ = false;
}

}  // namespace bw::installer
