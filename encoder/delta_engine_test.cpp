/*
 * Checks the delta engine by rebuilding NEW. Each case computes a delta, serializes its body and
 * replays it against OLD through the test decoder. It then checks the rebuilt bytes, the command
 * count, that the whole body was consumed, and that no literal exceeds the limit. Further cases
 * pin command shapes at the chunk, literal and copy-length limits, the distance and length rules
 * for copies from NEW, and the exact body bytes of every method.
 */
#include "encoder/delta_engine.h"

#include <gtest/gtest.h>

#include <random>

#include "encoder/delta_body.h"
#include "encoder/delta_constants.h"
#include "encoder/testing/delta_rebuild.h"

namespace bw::encoder {
namespace {

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

testing::Replay Roundtrip(const std::vector<uint8_t>& old_data, const std::vector<uint8_t>& new_data, DeltaMethod method) {
  const auto streams = ComputeDelta(old_data, new_data, method);
  // The count is taken before DeltaBodyBytes, which empties the streams' pools; the replay must
  // decode exactly this many commands.
  const uint32_t count = streams->command_count;
  const std::vector<uint8_t> body = DeltaBodyBytes(*streams);
  // The replay is told whether a copy-source bit stream is present, which only the second method
  // writes.
  testing::Replay replay = testing::ReplayDelta(old_data, body, method == DeltaMethod::kSable);
  EXPECT_EQ(replay.consumed, body.size());
  EXPECT_EQ(replay.commands.size(), count);
  EXPECT_TRUE(replay.output == new_data) << "record does not rebuild NEW";
  for (const auto& c : replay.commands) {
    if (!c.copy) {
      EXPECT_LE(c.length, kMaxLiteralRun);
    }
  }
  return replay;
}

// A NEW file made from OLD by edits of every kind the matcher meets.
std::vector<uint8_t> Edited(const std::vector<uint8_t>& old_data, uint32_t seed) {
  // The result is OLD[0, 30000), 5000 fresh bytes, then OLD[40000, 90000) with output byte 45000
  // (OLD 50000) flipped. After that come OLD[10, 20000) and OLD's last 7 bytes: 104997 bytes in
  // all, of which 99996 come unchanged from OLD.
  std::vector<uint8_t> out(old_data.begin(), old_data.begin() + 30000);
  const auto fresh = RandomBytes(5000, seed);
  out.insert(out.end(), fresh.begin(), fresh.end());                        // inserted bytes
  out.insert(out.end(), old_data.begin() + 40000, old_data.begin() + 90000);  // after a deletion
  out[45000] ^= 0xFF;                                                         // one changed byte
  out.insert(out.end(), old_data.begin() + 10, old_data.begin() + 20000);    // moved, unaligned
  out.insert(out.end(), old_data.end() - 7, old_data.end());                 // OLD's tail
  return out;
}

TEST(DeltaEngine, RebuildsEditedFilesWithBothMethods) {
  const auto old_data = RandomBytes(120000, 1);
  for (DeltaMethod method : {DeltaMethod::kNormal, DeltaMethod::kSable}) {
    SCOPED_TRACE(method == DeltaMethod::kSable ? "sable" : "normal");
    const auto replay = Roundtrip(old_data, Edited(old_data, 2), method);
    size_t copied = 0;
    for (const auto& c : replay.commands)
      if (c.copy) copied += c.length;
    EXPECT_GT(copied, 90000u);  // the shared bytes travel as copies
  }
  // Unrelated and tiny inputs still rebuild.
  Roundtrip(RandomBytes(1000, 3), RandomBytes(77, 4), DeltaMethod::kNormal);
  Roundtrip(RandomBytes(17, 3), RandomBytes(23, 4), DeltaMethod::kSable);
}

TEST(DeltaEngine, PrefixOfOldLeavesSeventeenLiteralBytesPerChunk) {
  const auto old_data = RandomBytes(kChunkSize + kChunkSize / 2 + 100, 5);
  // NEW is OLD's first chunk plus an eighth of the next, so the chunk boundary splits it into two
  // pieces. Each piece becomes a copy ending 17 bytes before the piece's end, then a 17-byte
  // literal.
  const std::vector<uint8_t> new_data(old_data.begin(), old_data.begin() + kChunkSize + kChunkSize / 8);
  const auto replay = Roundtrip(old_data, new_data, DeltaMethod::kNormal);
  ASSERT_EQ(replay.commands.size(), 4u);
  const size_t second = kChunkSize / 8;
  const std::pair<bool, uint64_t> expected[] = {
      {true, kChunkSize - 17}, {false, 17}, {true, second - 17}, {false, 17}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(replay.commands[i].copy, expected[i].first) << i;
    EXPECT_EQ(replay.commands[i].length, expected[i].second) << i;
  }
  // The second piece starts at NEW position kChunkSize, where OLD holds the same bytes.
  EXPECT_EQ(replay.commands[2].offset, kChunkSize);
  EXPECT_TRUE(replay.commands[0].long_form);  // 4 MiB - 17 needs the 255/255 escape
  // kChunkSize / 8 - 17 = 524271 stays under kLongCopyLength (1048336), so the short form serves.
  EXPECT_FALSE(replay.commands[2].long_form);
}

TEST(DeltaEngine, FilesOfEightBytesOrFewerAreOneLiteral) {
  const auto old_data = RandomBytes(4096, 6);
  // With 8 bytes or fewer, p + 8 < limit never holds, so no search happens at all.
  for (size_t n : {1u, 5u, 8u}) {
    const std::vector<uint8_t> new_data(old_data.begin(), old_data.begin() + static_cast<ptrdiff_t>(n));
    const auto replay = Roundtrip(old_data, new_data, DeltaMethod::kNormal);
    ASSERT_EQ(replay.commands.size(), 1u) << n;
    EXPECT_FALSE(replay.commands[0].copy);
    EXPECT_EQ(replay.commands[0].length, n);
  }
}

TEST(DeltaEngine, ZeroFilledOldStillGivesLongCopies) {
  // Every OLD block is the same zero block, so the index keeps it once; the single changed NEW
  // byte only breaks the copies around it.
  const std::vector<uint8_t> old_data(3 * 1024 * 1024, 0);
  std::vector<uint8_t> new_data(2 * 1024 * 1024, 0);
  new_data[1000000] = 1;
  DeltaStatistics stats;
  EXPECT_LE(ComputeDelta(old_data, new_data, DeltaMethod::kNormal, &stats)->command_count, 5u);
  EXPECT_EQ(stats.old_blocks, 1u);  // the run of identical blocks is stored once
  Roundtrip(old_data, new_data, DeltaMethod::kNormal);
}

TEST(DeltaEngine, LongLiteralRunsAreSplitAtTheLimit) {
  // Random NEW against unrelated random OLD finds nothing to copy: 196660 literal bytes become
  // three full runs and one run of 100.
  const auto new_data = RandomBytes(3 * kMaxLiteralRun + 100, 7);
  const auto replay = Roundtrip(RandomBytes(5000, 8), new_data, DeltaMethod::kNormal);
  ASSERT_EQ(replay.commands.size(), 4u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(replay.commands[i].length, kMaxLiteralRun);
  EXPECT_EQ(replay.commands[3].length, 100u);
}

TEST(DeltaEngine, CopyLengthsSwitchToTheEscapeAtTheThreshold) {
  // Identical files: one copy of size - 17 bytes, then a 17-byte literal.
  const auto base = RandomBytes(kLongCopyLength + 17 + 5, 9);
  for (uint64_t copy : {kLongCopyLength - 1, kLongCopyLength, kLongCopyLength + 5}) {
    // Each file is copy + 17 bytes long, so the single copy has exactly the length under test: one
    // below, at and above the threshold.
    const std::vector<uint8_t> data(base.begin(), base.begin() + static_cast<ptrdiff_t>(copy + 17));
    const auto replay = Roundtrip(data, data, DeltaMethod::kNormal);
    ASSERT_EQ(replay.commands.size(), 2u);
    EXPECT_EQ(replay.commands[0].length, copy);
    EXPECT_EQ(replay.commands[0].long_form, copy >= kLongCopyLength) << copy;
  }
}

TEST(DeltaEngine, SableCopiesFromNewOnlyFarEnoughBack) {
  // NEW repeats 100 KiB twice against unrelated OLD. The second half can only come from NEW, and
  // its 102400 bytes need at least two copies of at most kMaxSelfCopy.
  const auto repeated = RandomBytes(100 * 1024, 10);
  std::vector<uint8_t> new_data = repeated;
  new_data.insert(new_data.end(), repeated.begin(), repeated.end());
  const auto old_data = RandomBytes(50000, 11);
  const auto replay = Roundtrip(old_data, new_data, DeltaMethod::kSable);
  size_t position = 0;
  size_t from_new = 0;
  for (const auto& c : replay.commands) {
    if (c.copy && c.from_new) {
      ++from_new;
      // position - offset is the copy's distance back in NEW, which must be at least
      // kSelfSearchStart.
      EXPECT_GE(position - c.offset, 65521u);
      EXPECT_LE(c.length, kMaxSelfCopy);
    }
    position += c.length;
  }
  EXPECT_GE(from_new, 2u);
  // Normal mode cannot use the repetition at all.
  const auto normal = Roundtrip(old_data, new_data, DeltaMethod::kNormal);
  for (const auto& c : normal.commands) EXPECT_FALSE(c.copy);
}

TEST(DeltaEngine, SableSelfCopyMayOverlapItsOwnOutput) {
  // A period just above the minimum distance: every copy reads bytes up to 13
  // positions past where it starts writing.
  const auto period = RandomBytes(65521, 12);
  std::vector<uint8_t> new_data;
  for (int i = 0; i < 4; ++i) new_data.insert(new_data.end(), period.begin(), period.end());
  const auto replay = Roundtrip(RandomBytes(100, 13), new_data, DeltaMethod::kSable);
  bool overlapping = false;
  size_t position = 0;
  for (const auto& c : replay.commands) {
    // A source range that ends past the current output position reads bytes this very copy writes.
    if (c.copy && c.from_new && c.offset + c.length > position) overlapping = true;
    position += c.length;
  }
  EXPECT_TRUE(overlapping);
}

// The delta bytes of both specified methods and of the thorough one on fixed
// inputs, pinned: a faster or leaner matcher or writer must not change one
// byte of what is shipped.
TEST(DeltaEngine, EveryMethodKeepsItsExactBytes) {
  auto old_data = RandomBytes(kChunkSize + 300000, 40);
  std::fill_n(old_data.begin() + 1000, 200000, uint8_t{7});  // a run of repeated blocks
  std::vector<uint8_t> new_data = Edited(old_data, 41);
  new_data.insert(new_data.end(), old_data.begin() + 200000, old_data.begin() + 200000 + kChunkSize / 2);
  new_data.insert(new_data.end(), new_data.begin() + 5000, new_data.begin() + 105000);  // a self-repeat
  for (size_t i = 0; i < new_data.size(); i += 4099) new_data[i] ^= 0x5A;             // scattered edits
  // This is 64-bit FNV-1a over the body, so any changed byte changes the digest.
  auto fnv = [](const std::vector<uint8_t>& bytes) {
    uint64_t h = 0xcbf29ce484222325u;
    for (uint8_t b : bytes) h = (h ^ b) * 0x100000001b3u;
    return h;
  };
  const std::pair<DeltaMethod, uint64_t> expected[] = {{DeltaMethod::kNormal, 17145619894477757837u}, {DeltaMethod::kSable, 658624433183251301u},
                                                        {DeltaMethod::kThorough, 6509127752122264224u}};
  for (const auto& [method, digest] : expected) {
    const auto streams = ComputeDelta(old_data, new_data, method);
    const auto body = DeltaBodyBytes(*streams);
    // On a mismatch, the failure message shows the method number and the body size.
    EXPECT_EQ(fnv(body), digest) << static_cast<int>(method) << " " << body.size();
  }
}

}  // namespace
}  // namespace bw::encoder
