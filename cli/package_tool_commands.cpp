#include "cli/commands.h"

namespace bw::cli {

void RegisterPackageToolCommands(CLI::App& /*app*/, int& /*exit_code*/) {}

}  // namespace bw::cli
