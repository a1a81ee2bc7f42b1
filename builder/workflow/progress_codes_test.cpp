/*
 * Tests that the encoder and decoder progress maps give the phases, totals and flags a host relies
 * on, and that ProgressTally keeps file counts, warnings, skip counts, final decode counts and the
 * failure sentence as a run's messages arrive. Each test feeds one tally a sequence of messages
 * built by Message. It then checks both the returned meanings and the tally's state afterward.
 */
#include "builder/workflow/progress_codes.h"

#include <gtest/gtest.h>

#include "brambleworth_decoder.h"
#include "brambleworth_encoder.h"

namespace bw::builder {
namespace {

// Starts from a value-initialised record so fields the test does not set are zero; text defaults
// to null, which Keep reads as empty.
ProgressMessage Message(uint32_t code, const char16_t* text = nullptr, int64_t value = 0) {
  ProgressMessage m{};
  m.code = code;
  m.text = text;
  m.value = value;
  return m;
}

TEST(ProgressCodes, EncoderRunIsTalliedForTheHost) {
  ProgressTally tally;
  EXPECT_EQ(tally.TakeEncoder(Message(BW_PROGRESS_FILE_FOUND, u"\\old\\a")).starts, ProgressPhase::kScan);
  // One SCAN_DONE per scanned folder, which the encoder tally sums.
  tally.TakeEncoder(Message(BW_PROGRESS_SCAN_DONE, nullptr, 3));
  tally.TakeEncoder(Message(BW_PROGRESS_SCAN_DONE, nullptr, 4));
  EXPECT_EQ(tally.file_count(), 7u) << "the checksums go through both folders";

  const ProgressMeaning block =
      tally.TakeEncoder(Message(BW_PROGRESS_BLOCK_WRITTEN, nullptr, (int64_t{5000} << 32) | 1200));
  EXPECT_TRUE(block.block_written);
  EXPECT_EQ(block.raw_bytes, 5000u);
  EXPECT_EQ(block.stored_bytes, 1200u);

  // The long steps tell their size, so a host can show a share done.
  EXPECT_EQ(tally.TakeEncoder(Message(BW_PROGRESS_PACK_TOTAL, nullptr, 90000)).total_bytes, 90000u);
  EXPECT_EQ(tally.TakeEncoder(Message(BW_PROGRESS_DELTA_TOTAL, nullptr, 30)).total_items, 30u);
  const ProgressMeaning ahead = tally.TakeEncoder(Message(BW_PROGRESS_DELTAS_AHEAD, nullptr, 12));
  EXPECT_EQ(ahead.starts, ProgressPhase::kPrepareDeltas);
  EXPECT_EQ(ahead.total_items, 12u);
  EXPECT_EQ(tally.TakeEncoder(Message(BW_PROGRESS_DELTA_AHEAD_DONE, u"\\old\\a")).item_of,
            ProgressPhase::kPrepareDeltas)
      << "an item computed ahead is not a delta record: a preview that stops at the first record goes on";

  const ProgressMeaning delta = tally.TakeEncoder(Message(BW_PROGRESS_DELTA_FILE, u"\\old\\a"));
  EXPECT_EQ(delta.item_of, ProgressPhase::kDelta);
  EXPECT_TRUE(delta.names_file);

  // Link and special each raise their own counter, the kind change is kept only as a warning, and
  // unknown kind 99 falls into other, so the total is 1 + 1 + 1 = 3 against four warnings.
  tally.TakeEncoder(Message(BW_PROGRESS_WARNING, u"link 'l' skipped", BW_WARNING_SKIPPED_LINK));
  tally.TakeEncoder(Message(BW_PROGRESS_WARNING, u"fifo 'f' skipped", BW_WARNING_SKIPPED_SPECIAL));
  tally.TakeEncoder(Message(BW_PROGRESS_WARNING, u"'d' changes kind", BW_WARNING_KIND_CHANGE));
  tally.TakeEncoder(Message(BW_PROGRESS_WARNING, u"something new", 99));
  EXPECT_EQ(tally.warnings().size(), 4u);
  EXPECT_EQ(tally.skipped().links, 1u);
  EXPECT_EQ(tally.skipped().special_files, 1u);
  EXPECT_EQ(tally.skipped().total(), 3u) << "a kind change is carried, an unknown kind is counted";

  // No detail sent yet leaves the sentence empty.
  EXPECT_TRUE(tally.error_detail().empty());
  // The value 4187 is not read by the tally; only the text is stored.
  tally.TakeEncoder(Message(BW_PROGRESS_ERROR_DETAIL, u"cannot read 'x'", 4187));
  EXPECT_EQ(tally.error_detail(), u"cannot read 'x'");
}

TEST(ProgressCodes, DecoderCountsAndDetail) {
  ProgressTally tally;
  // The decoder count replaces rather than sums, so one message of 12 gives 12.
  tally.TakeDecoder(Message(BW_DECODE_PROGRESS_FILE_COUNT, nullptr, 12));
  EXPECT_EQ(tally.file_count(), 12u);
  EXPECT_EQ(tally.TakeDecoder(Message(BW_DECODE_PROGRESS_BLOCK_LOOP)).starts, ProgressPhase::kUpdateFiles);
  EXPECT_EQ(tally.TakeDecoder(Message(BW_DECODE_PROGRESS_DELTA_FILE, u"a")).item_of, ProgressPhase::kUpdateFiles);
  EXPECT_FALSE(tally.counts().reported);
  // Each final count arrives as its own COUNT message whose text selects the field it sets.
  for (const auto& [name, n] : {std::pair{u"written", 3}, {u"copied", 1}, {u"deleted", 2}, {u"unchanged", 6}})
    tally.TakeDecoder(Message(BW_DECODE_PROGRESS_COUNT, name, n));
  EXPECT_TRUE(tally.counts().reported);
  EXPECT_EQ(tally.counts().written, 3u);
  EXPECT_EQ(tally.counts().copied, 1u);
  EXPECT_EQ(tally.counts().deleted, 2u);
  EXPECT_EQ(tally.counts().unchanged, 6u);
  // The detail without a text keeps the sentence already given.
  tally.TakeDecoder(Message(BW_DECODE_PROGRESS_ERROR_DETAIL, u"'x' is in use", 4364));
  tally.TakeDecoder(Message(BW_DECODE_PROGRESS_ERROR_DETAIL, nullptr, 4364));
  EXPECT_EQ(tally.error_detail(), u"'x' is in use");
}

}  // namespace
}  // namespace bw::builder
