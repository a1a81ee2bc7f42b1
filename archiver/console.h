// Everything the archiver says goes through one Console: the program's texts
// on standard output, its error messages on standard error, and the lines
// that redraw themselves only where a terminal shows them. Tests and the
// fuzzer give it a file or nothing at all.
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
  // `err` null: error messages go to `out` too. `terminal`: `out` is a
  // terminal, where a '\r' takes the cursor back over a line to redraw it.
  explicit Console(std::FILE* out, std::FILE* err = nullptr, bool terminal = false)
      : out_(out), err_(err != nullptr ? err : out), terminal_(terminal) {}

  // A text of the program. Off a terminal its '\r's are left out: a file or
  // a pipe would keep every redrawn line.
  void Print(const char* format, ...) BW_PRINTF_LIKE(2, 3);
  // An error message: what went wrong, on the error stream.
  void Error(const char* format, ...) BW_PRINTF_LIKE(2, 3);
  // A line that only shows where the work is (scanning, sorting, testing),
  // redrawn in place: written on a terminal only.
  void Progress(const char* format, ...) BW_PRINTF_LIKE(2, 3);
  // The per-stream trace of the v option.
  void Trace(const char* format, ...) BW_PRINTF_LIKE(2, 3);

  bool verbose() const { return verbose_; }
  void set_verbose(bool on) { verbose_ = on; }
  bool terminal() const { return terminal_; }
  void Flush();

 private:
  std::FILE* out_;
  std::FILE* err_;
  bool terminal_;
  bool verbose_ = false;
};

// Paths and names read from an archive are shown with control characters
// replaced, so an archive cannot drive the terminal.
std::string Printable(std::string_view text);

}  // namespace bw::archiver
