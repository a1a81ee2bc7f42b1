/*
 * Turns the encoder's and decoder's progress codes into ProgressMeaning values and folds them into
 * a ProgressTally. ReadEncoderProgress and ReadDecoderProgress are pure maps from a code and its
 * value to the phase started, the phase whose item ends, and a set of flags. A code they do not
 * know gives an all-default meaning. TakeEncoder and TakeDecoder run the matching map, then Keep
 * updates the tally's file count, error sentence, warnings, skip counters and final decode counts
 * from that meaning and the message text. Each then returns the meaning for the host to draw.
 */
#include "builder/workflow/progress_codes.h"

#include <string_view>

#include "brambleworth_decoder.h"
#include "brambleworth_encoder.h"

namespace bw::builder {

// One message can set several fields at once: FILE_FOUND both starts kScan and completes an item
// of it, so the first found file opens the phase and every found file counts as an item.
ProgressMeaning ReadEncoderProgress(uint32_t code, int64_t value) {
  using P = ProgressPhase;
  ProgressMeaning m;
  switch (code) {
    case BW_PROGRESS_FILE_FOUND:
      m.starts = P::kScan;
      m.item_of = P::kScan;
      m.names_file = true;
      break;
    case BW_PROGRESS_FOLDER_FOUND:
    case BW_PROGRESS_OLD_DROPPED:
    case BW_PROGRESS_NEW_DROPPED:
    // These name a path but neither start a phase nor complete an item, so a host may show the
    // text without moving a bar.
    case BW_PROGRESS_EXCLUSION_ITEM: m.names_file = true; break;
    case BW_PROGRESS_SCAN_DONE:
      m.counts_files = true;
      // Negative values are clamped to 0 before the unsigned cast so they never wrap to a huge
      // count, e.g. SCAN_DONE with -1 gives file_count 0; the other totals below do the same.
      m.file_count = value > 0 ? static_cast<uint64_t>(value) : 0;
      break;
    case BW_PROGRESS_CHECKSUM_START: m.starts = P::kChecksum; m.names_file = true; break;
    // A file that could not be opened still completes a checksum item, so it advances the phase
    // like a finished checksum.
    case BW_PROGRESS_CHECKSUM_END:
    case BW_PROGRESS_CHECKSUM_OPEN_FAILED:
      m.item_of = P::kChecksum;
      m.names_file = true;
      break;
    case BW_PROGRESS_CLASSIFY_PHASE1: m.starts = P::kClassify; break;
    case BW_PROGRESS_CLASSIFY_FILE:
      m.item_of = P::kClassify;
      m.names_file = true;
      break;
    case BW_PROGRESS_DELTAS_AHEAD:
      m.starts = P::kPrepareDeltas;
      m.total_items = value > 0 ? static_cast<uint64_t>(value) : 0;
      break;
    case BW_PROGRESS_DELTA_AHEAD_DONE:
      m.item_of = P::kPrepareDeltas;
      m.names_file = true;
      break;
    case BW_PROGRESS_COMPRESSION_START: m.starts = P::kPack; break;
    // Gives only a byte total without starting a phase; the host applies it to the phase already
    // under way.
    case BW_PROGRESS_PACK_TOTAL: m.total_bytes = value > 0 ? static_cast<uint64_t>(value) : 0; break;
    case BW_PROGRESS_BLOCK_WRITTEN:
      // The raw length in the high half, the stored length in the low half.
      m.block_written = true;
      // Casting to unsigned before shifting keeps the high half free of sign extension; worked:
      // value (5000 << 32) | 1200 gives raw 5000 and stored 1200.
      m.raw_bytes = static_cast<uint64_t>(value) >> 32;
      m.stored_bytes = static_cast<uint64_t>(value) & 0xFFFFFFFFu;
      break;
    case BW_PROGRESS_DELTA_PHASE_START: m.starts = P::kDelta; break;
    case BW_PROGRESS_DELTA_TOTAL: m.total_items = value > 0 ? static_cast<uint64_t>(value) : 0; break;
    case BW_PROGRESS_DELTA_FILE:
      m.item_of = P::kDelta;
      m.names_file = true;
      break;
    case BW_PROGRESS_FINAL_HEADER: m.starts = P::kHeader; break;
    case BW_PROGRESS_WARNING:
      m.warning = true;
      m.warning_kind = value;
      // A path that changes kind is carried; it is a warning, not a skip.
      m.skips_item = value != BW_WARNING_KIND_CHANGE;
      break;
    case BW_PROGRESS_ERROR_DETAIL: m.error_detail = true; break;
    default: break;
  }
  return m;
}

// Decoder codes set no totals or block fields; only DELTA_FILE completes an item, of kUpdateFiles.
ProgressMeaning ReadDecoderProgress(uint32_t code, int64_t value) {
  using P = ProgressPhase;
  ProgressMeaning m;
  switch (code) {
    case BW_DECODE_PROGRESS_STARTING: m.starts = P::kReadPackage; break;
    case BW_DECODE_PROGRESS_FILE_COUNT:
      m.counts_files = true;
      m.file_count = value > 0 ? static_cast<uint64_t>(value) : 0;
      break;
    case BW_DECODE_PROGRESS_BLOCK_LOOP: m.starts = P::kUpdateFiles; break;
    case BW_DECODE_PROGRESS_DELTA_FILE:
      m.item_of = P::kUpdateFiles;
      m.names_file = true;
      break;
    case BW_DECODE_PROGRESS_COPY_SAME: m.starts = P::kCopyFiles; break;
    case BW_DECODE_PROGRESS_ROLLBACK_SWAP: m.starts = P::kSwap; break;
    case BW_DECODE_PROGRESS_ERROR_DETAIL: m.error_detail = true; break;
    case BW_DECODE_PROGRESS_COUNT: m.final_count = true; break;
    default: break;
  }
  return m;
}

ProgressMeaning ProgressTally::TakeEncoder(const ProgressMessage& message) {
  const ProgressMeaning m = ReadEncoderProgress(message.code, message.value);
  // One count per scanned folder: the checksums go through both.
  Keep(m, message, /*sums_file_counts=*/true);
  return m;
}

ProgressMeaning ProgressTally::TakeDecoder(const ProgressMessage& message) {
  const ProgressMeaning m = ReadDecoderProgress(message.code, message.value);
  // The decoder reports the package's file count, so a later count replaces the earlier one
  // instead of adding to it.
  Keep(m, message, /*sums_file_counts=*/false);
  return m;
}

void ProgressTally::Keep(const ProgressMeaning& m, const ProgressMessage& message, bool sums_file_counts) {
  // A null text is read as empty so the warning and comparisons below need no check; the error
  // detail and final counts still test the raw pointer, so a textless message leaves them as they
  // were.
  const std::u16string_view text = message.text != nullptr ? std::u16string_view(message.text) : u"";
  // Worked: encoder SCAN_DONE of 3 then 4 gives 7; decoder FILE_COUNT of 12 then 5 would leave 5.
  if (m.counts_files) file_count_ = sums_file_counts ? file_count_ + m.file_count : m.file_count;
  if (m.error_detail && message.text != nullptr) error_detail_ = text;
  // Every warning is kept, a kind change included; only those with skips_item also raise a skip
  // counter.
  if (m.warning) {
    warnings_.emplace_back(text);
    if (m.skips_item) {
      switch (m.warning_kind) {
        case BW_WARNING_SKIPPED_LINK: ++skipped_.links; break;
        case BW_WARNING_SKIPPED_SPECIAL: ++skipped_.special_files; break;
        case BW_WARNING_UNREADABLE_OLD: ++skipped_.unreadable_old; break;
        // Kinds not named here, e.g. 99, land in other, so total() still counts them.
        default: ++skipped_.other; break;
      }
    }
  }
  if (m.final_count && message.text != nullptr) {
    const uint64_t n = message.value > 0 ? static_cast<uint64_t>(message.value) : 0;
    counts_.reported = true;
    // A text matching none of the four names still marks the counts as reported but changes no
    // field.
    if (text == u"written") counts_.written = n;
    if (text == u"copied") counts_.copied = n;
    if (text == u"deleted") counts_.deleted = n;
    if (text == u"unchanged") counts_.unchanged = n;
  }
}

}  // namespace bw::builder
