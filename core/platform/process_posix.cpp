/*
 * Answers the process queries on POSIX: the executable path from /proc/self/exe, no window to
 * close, and messages printed to standard error.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "core/platform/native_path.h"
#include "core/platform/process.h"
#include "core/text/utf16.h"

namespace bw::platform {

Result<std::u16string> ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    // readlink truncates without a NUL and without an error, so a result that fills the buffer is
    // retried with double the size.
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return Status::FromErrno(errno, "executable path", u"/proc/self/exe");
    // The strict decode refuses a name that is not valid UTF-8 or that contains a backslash.
    if (static_cast<size_t>(n) < buffer.size()) return DecodeNativePath({buffer.data(), static_cast<size_t>(n)});
    buffer.resize(buffer.size() * 2);
  }
}

bool RequestWindowClose(std::u16string_view /*title*/) { return false; }

void ShowMessage(std::u16string_view text, std::u16string_view caption) {
  const std::string line = Utf16ToUtf8(caption) + ": " + Utf16ToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  // Leaves out argv[0], the program's own name.
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

}  // namespace bw::platform
