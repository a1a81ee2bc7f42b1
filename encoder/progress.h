// Progress reports to the caller's callback. Reports go out only when the
// caller enabled them and gave a callback; where the protocol lets the caller
// stop the run, a nonzero answer becomes the entry point's result.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "brambleworth_types.h"

namespace bw::encoder {

// The progress codes of the encoder's protocol.
enum ProgressCode : uint32_t {
  kProgressDetail = 0,
  kProgressFileFound = 256,
  kProgressFolderFound = 257,
  kProgressClassifyFile = 261,
  kProgressChecksumStart = 272,
  kProgressChecksumEnd = 273,
  kProgressChecksumOpenFailed = 274,
  kProgressCompressionStart = 288,
  kProgressBlockWritten = 290,
  kProgressCompressionEnd = 291,
  kProgressListsCoded = 304,
  kProgressDeltaPhaseStart = 320,
  kProgressDeltaPhaseEnd = 321,
  kProgressDeltaFile = 322,
  kProgressListCheckStart = 336,
  kProgressFilteringDone = 337,
  kProgressListCheckEnd = 338,
  kProgressClassifyPhase1 = 352,
  kProgressClassifyPhase2 = 353,
  kProgressClassifyPhase3 = 354,
  kProgressClassifyPhase4 = 355,
  kProgressFinalHeader = 368,
  kProgressStatisticsFilled = 369,
  kProgressOldDropped = 384,
  kProgressNewDropped = 385,
  kProgressExclusionItem = 386,
  kProgressScanDone = 512,
  kProgressOldChecksummed = 514,
  kProgressNewChecksummed = 515,
  kProgressWarning = 1024,
  kProgressErrorDetail = 1025,
};

class Reporter {
 public:
  Reporter() = default;
  Reporter(bool enabled, uint64_t callback_address, uint64_t user_data);

  bool active() const { return callback_ != nullptr; }

  // Sends one report and returns the caller's answer (0 when inactive). Safe
  // to call from several threads (the two-thread scan reports from both of
  // its threads), but the callback is entered by one thread at a time, so the
  // caller's callback needs no lock of its own.
  int Send(uint32_t code, std::u16string_view text = {}, int64_t value = 0) const;

 private:
  ProgressCallback callback_ = nullptr;
  uint64_t user_data_ = 0;
  mutable std::mutex mutex_;
};

}  // namespace bw::encoder
