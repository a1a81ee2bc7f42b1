/*
 * Tests strict round trips across planes, each kind of rejected input, one U+FFFD per bad piece in
 * lenient mode, the fixed-array helpers at and past their capacity, and the ASCII helpers.
 */
#include "core/text/utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace bw {
namespace {

TEST(Utf16, StrictConversionRoundTripsEveryPlane) {
  const std::string utf8 = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
  const std::optional<std::u16string> wide = DecodeUtf8(utf8);
  ASSERT_TRUE(wide);
  // The non-BMP character becomes the surrogate pair 0xD83D, 0xDE00.
  EXPECT_EQ(*wide, (std::u16string{u'a', 0xE9, 0x20AC, 0xD83D, 0xDE00, u'z'}));
  EXPECT_EQ(EncodeUtf8(*wide), utf8);
}

TEST(Utf16, StrictDecodeRefusesWhatIsNotUtf8) {
  // Each input breaks a different rule: stray continuation, truncation, overlong two and three
  // bytes, encoded surrogate, value above U+10FFFF, invalid lead byte, and a non-continuation byte
  // mid-sequence.
  for (const char* bad : {"\x80", "a\xC3", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF",
                          "\xE2\x82z"}) {
    EXPECT_FALSE(DecodeUtf8(bad)) << testing::PrintToString(std::string(bad));
  }
}

TEST(Utf16, StrictEncodeRefusesUnpairedSurrogates) {
  EXPECT_FALSE(EncodeUtf8(std::u16string{u'a', 0xD800}));
  EXPECT_FALSE(EncodeUtf8(std::u16string{0xDC00, u'a'}));
  // The first high surrogate is unpaired, even though the second one pairs correctly.
  EXPECT_FALSE(EncodeUtf8(std::u16string{0xD800, 0xD800, 0xDC00}));
}

TEST(Utf16, LenientConversionReplacesEachBadPiece) {
  // Each bad byte becomes one U+FFFD, and the following "z" still decodes.
  EXPECT_EQ(Utf8ToUtf16("a\xC3z\x80"), (std::u16string{u'a', 0xFFFD, u'z', 0xFFFD}));
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xDC00}), "a\xEF\xBF\xBD");
}

TEST(Utf16, FixedUnitArrays) {
  char16_t units[5];
  EXPECT_TRUE(ToUnits(u"abcd", units));
  EXPECT_EQ(FromUnits(units), u"abcd");
  // The failed write still stores the first four units and the terminator.
  EXPECT_FALSE(ToUnits(u"abcdef", units));  // keeps room for the terminator
  EXPECT_EQ(FromUnits(units), u"abcd");
  EXPECT_TRUE(ToUnits(u"x", units));
  EXPECT_EQ(units[1], u'\0');
  EXPECT_EQ(units[4], u'\0');
  const char16_t unterminated[3] = {u'a', u'b', u'c'};
  // With no zero unit, the read stops at the array's size.
  EXPECT_EQ(FromUnits(unterminated), u"abc");
}

TEST(Utf16, AsciiHelpers) {
  EXPECT_EQ(U16("Checked OK!"), u"Checked OK!");
  EXPECT_EQ(ToLowerAscii(u"ReadMe.TXT \u00C9"), u"readme.txt \u00C9");
}

}  // namespace
}  // namespace bw
