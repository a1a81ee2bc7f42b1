/*
 * Converts between file times (100 ns ticks since 1601-01-01 UTC), Unix seconds and UTC calendar
 * dates. Dates go through day numbers counted from 0000-03-01, so each leap day falls at the end
 * of its year. DaysFromCivil turns a date into a day number, FileTimeToCalendar turns one back
 * into a date, and k1601 shifts both to the file-time epoch.
 */
#include "core/platform/clock.h"

namespace bw::platform {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
// Days from 0000-03-01 (proleptic Gregorian) to the given date.
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months 11 and 12 of the year before, so February 29 is the last
  // day and no leap test is needed.
  y -= m <= 2;
  // Eras are 400-year cycles of 146097 days; subtracting 399 first makes the division round down
  // for negative years.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // doy counts from March 1: for March 1 (m-3 = 0) it is 0, and for January 1 (m+9 = 10) it is
  // (1530+2)/5 = 306.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe);
}
// The day number of the file-time epoch; subtracting it gives days since 1601-01-01.
constexpr int64_t k1601 = DaysFromCivil(1601, 1, 1);

}  // namespace

uint64_t FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
  const int64_t since_1601 = seconds + kFileTimeUnixEpochSeconds;
  // A time before 1601 has no file time and becomes 0.
  if (since_1601 < 0) return 0;
  // A remainder below 100 ns is dropped: 199 ns adds one tick.
  return static_cast<uint64_t>(since_1601) * kFileTimeTicksPerSecond + nanoseconds / 100;
}

void FileTimeToUnix(uint64_t file_time, int64_t* seconds, uint32_t* nanoseconds) {
  *seconds = static_cast<int64_t>(file_time / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds;
  *nanoseconds = static_cast<uint32_t>(file_time % kFileTimeTicksPerSecond) * 100;
}

CalendarTime FileTimeToCalendar(uint64_t file_time) {
  const auto total_seconds = static_cast<int64_t>(file_time / kFileTimeTicksPerSecond);
  // Adding k1601 makes days count from 0000-03-01, the same origin DaysFromCivil uses.
  const int64_t days = total_seconds / kSecondsPerDay + k1601;
  const int64_t rest = total_seconds % kSecondsPerDay;
  // Civil date from days since 0000-03-01 (H. Hinnant's algorithm).
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  CalendarTime out;
  out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Months 1 and 2 belong to the next civil year, hence the added one.
  out.year = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (out.month <= 2));
  out.hour = static_cast<int>(rest / 3600);
  out.minute = static_cast<int>(rest / 60 % 60);
  out.second = static_cast<int>(rest % 60);
  // The leftover ticks divided by 10000 give milliseconds: 1230000 ticks is 123 ms.
  out.millisecond = static_cast<int>(file_time % kFileTimeTicksPerSecond / 10000);
  return out;
}

uint64_t CalendarToFileTime(const CalendarTime& utc) {
  const int64_t days =
      DaysFromCivil(utc.year, static_cast<unsigned>(utc.month), static_cast<unsigned>(utc.day)) - k1601;
  const int64_t seconds = days * kSecondsPerDay + utc.hour * 3600 + utc.minute * 60 + utc.second;
  // Milliseconds become 10000 ticks each, so a time with no finer part comes back exactly.
  return static_cast<uint64_t>(seconds) * kFileTimeTicksPerSecond + static_cast<uint64_t>(utc.millisecond) * 10000;
}

}  // namespace bw::platform
