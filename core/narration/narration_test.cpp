/*
 * Tests narration end to end through capturing sinks. They check that text reaches the installed
 * sink as UTF-8 and that the counts returned are in the caller's units. They check that a scoped
 * sink or a callback stops receiving text once removed, and that concurrent prints arrive whole.
 * They also check the twelve-hour clock stamp, the thousands grouping and its per-thread buffer,
 * and path shortening.
 */
#include "core/narration/narration.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace bw {
namespace {

// Counting writes shows that empty prints and prints made after removal never reach this sink.
class CapturingSink final : public NarrationSink {
 public:
  void Write(std::string_view utf8) override {
    text += utf8;
    ++writes;
  }
  std::string text;
  int writes = 0;
};

// Applies tm's offsets (year from 1900, month from 0) and leaves the other fields zero.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(Narration, PrintsThroughTheInstalledSinkAsUtf8) {
  CapturingSink sink;
  {
    ScopedNarrationSink scoped(sink);
    // 19 units of prefix and 12 of path give 31 UTF-16 units, while é and ô take two bytes each in
    // the UTF-8 the sink receives.
    EXPECT_EQ(Print(u"\n Decoding ARCHIVE %s", u"C:\\d\u00E9p\u00F4t.pkg"), 31u);
    // One space, "   12" padded to 5, then 11 units of " item found" make 17.
    EXPECT_EQ(PrintWide(u" %5lld item found", int64_t{12}), 17u);
    // The narrow form counts bytes: 24 of prefix, "50.00" and "%" make 30.
    EXPECT_EQ(PrintNarrow("\r Loading dictionary... %02.02f%%", 50.0), 30u);
    EXPECT_EQ(Print(u""), 0u);  // nothing reaches the sink
  }
  EXPECT_EQ(sink.text,
            "\n Decoding ARCHIVE C:\\d\xC3\xA9p\xC3\xB4t.pkg    12 item found\r Loading dictionary... 50.00%");
  // Four prints but three writes, because the empty one is skipped.
  EXPECT_EQ(sink.writes, 3);
  Print(u"\n");  // back on standard output
  EXPECT_EQ(sink.writes, 3);
}

TEST(Narration, CallbackWriterReceivesTextUntilRemoved) {
  std::string received;
  auto writer = [](const char* utf8, size_t size, void* context) {
    static_cast<std::string*>(context)->append(utf8, size);
  };
  InstallNarrationWriter(writer, &received);
  Print(u"\n Files : %zu", size_t{3});
  InstallNarrationWriter(nullptr, nullptr);
  Print(u"\n");  // standard output again
  EXPECT_EQ(received, "\n Files : 3");
}

TEST(Narration, ConcurrentPrintsArriveWhole) {
  CapturingSink sink;
  ScopedNarrationSink scoped(sink);
  auto worker = [](char16_t c) {
    const std::u16string line(40, c);
    // Each call delivers one 41-byte line of a single letter.
    for (int i = 0; i < 500; ++i) Print(u"%s\n", line);
  };
  std::thread a(worker, u'a'), b(worker, u'b');
  a.join();
  b.join();
  ASSERT_EQ(sink.text.size(), 2u * 500 * 41);
  // Every 41-byte chunk being one letter plus newline holds only if texts from the two threads
  // never interleave.
  for (size_t at = 0; at < sink.text.size(); at += 41)
    EXPECT_EQ(sink.text.substr(at, 41), std::string(40, sink.text[at]) + "\n") << at;
}

TEST(Narration, ClockStampIsTwelveHour) {
  EXPECT_EQ(FormatTimeStampedLine(At(2021, 12, 24, 15, 7, 15), u"Build Started!"),
            u" [12.24.21 03:07:15 PM] Build Started!\n");
  EXPECT_EQ(ClockStamp(At(2026, 1, 2, 0, 5, 9)), u"01.02.26 12:05:09 AM");
  EXPECT_EQ(ClockStamp(At(2026, 1, 2, 13, 0, 0)), u"01.02.26 01:00:00 PM");
  EXPECT_EQ(ClockStamp(At(2026, 1, 2, 12, 0, 0)), u"01.02.26 12:00:00 PM");
  // The year 2000 shows as "00".
  EXPECT_EQ(ClockStamp(At(2000, 12, 31, 11, 59, 59)), u"12.31.00 11:59:59 AM");
  // A null message leaves only the space before the newline.
  EXPECT_EQ(FormatTimeStampedLine(At(2026, 1, 2, 0, 0, 0), nullptr), u" [01.02.26 12:00:00 AM] \n");
}

TEST(Narration, TimeStampedLineUsesTheLocalClock) {
  CapturingSink sink;
  ScopedNarrationSink scoped(sink);
  ASSERT_EQ(TimeStampedLine(u"Decoding Started!"), 0);
  // " [MM.DD.YY hh:mm:ss AM] Decoding Started!\n"
  ASSERT_EQ(sink.text.size(), 24u + 18u);
  EXPECT_EQ(sink.text.substr(0, 2), " [");
  EXPECT_TRUE(sink.text.substr(20, 4) == "AM] " || sink.text.substr(20, 4) == "PM] ") << sink.text;
  EXPECT_EQ(sink.text.substr(24), "Decoding Started!\n");
}

TEST(Narration, GroupThousandsTable) {
  struct Case {
    uint64_t value;
    std::u16string_view text;
  } cases[] = {
      {0, u"0"},
      {999, u"999"},
      {1000, u"1,000"},
      {999999, u"999,999"},
      {1000000, u"1,000,000"},
      {1234567, u"1,234,567"},
      {1000000007, u"1,000,000,007"},
      {999999999999, u"999,999,999,999"},
      {1234567890123, u"1,234,567,890,123"},
      {1234567890123456789, u"1234567,890,123,456,789"},  // the top group is not split again
      {UINT64_MAX, u"18446744,073,709,551,615"},
  };
  for (const auto& c : cases) EXPECT_EQ(GroupThousands(c.value), c.text) << c.value;
}

TEST(Narration, GroupThousandsBufferIsPerThread) {
  const char16_t* mine = GroupThousands(1000);
  // The other thread writes its own buffer, so the text behind mine is unchanged.
  std::thread([] { GroupThousands(2000000); }).join();
  EXPECT_EQ(std::u16string_view(mine), u"1,000");
}

TEST(Narration, ShortenPathKeepsTheLast80Units) {
  const std::u16string exact(80, u'x');
  EXPECT_EQ(ShortenPath(exact), u"..." + exact);
  std::u16string long_path(220, u'a');
  long_path += std::u16string(80, u'z');
  // Of 300 units, only the final 80 z's remain after the "...".
  EXPECT_EQ(ShortenPath(long_path), u"..." + std::u16string(80, u'z'));
  EXPECT_EQ(ShortenPath(u""), u"...");
}

}  // namespace
}  // namespace bw
