// The options every working command shares for what it prints: -v shows the
// libraries' narration on standard error, --log PATH writes it to a file, -q
// leaves only errors. Standard output carries results and nothing else.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "cli/progress_display.h"

namespace bw::cli {

struct OutputArguments {
  bool verbose = false;
  bool quiet = false;
  std::string log_file;

  // A progress bar is drawn only on a terminal, and only when neither the
  // narration nor silence was asked for.
  bool ProgressBar() const { return !verbose && !quiet && StandardErrorIsTerminal(); }
};

void AddOutputOptions(CLI::App& command, OutputArguments& o);

// Routes the narration as `o` asks. False after reporting why it could not.
bool StartNarration(const OutputArguments& o, NarrationRoute& route);

}  // namespace bw::cli
