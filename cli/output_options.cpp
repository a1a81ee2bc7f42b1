/*
 * Adds the shared -v, -q and --log options to a command, then opens the narration route they ask
 * for. If the route cannot be opened, the reason is reported and the caller gets false.
 */
#include "cli/output_options.h"

#include "cli/command_paths.h"

namespace bw::cli {

void AddOutputOptions(CLI::App& command, OutputArguments& o) {
  CLI::Option* verbose = command.add_flag(
      "-v,--verbose", o.verbose, "show the library's narration on standard error instead of a progress bar");
  // Because -q excludes -v, CLI11 refuses a command line that gives both.
  command.add_flag("-q,--quiet", o.quiet, "print nothing but errors")->excludes(verbose);
  command.add_option("--log", o.log_file, "write the library's narration to this file");
}

bool StartNarration(const OutputArguments& o, NarrationRoute& route) {
  std::string error;
  if (route.Open(o.verbose, o.log_file, error)) return true;
  ReportFailure(error);
  return false;
}

}  // namespace bw::cli
