// One run of the installer: read the arguments, find and check the settings
// and the package in the installer's own file, show what it is, ask, apply
// the package to the target folder with the decoder and say how it went.
#pragma once

#include <string>
#include <vector>

#include "stub/installer_outcome.h"
#include "stub/installer_ui.h"

namespace bw::installer {

// `args`: the arguments after the program's name, in UTF-8.
int RunInstaller(const std::vector<std::string>& args, InstallerUi& ui);

// True when the arguments ask for an unattended run (--yes).
bool WantsUnattended(const std::vector<std::string>& args);

}  // namespace bw::installer
