#include "cli/commands.h"

namespace bw::cli {

void RegisterDecoderCommands(CLI::App& /*app*/, int& /*exit_code*/) {}

}  // namespace bw::cli
