// Everything the archiver says goes through one Console: standard output for
// the program, a file or nothing at all for tests and the fuzzer.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#if defined(__GNUC__) || defined(__clang__)
#define BW_PRINTF_LIKE(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#else
#define BW_PRINTF_LIKE(fmt_index, first_arg)
#endif

namespace bw::archiver {

class Console {
 public:
  explicit Console(std::FILE* out) : out_(out) {}

  void Print(const char* format, ...) BW_PRINTF_LIKE(2, 3);
  // The per-stream trace of the v option.
  void Trace(const char* format, ...) BW_PRINTF_LIKE(2, 3);

  bool verbose() const { return verbose_; }
  void set_verbose(bool on) { verbose_ = on; }
  void Flush();

 private:
  std::FILE* out_;
  bool verbose_ = false;
};

// Paths and names read from an archive are shown with control characters
// replaced, so an archive cannot drive the terminal.
std::string Printable(std::string_view text);

}  // namespace bw::archiver
