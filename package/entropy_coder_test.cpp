/*
 * Checks the entropy coder through its public calls: round trips that compare bytes, checksum and
 * consumed length, exact byte layouts for a one-symbol Huffman stream, the choice between stored
 * and Huffman forms, the 12-bit length cut, decoding of hand-built run-length streams, and the
 * status each kind of malformed stream yields. Hand-made streams come from Stream, which writes a
 * header with a zero checksum.
 */
#include "package/entropy_coder.h"

#include <gtest/gtest.h>

#include <random>

#include "core/checksum/adler32.h"
#include "package/byte_io.h"
#include "package/format_constants.h"

namespace bw::package {
namespace {

// Encodes with the package seed and decodes with the input's own length, checking status, consumed
// length and checksum; returns the decoded bytes for comparison.
std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& input, EncodedStream* encoded_out = nullptr) {
  EncodedStream encoded = EntropyEncode(input, kAdlerSeed);
  DecodedStream decoded = EntropyDecode(encoded.bytes, kAdlerSeed, input.size());
  EXPECT_EQ(decoded.status, EntropyStatus::kOk);
  EXPECT_EQ(decoded.consumed, encoded.bytes.size());
  EXPECT_EQ(decoded.adler, encoded.adler);
  if (encoded_out != nullptr) *encoded_out = std::move(encoded);
  return decoded.bytes;
}

TEST(EntropyCoder, ThousandIdenticalBytesUseOneBitCodes) {
  const std::vector<uint8_t> input(1000, 'x');
  EncodedStream encoded;
  EXPECT_EQ(RoundTrip(input, &encoded), input);
  const auto& s = encoded.bytes;
  // Header 13, then n, length, k - 1, one value, 26 count bytes and 128 bytes of words, since 1000
  // one-bit codes need 16 words.
  ASSERT_EQ(s.size(), 13u + 4 + 4 + 1 + 1 + 26 + 128);
  EXPECT_EQ(s[0], kStreamHuffman);
  EXPECT_EQ(LoadU32(&s[1]), 1000u);
  EXPECT_EQ(LoadU32(&s[5]), s.size() - 13);
  EXPECT_EQ(LoadU32(&s[13]), 1000u);           // n again
  EXPECT_EQ(LoadU32(&s[17]), s.size() - 13 - 8);  // payload length - 8
  EXPECT_EQ(s[21], 0);                          // k - 1
  EXPECT_EQ(s[22], 'x');
  // counts of lengths 0..12, big-endian: only length 1 has one code
  for (size_t len = 0; len <= 12; ++len)
    EXPECT_EQ(s[23 + 2 * len] << 8 | s[24 + 2 * len], len == 1 ? 1 : 0) << len;
  // Byte 49 starts the code words; the only code is 0 and padding is zero, so every word byte is
  // 0.
  for (size_t i = 49; i < s.size(); ++i) EXPECT_EQ(s[i], 0) << i;
}

TEST(EntropyCoder, RandomBytesAreStored) {
  std::mt19937 rng(7);
  std::vector<uint8_t> input(5000);
  for (auto& b : input) b = static_cast<uint8_t>(rng());
  EncodedStream encoded;
  EXPECT_EQ(RoundTrip(input, &encoded), input);
  // With all 256 values about equally common, codes average near eight bits, so the estimate is no
  // smaller than the input and the bytes are stored.
  EXPECT_EQ(encoded.bytes[0], kStreamStored);
  EXPECT_EQ(encoded.bytes.size(), input.size() + 13);
}

TEST(EntropyCoder, AdlerStartsFromTheCallersValue) {
  const std::vector<uint8_t> abc = {'a', 'b', 'c'};
  // Offset 9 is the Adler-32 field; three bytes are under the 100-byte threshold, so this stream
  // is stored.
  EXPECT_EQ(LoadU32(EntropyEncode(abc, kAdlerSeed).bytes.data() + 9), 0x02820134u);
  EXPECT_EQ(EntropyEncode({}, kAdlerSeed).bytes, std::vector<uint8_t>{0});
}

TEST(EntropyCoder, DeepTreeIsCutToTwelveBits) {
  // Fibonacci frequencies make the Huffman tree as deep as it can get, far
  // beyond 12 levels, so the length limit has to rebalance the counts.
  std::vector<uint8_t> input;
  // 24 symbols with counts 1, 1, 2, 3, 5 and so on, shuffled so byte order does not follow the
  // counts.
  uint64_t a = 1, b = 1;
  for (int symbol = 0; symbol < 24; ++symbol) {
    input.insert(input.end(), a, static_cast<uint8_t>(symbol));
    const uint64_t c = a + b;
    a = b;
    b = c;
  }
  std::shuffle(input.begin(), input.end(), std::mt19937(3));
  EncodedStream encoded;
  EXPECT_EQ(RoundTrip(input, &encoded), input);
  ASSERT_EQ(encoded.bytes[0], kStreamHuffman);
  int max_length = 0;
  int codes = 0;
  // After the 13-byte header, 8 bytes of n and length, the k - 1 byte and 24 values, the counts
  // start at offset 46.
  const size_t counts_at = 13 + 8 + 1 + 24;
  for (int len = 0; len <= 12; ++len) {
    const int c = encoded.bytes[counts_at + 2 * len] << 8 | encoded.bytes[counts_at + 2 * len + 1];
    if (c > 0) max_length = len;
    codes += c;
  }
  // All 24 codes must survive the cut, and the longest must be exactly 12 bits.
  EXPECT_EQ(max_length, 12);
  EXPECT_EQ(codes, 24);
}

TEST(EntropyCoder, TextRoundTripsSmaller) {
  std::string text;
  for (int i = 0; i < 200; ++i) text += "the quick brown fox jumps over the lazy dog " + std::to_string(i);
  const std::vector<uint8_t> input(text.begin(), text.end());
  EncodedStream encoded;
  EXPECT_EQ(RoundTrip(input, &encoded), input);
  EXPECT_LT(encoded.bytes.size(), input.size());
}

TEST(EntropyCoder, ReaderIgnoresBytesAfterTheStream) {
  const std::vector<uint8_t> input(300, 7);
  std::vector<uint8_t> stream = EntropyEncode(input, kAdlerSeed).bytes;
  const size_t length = stream.size();
  stream.insert(stream.end(), 50, 0xEE);
  const DecodedStream d = EntropyDecode(stream, kAdlerSeed, input.size());
  EXPECT_EQ(d.status, EntropyStatus::kOk);
  EXPECT_EQ(d.consumed, length);
  EXPECT_EQ(d.bytes, input);
}

// Builds a header by hand with Adler-32 0 and m taken from the payload, so tests can feed payloads
// the encoder never writes.
std::vector<uint8_t> Stream(uint8_t type, uint32_t n, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> s;
  AppendU8(s, type);
  AppendU32(s, n);
  AppendU32(s, static_cast<uint32_t>(payload.size()));
  AppendU32(s, 0);
  AppendBytes(s, payload);
  return s;
}

TEST(EntropyCoder, RunLengthTypesDecode) {
  struct Case {
    uint8_t type;
    std::vector<uint8_t> payload;
    std::vector<uint8_t> expected;
  };
  const std::vector<Case> cases = {
      // 8-bit: repeat 3, two literals "ab" -> "ab" + "bbb"; trailing "z" copied
      {kStreamRle8, {3, 2, 'a', 'b', 'z'}, {'a', 'b', 'b', 'b', 'b', 'z'}},
      // short 8-bit payloads are copied unchanged
      {kStreamRle8, {5, 1}, {5, 1}},
      // 32-bit: header word repeat 2 (low half), 1 literal (high half)
      {kStreamRle32, {2, 0, 1, 0, 1, 2, 3, 4}, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}},
      // 64-bit: repeat 1, 1 literal
      {kStreamRle64, {1, 0, 0, 0, 1, 0, 0, 0, 9, 8, 7, 6, 5, 4, 3, 2},
       {9, 8, 7, 6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}},
  };
  for (const Case& c : cases) {
    const auto s = Stream(c.type, static_cast<uint32_t>(c.expected.size()), c.payload);
    const DecodedStream d = EntropyDecode(s, 0, c.expected.size());
    EXPECT_EQ(d.status, EntropyStatus::kOk) << int(c.type);
    EXPECT_EQ(d.bytes, c.expected) << int(c.type);
  }
}

TEST(EntropyCoder, RejectsBadStreams) {
  // 100 equal bytes pass the estimate, giving a 52-byte Huffman payload: 36 bytes of fields and
  // counts plus two code words.
  const std::vector<uint8_t> good = EntropyEncode(std::vector<uint8_t>(100, 1), kAdlerSeed).bytes;
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    size_t expected;
    EntropyStatus status;
  };
  // Without its last byte the payload read fails.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<uint8_t> wrong_n = good;
  // Keeps only those 36 bytes, so the header promises 100 bytes with no code words.
  std::vector<uint8_t> no_bits = Stream(kStreamHuffman, 100, std::vector<uint8_t>(good.begin() + 13, good.begin() + 13 + 36));
  const std::vector<Case> cases = {
      {"type 17", Stream(17, 1, {0}), 1, EntropyStatus::kBadType},
      {"type 18", Stream(18, 1, {0}), 1, EntropyStatus::kBadType},
      {"type 23", Stream(23, 1, {0}), 1, EntropyStatus::kBadType},
      {"empty marker", {0}, 0, EntropyStatus::kBadType},
      {"short header", {16, 1, 0}, 1, EntropyStatus::kTruncated},
      {"payload cut", truncated, 100, EntropyStatus::kTruncated},
      {"other size", good, 99, EntropyStatus::kSizeMismatch},
      {"stored n above m", Stream(kStreamStored, 5, {1, 2}), 5, EntropyStatus::kCorrupt},
      {"huffman without code words", no_bits, 100, EntropyStatus::kCorrupt},
      {"rle runs past n", Stream(kStreamRle8, 4, {200, 1, 'a'}), 4, EntropyStatus::kCorrupt},
      {"rle repeat with no unit", Stream(kStreamRle8, 4, {3, 0, 'a'}), 4, EntropyStatus::kCorrupt},
      {"rle short of n", Stream(kStreamRle8, 9, {1, 1, 'a'}), 9, EntropyStatus::kSizeMismatch},
  };
  for (const Case& c : cases) {
    const DecodedStream d = EntropyDecode(c.stream, kAdlerSeed, c.expected);
    EXPECT_EQ(d.status, c.status) << c.what;
    // Every failing status also leaves the output empty.
    EXPECT_TRUE(d.bytes.empty()) << c.what;
  }
}

}  // namespace
}  // namespace bw::package
