// The program: banner, the four commands (e compress, d decompress, t test,
// l list), timing and the closing line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace bw::archiver {

// Where a run prints: its texts on `out`, its error messages on `err`; the
// lines that redraw themselves only when `terminal` (out is a terminal).
struct ArchiverStreams {
  std::FILE* out = nullptr;
  std::FILE* err = nullptr;
  bool terminal = false;
};

// Exit statuses: 0 done; 1 done with errors, the usage text after a bad
// command line, or not enough memory; 130 interrupted.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitInterrupted = 130;

// Runs one command line (without the program name) and returns the exit
// status. --help prints the usage text and succeeds.
int RunArchiver(const std::vector<std::string>& args, const ArchiverStreams& streams);

}  // namespace bw::archiver
