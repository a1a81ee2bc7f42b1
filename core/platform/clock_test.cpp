/*
 * Checks the file-time conversions against fixed dates in both directions and the Unix round trip
 * with negative seconds. It also checks that live clock readings are plausible and never move
 * backwards.
 */
#include "core/platform/clock.h"

#include <gtest/gtest.h>

namespace bw::platform {
namespace {

TEST(Clock, FileTimesAndCalendar) {
  struct Case {
    uint64_t file_time;
    CalendarTime utc;
  } cases[] = {
      {0, {1601, 1, 1, 0, 0, 0, 0}},
      {116444736000000000, {1970, 1, 1, 0, 0, 0, 0}},
      {132848320350000000, {2021, 12, 24, 15, 7, 15, 0}},
      {125911584000000000, {2000, 1, 1, 0, 0, 0, 0}},
      {125962992001230000, {2000, 2, 29, 12, 0, 0, 123}},  // leap day
  };
  for (const auto& c : cases) {
    const CalendarTime got = FileTimeToCalendar(c.file_time);
    EXPECT_EQ(got.year, c.utc.year) << c.file_time;
    EXPECT_EQ(got.month, c.utc.month) << c.file_time;
    EXPECT_EQ(got.day, c.utc.day) << c.file_time;
    EXPECT_EQ(got.hour, c.utc.hour) << c.file_time;
    EXPECT_EQ(got.minute, c.utc.minute) << c.file_time;
    EXPECT_EQ(got.second, c.utc.second) << c.file_time;
    EXPECT_EQ(got.millisecond, c.utc.millisecond) << c.file_time;
    // Each case must also convert back to exactly the same file time, so every millisecond case
    // carries no sub-millisecond ticks.
    EXPECT_EQ(CalendarToFileTime(c.utc), c.file_time);
  }
}

TEST(Clock, UnixConversionIsExact) {
  int64_t seconds = 0;
  uint32_t nanoseconds = 0;
  // -86401 s is 1969-12-30 23:59:59, and 999999900 ns is a whole number of 100 ns ticks, so both
  // come back unchanged.
  FileTimeToUnix(FileTimeFromUnix(-86401, 999999900), &seconds, &nanoseconds);  // before 1970
  EXPECT_EQ(seconds, -86401);
  EXPECT_EQ(nanoseconds, 999999900u);
  EXPECT_EQ(FileTimeFromUnix(0, 199), 116444736000000001u);  // below 100 ns is dropped
}

TEST(Clock, ReadingsMoveForward) {
  const uint64_t t0 = TickCountMs();
  const uint64_t n0 = PreciseTicksNs();
  EXPECT_GE(PreciseTicksNs(), n0);
  EXPECT_GE(TickCountMs(), t0);
  // Only a lower bound: the wall clock just has to be past that file time.
  EXPECT_GT(FileTimeNow(), 133000000000000000u);  // after 2022
  const SystemTime local = LocalTime();
  const SystemTime utc = UtcTime();
  EXPECT_GE(utc.year, 2022);
  EXPECT_GE(local.month, 1);
  EXPECT_LE(local.weekday, 6);
}

}  // namespace
}  // namespace bw::platform
