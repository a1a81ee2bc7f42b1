// The compression engine end to end in memory: exact block bytes where the
// parse is forced, the length codes, block limits, the window slide, and a
// decoder that stays calm on damaged blocks.
#include <gtest/gtest.h>

#include <random>

#include "archiver/block_checksum.h"
#include "archiver/length_code.h"
#include "archiver/test_support.h"

namespace bw::archiver {
namespace {

using testing::Bytes;
using testing::CompressBlocks;
using testing::DecodeBlocks;
using testing::SplitBlocks;

std::vector<uint8_t> Stored(std::vector<uint8_t> raw) {
  std::vector<uint8_t> out = {kStreamStored};
  const auto n = static_cast<uint32_t>(raw.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
  out.insert(out.end(), raw.begin(), raw.end());
  return out;
}

// Builds a block from raw streams the way a writer must when none of them
// shrinks: stored, empty ones as 0xF1, then the checksum.
std::vector<uint8_t> StoredBlock(uint8_t flag_bits, const std::vector<std::vector<uint8_t>>& streams) {
  std::vector<uint8_t> out = {flag_bits};
  BlockChecksum checksum;
  for (const auto& s : streams) {
    if (s.empty()) {
      out.push_back(kStreamEmpty);
    } else {
      const auto framed = Stored(s);
      out.insert(out.end(), framed.begin(), framed.end());
    }
    checksum.AddStream(s.data(), s.size());
  }
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(checksum.value() >> (8 * i)));
  return out;
}

TEST(Engine, LiteralsOnlyGiveEmptyStreamsAndAFullFlagsByte) {
  const auto data = Bytes("abcdefgh");
  const auto blocks = CompressBlocks(data);
  // Eight tokens fill the flags byte, announced by a leading 0.
  EXPECT_EQ(blocks, StoredBlock(0, {{0xFF}, {}, {}, {}, {}, {}, data}));
  EXPECT_EQ(DecodeBlocks(blocks, data.size()), data);
}

TEST(Engine, LongRunIsTwoLiteralsThenAnOverlappingMatch) {
  const std::vector<uint8_t> data(100000, 'a');
  const auto blocks = CompressBlocks(data);
  // Position 0 is never a candidate, so the match starts at 2 with distance 1
  // and length 99,998 (code 0xFF, then 99,992 - 65,790 = 0x00859A).
  EXPECT_EQ(blocks, StoredBlock(3, {{0xC0}, {0}, {0}, {0}, {0}, {0xFF, 0x9A, 0x85, 0x00}, {'a', 'a'}}));
  EXPECT_EQ(DecodeBlocks(blocks, data.size()), data);
}

TEST(Engine, LengthCodeBoundaries) {
  const struct {
    uint32_t length;
    std::vector<uint8_t> code;
  } cases[] = {
      {7, {1}},
      {259, {253}},
      {260, {0xFE, 0x00, 0x00}},
      {65795, {0xFE, 0xFF, 0xFF}},
      {65796, {0xFF, 0x00, 0x00, 0x00}},
      {kMaxMatch, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    uint8_t buf[kMaxLengthCodeSize];
    const size_t n = WriteLengthCode(c.length, buf);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), c.code) << c.length;
    uint32_t back = 0;
    EXPECT_EQ(ReadLengthCode(buf, n, &back), n);
    EXPECT_EQ(back, c.length);
    EXPECT_EQ(ReadLengthCode(buf, n - 1, &back), 0u) << "cut short";
    if (c.length < 7 || c.length > 100000) continue;
    // Through the whole engine: a run of length + 2 bytes ends in one match of `length`.
    const std::vector<uint8_t> data(c.length + 2, 'z');
    const auto blocks = CompressBlocks(data);
    const auto frames = SplitBlocks(blocks);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].streams[kLengthsStream].payload, c.code) << c.length;
    EXPECT_EQ(DecodeBlocks(blocks, data.size()), data) << c.length;
  }
}

TEST(Engine, RunsBeyondTheLongestCodeContinueWithAnotherMatch) {
  const std::vector<uint8_t> data(kMaxMatch + 1000, 0);
  const auto blocks = CompressBlocks(data);
  const auto frames = SplitBlocks(blocks);
  ASSERT_EQ(frames.size(), 1u);
  // Two literals, a match of the longest length, then one of the last 998 bytes.
  EXPECT_EQ(frames[0].streams[kLengthsStream].payload,
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xE2, 0x02}));
  EXPECT_EQ(DecodeBlocks(blocks, data.size()), data);
}

TEST(Engine, IncompressibleLiteralsAreStoredWithoutACodingAttempt) {
  std::mt19937 rng(5);
  std::vector<uint8_t> data(600000);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  testing::CapturedOutput trace;
  Console console(trace.file());
  console.set_verbose(true);
  const auto blocks = CompressBlocks(data, kDefaultMethod, &console);
  const auto frames = SplitBlocks(blocks);
  // The first block closes when its literals pass the limit.
  ASSERT_EQ(frames.size(), 2u);
  const testing::StreamFrame& literals = frames[0].streams[kLiteralsStream];
  EXPECT_EQ(literals.type, kStreamStored);
  EXPECT_EQ(literals.raw_size, kBlockLimit + 1);
  EXPECT_EQ(frames[1].streams[kLiteralsStream].type, kStreamStored) << "tried, did not shrink";
  EXPECT_NE(frames[0].streams[kFlagsStream].type, kStreamStored) << "all ones code small";
  // Attempts: the flags of both blocks and the short literals stream of the second.
  const std::string text = trace.Text();
  size_t attempts = 0;
  for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) ++attempts;
  EXPECT_EQ(attempts, 3u) << text;
  EXPECT_EQ(DecodeBlocks(blocks, data.size()), data);
}

// Random stretches copied from far back, one of them across the 64 MiB
// slide, with long runs between them so the test stays quick.
TEST(Engine, InputBeyondTheWindowSlidesAndStillDecodes) {
  constexpr size_t kMiB = size_t{1} << 20;
  std::vector<uint8_t> data(134 * kMiB);
  std::mt19937 rng(9);
  auto random_fill = [&](size_t from, size_t n) {
    for (size_t i = 0; i < n; ++i) data[from + i] = static_cast<uint8_t>(rng());
  };
  random_fill(0, 8 * kMiB);
  for (size_t i = 8 * kMiB; i < 66 * kMiB; ++i) data[i] = static_cast<uint8_t>("run of text "[i % 12]);
  random_fill(66 * kMiB, 4 * kMiB);
  // 70..110 stays zero
  std::copy_n(data.begin(), 8 * kMiB, data.begin() + 110 * kMiB);                  // 110 MiB back
  std::copy_n(data.begin() + 66 * kMiB, 4 * kMiB, data.begin() + 130 * kMiB);      // across the slide

  const auto blocks = CompressBlocks(data);
  ASSERT_FALSE(blocks.empty());
  EXPECT_LT(blocks.size(), 13 * kMiB) << "the copies must be found as matches";
  DecodeReport report;
  const auto back = DecodeBlocks(blocks, data.size(), &report);
  EXPECT_EQ(report.end, DecodeEnd::kLimitReached);
  EXPECT_FALSE(report.checksum_mismatch);
  ASSERT_EQ(back.size(), data.size());
  EXPECT_TRUE(back == data);
}

TEST(Engine, DamagedBlocksAreReportedNotTrusted) {
  // Random letters: no matches, coded literals, three blocks.
  std::mt19937 rng(21);
  std::vector<uint8_t> data(1200000);
  for (auto& b : data) b = static_cast<uint8_t>('a' + rng() % 16);
  const auto good = CompressBlocks(data);
  const auto frames = SplitBlocks(good);
  ASSERT_GE(frames.size(), 2u);
  const size_t second = frames[1].offset;

  struct Case {
    const char* name;
    std::vector<uint8_t> blocks;
    DecodeEnd end;
    bool mismatch;
    bool complete;
  };
  std::vector<Case> cases;
  cases.push_back({"intact", good, DecodeEnd::kLimitReached, false, true});
  auto flipped = good;
  flipped[second - 2] ^= 0x40;  // inside the first block's stored checksum
  cases.push_back({"checksum", flipped, DecodeEnd::kLimitReached, true, true});
  cases.push_back({"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(second + 100)),
                   DecodeEnd::kEndOfArchive, false, false});
  auto oversized = good;
  oversized[second + 5] = 0x7F;  // top byte of the size of block 2's flags stream
  cases.push_back({"size", oversized, DecodeEnd::kBadStreamSize, false, false});
  // A first match reaching before the start of the data.
  auto far = StoredBlock(0, {{0x7F}, {0}, {0}, {0}, {9}, {1}, {'x', 'y', 'z', 'x', 'y', 'z', 'x'}});
  cases.push_back({"distance", far, DecodeEnd::kCorruptBlock, false, false});
  auto short_flags = StoredBlock(9, {{0xFF}, {}, {}, {}, {}, {}, {'a'}});
  cases.push_back({"flag bits", short_flags, DecodeEnd::kCorruptBlock, false, false});

  for (const Case& c : cases) {
    DecodeReport report;
    const uint64_t limit = c.name == std::string("distance") || c.name == std::string("flag bits") ? 100 : data.size();
    const auto back = DecodeBlocks(c.blocks, limit, &report);
    EXPECT_EQ(report.end, c.end) << c.name;
    EXPECT_EQ(report.checksum_mismatch, c.mismatch) << c.name;
    EXPECT_EQ(back.size() == data.size(), c.complete) << c.name;
    if (c.complete) {
      EXPECT_TRUE(back == data) << c.name;
    }
  }
}

}  // namespace
}  // namespace bw::archiver
