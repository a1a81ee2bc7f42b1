// Time as the system uses it: millisecond tick counts for durations and
// derived values, local time for time stamps, and file times (100 ns ticks
// since 1601-01-01 UTC, the form the lists store).
#pragma once

#include <cstdint>
#include <ctime>

namespace bw::platform {

// Milliseconds since an arbitrary fixed point (system start); never goes back.
uint64_t TickCountMs();
// Nanoseconds since an arbitrary fixed point, for precise durations.
uint64_t PreciseTicksNs();

// The current local time; false when the clock cannot be converted.
bool LocalTimeNow(std::tm* local);

// A wall-clock reading broken down.
struct SystemTime {
  int year = 1601;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int weekday = 0;  // 0 = Sunday
};
SystemTime LocalTime();
SystemTime UtcTime();

// The current time as a file time.
uint64_t FileTimeNow();

inline constexpr int64_t kFileTimeTicksPerSecond = 10000000;
// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr int64_t kFileTimeUnixEpochSeconds = 11644473600;

uint64_t FileTimeFromUnix(int64_t seconds, uint32_t nanoseconds);
// The Unix seconds and nanoseconds of a file time (seconds may be negative).
void FileTimeToUnix(uint64_t file_time, int64_t* seconds, uint32_t* nanoseconds);

// A file time as a UTC calendar date and time.
struct CalendarTime {
  int year = 1601;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};
CalendarTime FileTimeToCalendar(uint64_t file_time);
// The file time of a UTC calendar time; REQUIRES: a valid date from 1601 on.
uint64_t CalendarToFileTime(const CalendarTime& utc);

}  // namespace bw::platform
