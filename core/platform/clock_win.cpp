/*
 * Reads the clocks through Win32 calls: GetTickCount64 for milliseconds, the performance counter
 * for nanoseconds, GetLocalTime and GetSystemTime for broken-down time, and the precise system
 * time for file times.
 */
#include "core/platform/clock.h"
#include "core/platform/win_util.h"

namespace bw::platform {

uint64_t TickCountMs() { return ::GetTickCount64(); }

uint64_t PreciseTicksNs() {
  // The counter frequency is read once, on the first call, and reused after that.
  static const uint64_t frequency = [] {
    LARGE_INTEGER f;
    ::QueryPerformanceFrequency(&f);
    return static_cast<uint64_t>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  ::QueryPerformanceCounter(&now);
  const auto ticks = static_cast<uint64_t>(now.QuadPart);
  // Split so that the multiplication cannot overflow after long uptimes.
  return ticks / frequency * 1000000000u + ticks % frequency * 1000000000u / frequency;
}

bool LocalTimeNow(std::tm* local) {
  const time_t now = time(nullptr);
  return now != static_cast<time_t>(-1) && localtime_s(local, &now) == 0;
}

namespace {

SystemTime FromSystemTime(const SYSTEMTIME& st) {
  // wDayOfWeek also counts from 0 = Sunday, matching the weekday field.
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek};
}

}  // namespace

SystemTime LocalTime() {
  SYSTEMTIME st;
  ::GetLocalTime(&st);
  return FromSystemTime(st);
}

SystemTime UtcTime() {
  SYSTEMTIME st;
  ::GetSystemTime(&st);
  return FromSystemTime(st);
}

uint64_t FileTimeNow() {
  FILETIME now;
  ::GetSystemTimePreciseAsFileTime(&now);
  return win::FromFileTime(now);
}

}  // namespace bw::platform
