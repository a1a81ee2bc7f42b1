// One run of the installer: read the arguments, find and check the settings
// and the package in the installer's own file, show what it is, ask, apply
// the package to the target folder with the decoder and say how it went.
#pragma once

#include <string>
#include <vector>

#include "stub/installer_ui.h"

namespace bw::installer {

// Exit statuses.
inline constexpr int kExitUpdated = 0;       // the folder now holds the new version (also --help, --info)
inline constexpr int kExitFailed = 1;        // the decoder refused or failed; its reason is printed
inline constexpr int kExitUsage = 2;         // bad arguments, or no such target folder
inline constexpr int kExitDamaged = 3;       // the installer file is damaged; nothing was touched
inline constexpr int kExitDeclined = 4;      // the user answered no; nothing was touched

// `args`: the arguments after the program's name, in UTF-8.
int RunInstaller(const std::vector<std::string>& args, InstallerUi& ui);

// True when the arguments ask for an unattended run (--yes).
bool WantsUnattended(const std::vector<std::string>& args);

}  // namespace bw::installer
