// The subcommands of the brambleworth tool, registered by the side they drive.
#pragma once

#include <CLI/CLI.hpp>

namespace bw::cli {

// Each registration adds its subcommands to `app`; a subcommand that runs
// stores its process exit status in `exit_code`.
void RegisterEncoderCommands(CLI::App& app, int& exit_code);  // build, analyze
void RegisterDecoderCommands(CLI::App& app, int& exit_code);      // apply
void RegisterPackageToolCommands(CLI::App& app, int& exit_code);  // info, keygen, sign, verify
void RegisterProjectCommands(CLI::App& app, int& exit_code);      // project new, get, set, show
void RegisterDeployCommands(CLI::App& app, int& exit_code);       // deploy
void RegisterHashCommands(CLI::App& app, int& exit_code);         // hash

}  // namespace bw::cli
