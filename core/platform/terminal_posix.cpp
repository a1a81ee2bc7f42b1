/*
 * Answers the terminal and redirection questions on POSIX from the standard file descriptors:
 * isatty for a terminal, fstat's file type for redirection.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "core/platform/terminal.h"

namespace bw::platform {

bool IsTerminal(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput: return ::isatty(STDIN_FILENO) == 1;
    case StandardStream::kOutput: return ::isatty(STDOUT_FILENO) == 1;
    case StandardStream::kError: return ::isatty(STDERR_FILENO) == 1;
  }
  // Reached only for a value outside the enum.
  return false;
}

bool IsRedirected(StandardStream stream) {
  const int fd = stream == StandardStream::kInput    ? STDIN_FILENO
                 : stream == StandardStream::kOutput ? STDOUT_FILENO
                                                     : STDERR_FILENO;
  struct stat st {};
  // A terminal or a character device is not counted as redirected. A closed descriptor fails fstat
  // and gives false.
  return ::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

}  // namespace bw::platform
