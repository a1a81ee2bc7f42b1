// The archiver's command line: a command letter, options, the archive and
// an optional folder.
#pragma once

#include <string>
#include <vector>

namespace bw::archiver {

struct CommandLine {
  char command = 0;  // lower case: e, d, t or l
  int method = 1;
  int table_mb = 4;
  bool verbose = false;
  // --force: e may replace an existing archive, d may extract into a folder
  // that already holds something. A long option, so that no letter option
  // (whose rest is ignored) changes meaning.
  bool force = false;
  std::string archive;
  std::string folder;
};

enum class ParseStatus {
  kOk,
  kUsage,      // no arguments or no archive path
  kBadMethod,  // its type byte would read as a stored or empty stream
  kHelp,       // --help anywhere: the usage text, and success
  kVersion,    // --version anywhere: the version, and success
  kUnknownCommand,  // the first argument is none of e, d, t, l
};

// `args` excludes the program name.
ParseStatus ParseCommandLine(const std::vector<std::string>& args, CommandLine* out);

}  // namespace bw::archiver
