#include "archiver/console.h"

#include <cstdarg>

namespace bw::archiver {

void Console::Print(const char* format, ...) {
  if (out_ == nullptr) return;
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
}

std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return out;
}

}  // namespace bw::archiver
