/*
 * Checks Format and FormatTo against what the header promises: wide and UTF-8 texts through every
 * text conversion, numbers read at their argument's width, odd directives kept or dropped, and the
 * count of appended units.
 */
#include "core/text/format.h"

#include <gtest/gtest.h>

#include <string>

namespace bw {
namespace {

TEST(Format, WideTextsThroughEitherConversion) {
  const std::u16string path = u"C:\\d\u00E9j\u00E0\\f";
  // A std::u16string, its c_str pointer and a u16string_view all format as wide text.
  EXPECT_EQ(Format(u"[%s|%ls|%S]", path, path.c_str(), std::u16string_view(u"v")), u"[C:\\d\u00E9j\u00E0\\f|C:\\d\u00E9j\u00E0\\f|v]");
  EXPECT_EQ(Format(u"%s and %hs", "utf-8 \xC3\xA9", std::string("narrow")), u"utf-8 \u00E9 and narrow");
  // Width pads on the side the '-' flag chooses; precision .2 keeps two units.
  EXPECT_EQ(Format(u"[%-6s][%6ls][%.2s]", u"ab", u"ab", u"abcdef"), u"[ab    ][    ab][ab]");
  EXPECT_EQ(Format(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
  // The array decays to a const char16_t pointer, so formatting stops at the first NUL and the
  // unused units are not printed.
  const char16_t record_field[8] = u"name";
  EXPECT_EQ(Format(u"'%s'", record_field), u"'name'");
}

// The length modifiers differ from the argument types on purpose, as with %ld of a uint64_t, since
// the argument's own type decides.
TEST(Format, NumbersAsTheSystemsFormatsUseThem) {
  struct Case {
    std::u16string got, want;
  } cases[] = {
      {Format(u"%d", -42), u"-42"},
      {Format(u"%5d|%-5d|", 42, 42), u"   42|42   |"},
      {Format(u"%9lld", int64_t{1234567890}), u"1234567890"},
      {Format(u"%zu", size_t{7}), u"7"},
      {Format(u"%08X", uint32_t{0xE3069283}), u"E3069283"},
      {Format(u"0x%08X", uint32_t{0x1F}), u"0x0000001F"},
      {Format(u"%X", int32_t{-1}), u"FFFFFFFF"},  // read at the argument's own width
      {Format(u"%d", uint32_t{0xFFFFFFFF}), u"-1"},
      {Format(u"%u", int64_t{-1}), u"18446744073709551615"},
      {Format(u"%hd", 70000), u"4464"},
      {Format(u"%02.02f%%", 7.0 / 3), u"2.33%"},
      {Format(u"%.1f", 99.96f), u"100.0"},
      {Format(u"%*d|%-*d|", 4, 7, 3, 8), u"   7|8  |"},
      {Format(u"%c%c", u'A', 0x20AC), u"A\u20AC"},
      {Format(u"%3c", 'x'), u"  x"},
      {Format(u"%ld,%03ld", uint64_t{1234567} / 1000, uint64_t{1234567} % 1000), u"1234,567"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, OddInputIsKeptOrDropped) {
  EXPECT_EQ(Format(u"100%% done"), u"100% done");
  EXPECT_EQ(Format(u"%d and %s"), u" and ");           // missing arguments format as nothing
  // %d gets the text and %s gets the 5, each of the wrong kind, so only the '|' is left.
  EXPECT_EQ(Format(u"%d|%s", u"text", 5), u"|");       // so do arguments of the wrong kind
  EXPECT_EQ(Format(u"%y %", 1), u"%y %");              // not a conversion: kept as written
  EXPECT_EQ(Format(u"%5"), u"%5");
  EXPECT_EQ(Format(u"%d %d", 1, 2, 3), u"1 2");        // extra arguments are ignored
}

TEST(Format, ReturnsUnitsAppended) {
  std::u16string out = u"ab";
  const FormatArg args[] = {FormatArg(12345)};
  EXPECT_EQ(FormatTo(out, u"-%d-", args), 7u);
  EXPECT_EQ(out, u"ab-12345-");
}

}  // namespace
}  // namespace bw
