// Progress reports to the caller's callback. Reports go out only when the
// caller enabled them and gave a callback; where the protocol lets the caller
// stop the run, a nonzero answer becomes the entry point's result.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "brambleworth_encoder.h"

namespace bw::encoder {

// The progress codes of the encoder's protocol.
enum ProgressCode : uint32_t {
  kProgressDetail = BW_PROGRESS_DETAIL,
  kProgressFileFound = BW_PROGRESS_FILE_FOUND,
  kProgressFolderFound = BW_PROGRESS_FOLDER_FOUND,
  kProgressClassifyFile = BW_PROGRESS_CLASSIFY_FILE,
  kProgressChecksumStart = BW_PROGRESS_CHECKSUM_START,
  kProgressChecksumEnd = BW_PROGRESS_CHECKSUM_END,
  kProgressChecksumOpenFailed = BW_PROGRESS_CHECKSUM_OPEN_FAILED,
  kProgressCompressionStart = BW_PROGRESS_COMPRESSION_START,
  kProgressBlockWritten = BW_PROGRESS_BLOCK_WRITTEN,
  kProgressCompressionEnd = BW_PROGRESS_COMPRESSION_END,
  kProgressListsCoded = BW_PROGRESS_LISTS_CODED,
  kProgressDeltaPhaseStart = BW_PROGRESS_DELTA_PHASE_START,
  kProgressDeltaPhaseEnd = BW_PROGRESS_DELTA_PHASE_END,
  kProgressDeltaFile = BW_PROGRESS_DELTA_FILE,
  kProgressListCheckStart = BW_PROGRESS_LIST_CHECK_START,
  kProgressFilteringDone = BW_PROGRESS_FILTERING_DONE,
  kProgressListCheckEnd = BW_PROGRESS_LIST_CHECK_END,
  kProgressClassifyPhase1 = BW_PROGRESS_CLASSIFY_PHASE1,
  kProgressClassifyPhase2 = BW_PROGRESS_CLASSIFY_PHASE2,
  kProgressClassifyPhase3 = BW_PROGRESS_CLASSIFY_PHASE3,
  kProgressClassifyPhase4 = BW_PROGRESS_CLASSIFY_PHASE4,
  kProgressFinalHeader = BW_PROGRESS_FINAL_HEADER,
  kProgressStatisticsFilled = BW_PROGRESS_STATISTICS_FILLED,
  kProgressOldDropped = BW_PROGRESS_OLD_DROPPED,
  kProgressNewDropped = BW_PROGRESS_NEW_DROPPED,
  kProgressExclusionItem = BW_PROGRESS_EXCLUSION_ITEM,
  kProgressScanDone = BW_PROGRESS_SCAN_DONE,
  kProgressOldChecksummed = BW_PROGRESS_OLD_CHECKSUMMED,
  kProgressNewChecksummed = BW_PROGRESS_NEW_CHECKSUMMED,
  kProgressWarning = BW_PROGRESS_WARNING,
  kProgressErrorDetail = BW_PROGRESS_ERROR_DETAIL,
  kProgressPackTotal = BW_PROGRESS_PACK_TOTAL,
  kProgressDeltaTotal = BW_PROGRESS_DELTA_TOTAL,
  kProgressDeltasAhead = BW_PROGRESS_DELTAS_AHEAD,
  kProgressDeltaAheadDone = BW_PROGRESS_DELTA_AHEAD_DONE,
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
