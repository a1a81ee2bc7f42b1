// Console narration: the English text both libraries print for every step,
// count and error. It is for people only (programs learn progress through the
// progress callback), so it goes through one replaceable sink that defaults to
// standard output; a host such as the command-line tool, the builder or a test
// installs its own sink instead of parsing or suppressing the text.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "core/text/format.h"

namespace bw {

// Receives narration as UTF-8. Calls are serialised: narration from several
// threads (the two folder-scanning threads print concurrently) reaches the
// sink one text at a time. A sink must not print narration itself.
class NarrationSink {
 public:
  virtual ~NarrationSink() = default;
  virtual void Write(std::string_view utf8) = 0;
};

// Writes to the process's standard output and flushes, so that texts starting
// with "\r" overwrite the console line as they arrive.
NarrationSink& StandardOutputSink();

// Makes `sink` the process-wide destination of narration and returns the
// previous one; nullptr restores standard output. The sink must outlive its
// installation. Safe while other threads print. This is the core's only
// global state; each library linking the core has its own copy.
NarrationSink* SetNarrationSink(NarrationSink* sink);

// Installs a sink for the lifetime of the object, then puts the previous back.
class ScopedNarrationSink {
 public:
  explicit ScopedNarrationSink(NarrationSink& sink) : previous_(SetNarrationSink(&sink)) {}
  ~ScopedNarrationSink() { SetNarrationSink(previous_); }
  ScopedNarrationSink(const ScopedNarrationSink&) = delete;
  ScopedNarrationSink& operator=(const ScopedNarrationSink&) = delete;

 private:
  NarrationSink* previous_;
};

// Installs a C callback as the sink (what a library's narration export
// offers its host); a null writer restores standard output. The callback
// sink is a single process-wide slot, like the sink itself.
void InstallNarrationWriter(void (*writer)(const char* utf8, size_t size, void* context), void* context);

// Sends already formatted text to the sink; returns its length in UTF-16 units.
size_t NarrateText(std::u16string_view text);
// Sends already formatted 8-bit text; returns its length in bytes.
size_t NarrateNarrowText(std::string_view text);

// Formats a wide printf-style format (see core/text/format.h) and prints it.
// Returns the number of UTF-16 units written.
template <typename... Args>
size_t Print(std::u16string_view format, const Args&... args) {
  return NarrateText(Format(format, args...));
}
template <typename... Args>
size_t PrintWide(std::u16string_view format, const Args&... args) {
  return NarrateText(Format(format, args...));
}

// The same for an 8-bit format, as the delta engine prints its texts; the text
// is taken as UTF-8. Returns the number of bytes written.
size_t PrintNarrowFormatted(std::string_view format, std::span<const FormatArg> args);

template <typename... Args>
size_t PrintNarrow(std::string_view format, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return PrintNarrowFormatted(format, {});
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return PrintNarrowFormatted(format, list);
  }
}

// "MM.DD.YY hh:mm:ss AM" for a local time: the two-digit year, the hour in
// 12-hour form (0 shown as 12) and "AM" or "PM" (hours 12 to 23). Used by the
// time-stamped line and the decoder's event log.
std::u16string ClockStamp(const std::tm& local);

// " [" + ClockStamp(local) + "] " + message + "\n"; a null message is empty.
std::u16string FormatTimeStampedLine(const std::tm& local, const char16_t* message);

// Prints FormatTimeStampedLine for the current local time. Returns 0, or 1
// without printing when the clock cannot be converted to local time.
int TimeStampedLine(const char16_t* message);

// A count with commas between groups of three digits below 10^12; from 10^12
// on, everything above the lowest four groups stays one ungrouped number
// (1234567890123456789 gives "1234567,890,123,456,789"). The text lives in a
// buffer of 260 units that the calling thread's next call overwrites; it is
// per thread, so the two scanning threads cannot overwrite each other's text.
const char16_t* GroupThousands(uint64_t value);

// "..." followed by the last 80 units of `path`, or by the whole path when it
// has at most 80 units.
std::u16string ShortenPath(std::u16string_view path);

}  // namespace bw
