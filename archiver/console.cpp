/*
 * Sends every message to the streams held by Console, choosing by kind and mode. Print formats
 * into a string first, so it can drop '\r' when output is not a terminal. Error flushes `out_`
 * first, so earlier text appears before the error. Progress writes only on a terminal and Trace
 * only when verbose is set. Printable masks control characters in text taken from an archive.
 */
#include "archiver/console.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

namespace bw::archiver {
namespace {

std::string Formatted(const char* format, va_list args) {
  va_list copy;
  // vsnprintf uses up a va_list, so the length is measured on a copy and `args` is kept for the
  // real write.
  va_copy(copy, args);
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A format error or an empty result both give an empty string.
  if (size <= 0) return {};
  // One extra byte for the terminator, which the returned string leaves out.
  std::vector<char> buffer(static_cast<size_t>(size) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  return std::string(buffer.data(), static_cast<size_t>(size));
}

}  // namespace

void Console::Print(const char* format, ...) {
  if (out_ == nullptr) return;
  va_list args;
  va_start(args, format);
  std::string text = Formatted(format, args);
  va_end(args);
  if (!terminal_) text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  std::fwrite(text.data(), 1, text.size(), out_);
}

void Console::Error(const char* format, ...) {
  if (err_ == nullptr) return;
  // What was said before the error shows before it, also on one terminal.
  if (out_ != nullptr && out_ != err_) std::fflush(out_);
  va_list args;
  va_start(args, format);
  std::vfprintf(err_, format, args);
  va_end(args);
  std::fflush(err_);
}

void Console::Progress(const char* format, ...) {
  if (out_ == nullptr || !terminal_) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(out_, format, args);
  va_end(args);
}

void Console::Trace(const char* format, ...) {
  if (out_ == nullptr || !verbose_) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(out_, format, args);
  va_end(args);
}

void Console::Flush() {
  if (out_ != nullptr) std::fflush(out_);
  // The constructor may make `err_` the same stream as `out_`; this avoids flushing it twice.
  if (err_ != nullptr && err_ != out_) std::fflush(err_);
}

std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    // Only bytes below 0x20 and 0x7F are replaced; bytes of 0x80 and above stay, so UTF-8 names
    // survive.
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return out;
}

}  // namespace bw::archiver
