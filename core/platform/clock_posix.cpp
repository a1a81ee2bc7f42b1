/*
 * Reads the clocks through POSIX calls: CLOCK_MONOTONIC for tick counts, CLOCK_REALTIME for wall
 * time and file times, and localtime_r or gmtime_r to break wall time down.
 */
#include <time.h>

#include "core/platform/clock.h"

namespace bw::platform {

// Derived from the monotonic nanosecond count, so both readings share one source.
uint64_t TickCountMs() { return PreciseTicksNs() / 1000000; }

uint64_t PreciseTicksNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

bool LocalTimeNow(std::tm* local) {
  const time_t now = time(nullptr);
  // time() returns -1 on failure, so that value is refused before any conversion.
  return now != static_cast<time_t>(-1) && localtime_r(&now, local) != nullptr;
}

namespace {

SystemTime Broken(bool local) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  // A failed conversion gives the default SystemTime, 1601-01-01 00:00.
  if ((local ? localtime_r(&ts.tv_sec, &tm) : gmtime_r(&ts.tv_sec, &tm)) == nullptr) return {};
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
          static_cast<int>(ts.tv_nsec / 1000000), tm.tm_wday};
}

}  // namespace

SystemTime LocalTime() { return Broken(true); }
SystemTime UtcTime() { return Broken(false); }

uint64_t FileTimeNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return FileTimeFromUnix(ts.tv_sec, static_cast<uint32_t>(ts.tv_nsec));
}

}  // namespace bw::platform
