#include "cli/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"brambleworth: build and apply binary-delta update packages"};
  app.require_subcommand(1);
  int exit_code = 0;
  bw::cli::RegisterEncoderCommands(app, exit_code);
  bw::cli::RegisterDecoderCommands(app, exit_code);
  bw::cli::RegisterPackageToolCommands(app, exit_code);
  CLI11_PARSE(app, argc, argv);
  return exit_code;
}
