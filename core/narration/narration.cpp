/*
 * Routes every narration text through one process-wide sink pointer guarded by a mutex, where null
 * stands for standard output. SetNarrationSink and InstallNarrationWriter change the pointer under
 * the same lock that Deliver holds while writing, so a switch never lands in the middle of a text.
 * The rest are text helpers the libraries narrate with: time stamps, grouped counts and shortened
 * paths.
 */
#include "core/narration/narration.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "core/platform/clock.h"
#include "core/text/utf16.h"

namespace bw {
namespace {

class StdoutSink final : public NarrationSink {
 public:
  void Write(std::string_view utf8) override {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
  }
};

class CallbackSink final : public NarrationSink {
 public:
  void Set(void (*writer)(const char*, size_t, void*), void* context) {
    writer_ = writer;
    context_ = context;
  }
  // writer_ is never null here, because InstallNarrationWriter installs this sink only after Set
  // has received a non-null writer.
  void Write(std::string_view utf8) override { writer_(utf8.data(), utf8.size(), context_); }

 private:
  void (*writer_)(const char*, size_t, void*) = nullptr;
  void* context_ = nullptr;
};

std::mutex g_sink_mutex;
// Storing null for standard output lets both nullptr and &StandardOutputSink() leave the same
// state.
NarrationSink* g_sink = nullptr;  // null: standard output

void Deliver(std::string_view utf8) {
  // The lock is held across Write, which serialises sinks; a sink that narrated would try to lock
  // this same non-recursive mutex again.
  std::lock_guard<std::mutex> lock(g_sink_mutex);
  (g_sink != nullptr ? *g_sink : StandardOutputSink()).Write(utf8);
}

}  // namespace

NarrationSink& StandardOutputSink() {
  static StdoutSink sink;
  return sink;
}

NarrationSink* SetNarrationSink(NarrationSink* sink) {
  std::lock_guard<std::mutex> lock(g_sink_mutex);
  // The previous sink is reported as the stdout sink's address rather than null; handing it back
  // maps it to null again on the next line.
  NarrationSink* previous = g_sink != nullptr ? g_sink : &StandardOutputSink();
  g_sink = sink == &StandardOutputSink() ? nullptr : sink;
  return previous;
}

void InstallNarrationWriter(void (*writer)(const char* utf8, size_t size, void* context), void* context) {
  // Static, so its address stays valid after return; a second install replaces the first writer
  // and context.
  static CallbackSink callback_sink;
  std::lock_guard<std::mutex> lock(g_sink_mutex);
  // A null writer clears whatever sink is installed, including one set through SetNarrationSink.
  if (writer == nullptr) {
    g_sink = nullptr;
    return;
  }
  // Set runs under the lock, so Deliver never sees a writer paired with another install's context.
  callback_sink.Set(writer, context);
  g_sink = &callback_sink;
}

size_t NarrateText(std::u16string_view text) {
  if (!text.empty()) Deliver(Utf16ToUtf8(text));
  // Empty text is counted but never delivered, so sinks receive no zero-length writes.
  return text.size();
}

size_t NarrateNarrowText(std::string_view text) {
  if (!text.empty()) Deliver(text);
  return text.size();
}

size_t PrintNarrowFormatted(std::string_view format, std::span<const FormatArg> args) {
  std::u16string wide;
  // The 8-bit format goes through the same UTF-16 formatter as Print, and the result is turned
  // back into UTF-8; the count is in UTF-8 bytes.
  FormatTo(wide, Utf8ToUtf16(format), args);
  return NarrateNarrowText(Utf16ToUtf8(wide));
}

std::u16string ClockStamp(const std::tm& local) {
  int hour = local.tm_hour;
  // For example, hour 15 becomes 3 PM, 12 stays 12 PM, and 0 becomes 12 AM.
  const bool pm = hour > 11;
  if (pm) hour -= 12;
  if (hour == 0) hour = 12;
  // tm_mon counts from 0 and tm_year from 1900, so tm_year 121 prints "21".
  return Format(u"%02d.%02d.%02d %02d:%02d:%02d %s", local.tm_mon + 1, local.tm_mday, (local.tm_year + 1900) % 100,
                hour, local.tm_min, local.tm_sec, pm ? u"PM" : u"AM");
}

std::u16string FormatTimeStampedLine(const std::tm& local, const char16_t* message) {
  return Format(u" [%s] %s\n", ClockStamp(local), message != nullptr ? message : u"");
}

int TimeStampedLine(const char16_t* message) {
  std::tm local{};
  if (!platform::LocalTimeNow(&local)) return 1;
  NarrateText(FormatTimeStampedLine(local, message));
  return 0;
}

const char16_t* GroupThousands(uint64_t v) {
  constexpr uint64_t k3 = 1000, k6 = 1000000, k9 = 1000000000, k12 = 1000000000000;
  std::u16string text;
  // Lower groups are padded with %03d, so 1000000007 keeps its zeros as "1,000,000,007".
  if (v < k3)
    text = Format(u"%lld", v);
  else if (v < k6)
    text = Format(u"%ld,%03ld", v / k3, v % k3);
  else if (v < k9)
    text = Format(u"%d,%03d,%03d", v / k6, v % k6 / k3, v % k3);
  else if (v < k12)
    text = Format(u"%d,%03d,%03d,%03d", v / k9, v % k9 / k6, v % k6 / k3, v % k3);
  else
    text = Format(u"%d,%03d,%03d,%03d,%03d", v / k12, v / k9 % k3, v / k6 % k3, v / k3 % k3, v % k3);
  thread_local char16_t buffer[260];
  // The copy leaves room for the terminator; the pointer stays valid until this thread calls
  // again.
  const size_t n = std::min(text.size(), std::size(buffer) - 1);  // at most 27 units are ever needed
  std::copy_n(text.data(), n, buffer);
  buffer[n] = u'\0';
  return buffer;
}

std::u16string ShortenPath(std::u16string_view path) {
  constexpr size_t kKept = 80;
  std::u16string out = u"...";
  // The "..." is prefixed even when nothing is cut, so an empty path gives "...".
  out.append(path.size() <= kKept ? path : path.substr(path.size() - kKept));
  return out;
}

}  // namespace bw
