/*
 * Checks the background window's numbers without a window system: gradient colours per channel,
 * the fill choice, the four line positions for full and partly empty text, and each window style's
 * bits.
 */
#include "stub/background_layout.h"

#include <gtest/gtest.h>

namespace bw::installer {
namespace {

TEST(BackgroundLayoutTest, GradientInterpolatesEachChannelInIntegers) {
  const struct {
    uint32_t from, to;
    int k, extent;
    uint32_t expected;
  } cases[] = {
      {0x000000, 0xFFFFFF, 0, 768, 0x000000},    // the first line is colour 1
      {0x000000, 0xFFFFFF, 767, 768, 0xFEFEFE},  // the last falls short of colour 2
      {0x000000, 0xFFFFFF, 384, 768, 0x7F7F7F},
      // Channels are independent: red rises while blue falls.
      {0xFF0000, 0x0000FF, 1, 2, 0x80007F},
      // A falling channel rounds towards zero: 10 - 10/3 is 7, not 6.
      {0x00000A, 0x000000, 1, 3, 0x000007},
      {0x123456, 0x123456, 5, 9, 0x123456},
      {0x00FF00, 0x000000, 0, 0, 0x00FF00},  // no extent: colour 1
  };
  // Each case prints its colours in hex and its position on failure.
  for (const auto& c : cases) {
    EXPECT_EQ(GradientColour(c.from, c.to, c.k, c.extent), c.expected)
        << std::hex << c.from << " to " << c.to << std::dec << " at " << c.k << " of " << c.extent;
  }
  // Only 1 and 2 choose a direction; 0 and 3 fall back to solid.
  EXPECT_EQ(FillOf(1), Fill::kRows);
  EXPECT_EQ(FillOf(2), Fill::kColumns);
  EXPECT_EQ(FillOf(0), Fill::kSolid);
  EXPECT_EQ(FillOf(3), Fill::kSolid);
}

TEST(BackgroundLayoutTest, LinesStackUnderTheProductNameAndTheCopyrightSitsAtTheBottom) {
  const struct {
    const char* what;
    std::array<int, 4> heights;
    int bottom;
    std::array<int, 4> y;
  } cases[] = {
      {"all four", {58, 20, 12, 16}, 600, {2, 60, 85, 580}},
      // The link keeps the product name's distance when the company is empty.
      {"no company", {58, 0, 12, 16}, 600, {2, 60, 123, 580}},
      {"no product name", {0, 20, 12, 16}, 600, {2, 2, 27, 580}},
      {"no copyright", {58, 20, 12, 0}, 400, {2, 60, 85, 375}},
  };
  for (const auto& c : cases) {
    // Every line starts at x 10, so only y varies from case to case.
    const std::array<Point, 4> at = LinePositions(c.heights, c.bottom);
    for (size_t i = 0; i < at.size(); ++i) {
      EXPECT_EQ(at[i], (Point{10, c.y[i]})) << c.what << ", line " << i + 1;
    }
  }
}

TEST(BackgroundLayoutTest, EachWindowStyleHasItsBits) {
  constexpr uint32_t kBase = kStyleVisible | kStyleClipSiblings;
  const struct {
    uint8_t style;
    uint32_t bits, ex_bits;
  } cases[] = {
      {1, kBase | kStyleCaption | kStyleSystemMenu | kStyleMinimiseBox | kStyleMaximiseBox, kExStyleWindowEdge},
      {2, kBase | kStyleCaption, kExStyleWindowEdge},
      {3, kBase | kStyleDialogFrame, kExStyleStaticEdge | kExStyleWindowEdge | kExStyleClientEdge | kExStyleModalFrame},
      {4, kBase, 0},
  };
  for (const auto& c : cases) {
    const auto bits = BackgroundStyleBits(c.style);
    ASSERT_TRUE(bits.has_value()) << int{c.style};
    EXPECT_EQ(bits->style, c.bits) << int{c.style};
    EXPECT_EQ(bits->ex_style, c.ex_bits) << int{c.style};
  }
  // Style 0 and any number past 4 have no bits.
  EXPECT_FALSE(BackgroundStyleBits(0).has_value()) << "style 0 has no window";
  EXPECT_FALSE(BackgroundStyleBits(5).has_value());
}

}  // namespace
}  // namespace bw::installer
