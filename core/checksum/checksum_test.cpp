#include <gtest/gtest.h>

#include <random>
#include <string_view>
#include <vector>

#include "core/checksum/adler32.h"
#include "core/checksum/crc32c.h"

namespace bw {
namespace {

TEST(Crc32c, CheckValues) {
  constexpr std::string_view kCheck = "123456789";
  EXPECT_EQ(Crc32c(0, kCheck.data(), kCheck.size()), 0xE3069283u);
  EXPECT_EQ(Crc32cPortable(0, kCheck.data(), kCheck.size()), 0xE3069283u);
  EXPECT_EQ(Crc32c(0, nullptr, 0), 0u);
}

std::vector<uint8_t> RandomData(size_t size) {
  std::mt19937 rng(7);
  std::vector<uint8_t> data(size);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  return data;
}

TEST(Crc32c, PiecesMatchWhole) {
  const std::vector<uint8_t> data = RandomData(100000);
  uint32_t pieces = 0;
  for (size_t at = 0; at < data.size(); at += 16384) {
    const size_t n = std::min<size_t>(16384, data.size() - at);
    pieces = Crc32c(pieces, data.data() + at, n);
  }
  EXPECT_EQ(pieces, Crc32cPortable(0, data.data(), data.size()));
}

TEST(Crc32c, HardwareMatchesPortable) {
  if (!Crc32cHardwareAvailable()) GTEST_SKIP() << "this processor has no CRC-32C instruction";
  const std::vector<uint8_t> data = RandomData(100000);
  // Every length 0..80 covers the 8-byte steps and the tail; the others the
  // edges of the three-block runs (3 x 256 and 3 x 8192 bytes).
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 80; ++n) lengths.push_back(n);
  for (size_t n : {767u, 768u, 769u, 775u, 776u, 1536u, 24575u, 24576u, 24577u, 25344u, 50000u, 99990u})
    lengths.push_back(n);
  for (size_t n : lengths) {
    EXPECT_EQ(Crc32cHardware(0, data.data() + 3, n), Crc32cPortable(0, data.data() + 3, n)) << n;
    EXPECT_EQ(Crc32cHardware(0x12345678u, data.data(), n), Crc32cPortable(0x12345678u, data.data(), n)) << n;
  }
}

TEST(Adler32, SeededWithAllOnes) {
  EXPECT_EQ(Adler32(kAdlerSeed, nullptr, 0), 0x000E000Eu);
  EXPECT_EQ(Adler32(kAdlerSeed, "abc", 3), 0x02820134u);
  EXPECT_EQ(Adler32(1, "abc", 3), 0x024D0127u);
  // Chaining over two pieces equals one pass, including across the 5552-byte runs.
  std::vector<uint8_t> data(20000, 0xFF);
  const uint32_t whole = Adler32(kAdlerSeed, data.data(), data.size());
  EXPECT_EQ(Adler32(Adler32(kAdlerSeed, data.data(), 7000), data.data() + 7000, 13000), whole);
}

// The byte-at-a-time sum the fast one replaced: the values the format has
// always had, for any seed.
uint32_t ReferenceAdler32(uint32_t adler, const uint8_t* p, size_t size) {
  uint32_t a = (adler & 0xFFFFu) % 65521;
  uint32_t b = (adler >> 16) % 65521;
  while (size--) {
    a = (a + *p++) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

TEST(Adler32, MatchesByteAtATimeSum) {
  const std::vector<uint8_t> random = RandomData(70000);
  const std::vector<uint8_t> ones(70000, 0xFF);  // the largest sums
  // Seeds: the format's, zlib's, sums between the modulus and 0xFFFF, random.
  const uint32_t seeds[] = {kAdlerSeed, 1u, 0xFFF1FFF1u, 0xFFF0FFF0u, 0x12345678u};
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 130; ++n) lengths.push_back(n);  // vector widths and tails
  for (size_t n : {255u, 256u, 257u, 5551u, 5552u, 5553u, 11104u, 11105u, 65536u, 69990u})
    lengths.push_back(n);
  for (const std::vector<uint8_t>* data : {&random, &ones}) {
    for (uint32_t seed : seeds) {
      for (size_t n : lengths) {
        for (size_t at : {size_t{0}, size_t{3}}) {  // aligned and unaligned starts
          ASSERT_EQ(Adler32(seed, data->data() + at, n), ReferenceAdler32(seed, data->data() + at, n))
              << "seed " << seed << " length " << n << " start " << at << (data == &ones ? " all 0xFF" : "");
        }
      }
    }
  }
}

}  // namespace
}  // namespace bw
