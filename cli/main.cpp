#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "brambleworth_decoder.h"
#include "brambleworth_encoder.h"
#include "builder/workflow/engine_libraries.h"
#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/progress_display.h"
#include "core/platform/arguments.h"
#include "core/platform/process.h"

namespace {

std::string VersionText() {
  ComponentVersions encoder{};
  ComponentVersions decoder{};
  Brambleworth_DLL_Encode_Get_Versions_(&encoder);
  Brambleworth_DLL_Decode_Get_Versions_(&decoder);
  // Slot 3 is the library itself.
  return std::string("brambleworth ") + BW_PROGRAM_VERSION + "\nencoder library Brambleworth_Encoder_x64 " +
         bw::builder::LibraryVersionText(encoder.slot[3]) + "\ndecoder library Brambleworth_Decoder_x64 " +
         bw::builder::LibraryVersionText(decoder.slot[3]);
}

}  // namespace

int main(int argc, char** argv) {
  // Standard output is for results: the libraries' narration goes nowhere
  // unless a command asks for it (-v, --log).
  bw::cli::NarrationRoute::DiscardAll();
  CLI::App app{"brambleworth: build and apply binary-delta update packages"};
  app.require_subcommand(1);
  app.set_version_flag("--version", VersionText, "print the version of the program and of both libraries");
  app.footer(
      "Exit status: 0 success; 1 failure (an error names the path, the next step and the code); 2 bad usage;\n"
      "130 interrupted.");
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("brambleworth: ") + e.what() + "\nRun with --help for more information.\n";
  });
  int exit_code = bw::cli::kExitOk;
  bw::cli::RegisterEncoderCommands(app, exit_code);
  bw::cli::RegisterDecoderCommands(app, exit_code);
  bw::cli::RegisterPackageToolCommands(app, exit_code);
  bw::cli::RegisterProjectCommands(app, exit_code);
  bw::cli::RegisterDeployCommands(app, exit_code);
  bw::cli::RegisterHashCommands(app, exit_code);
  try {
    // CLI11 takes the arguments last first.
    std::vector<std::string> args = bw::platform::Utf8Arguments(argc, argv);
    std::reverse(args.begin(), args.end());
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    // Help and version end in success; every parse error is a usage error.
    const int code = app.exit(e);
    return code == 0 ? bw::cli::kExitOk : bw::cli::kExitUsage;
  }
  return exit_code;
}
