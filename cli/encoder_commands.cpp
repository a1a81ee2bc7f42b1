#include "cli/commands.h"

namespace bw::cli {

void RegisterEncoderCommands(CLI::App& /*app*/, int& /*exit_code*/) {}

}  // namespace bw::cli
