/*
 * Round-trips SmallNumber values at the edges of both forms, and checks that an out-of-range value
 * and a cut-off escape are both rejected.
 */
#include "package/small_number.h"

#include <gtest/gtest.h>

namespace bw::package {
namespace {

TEST(SmallNumber, EncodesAtTheBoundaries) {
  const struct {
    uint32_t value;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {0, {0x00}},
      {254, {0xFE}},
      {255, {0xFF, 0x00, 0x00}},
      {256, {0xFF, 0x00, 0x01}},
      {65790, {0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> out;
    ASSERT_TRUE(AppendSmallNumber(out, c.value));
    EXPECT_EQ(out, c.bytes) << c.value;
    EXPECT_EQ(SmallNumberSize(c.value), c.bytes.size());
    ByteReader in(out);
    uint32_t back = 0;
    ASSERT_TRUE(ReadSmallNumber(in, back));
    EXPECT_EQ(back, c.value);
    // Reading must consume exactly the bytes that were written.
    EXPECT_EQ(in.Remaining(), 0u);
  }
  std::vector<uint8_t> out;
  // 65791 is one past FF FF FF, so nothing may be appended.
  EXPECT_FALSE(AppendSmallNumber(out, 65791));
  EXPECT_TRUE(out.empty());
}

TEST(SmallNumber, TruncatedEscapeFails) {
  // The escape byte promises two more bytes, and only one follows.
  const std::vector<uint8_t> bytes = {0xFF, 0x01};
  ByteReader in(bytes);
  uint32_t v = 0;
  EXPECT_FALSE(ReadSmallNumber(in, v));
}

}  // namespace
}  // namespace bw::package
