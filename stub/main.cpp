// The self-extracting installer's program: the stub the builder puts in front
// of the settings and the update package.
#include "core/platform/arguments.h"
#include "stub/installer_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = bw::platform::Utf8Arguments(argc, argv);
  const auto ui = bw::installer::MakeInstallerUi(bw::installer::WantsUnattended(args));
  return bw::installer::RunInstaller(args, *ui);
}
