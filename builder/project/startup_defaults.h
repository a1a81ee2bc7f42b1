// The start-up defaults: values of the variable tables that depend on the
// machine (where projects, archives and installers go by default, and the
// default log, backup and installer names). A host computes them once when it
// starts and writes them into both tables, so that "reset to default" and a
// new project return to them.
#pragma once

#include <string>
#include <string_view>

#include "builder/project/project_variables.h"

namespace bw::builder {

inline constexpr std::u16string_view kProjectsFolderName = u"Brambleworth Projects";
inline constexpr std::u16string_view kArchivesFolderName = u"Brambleworth Archives";
inline constexpr std::u16string_view kInstallersFolderName = u"Brambleworth Installers";
inline constexpr std::u16string_view kDefaultLogFileName = u"Brambleworth %DATE%.log";
inline constexpr std::u16string_view kDefaultBackupFolder = u"Brambleworth Backup %DATE%\\";
inline constexpr std::u16string_view kDefaultInstallerFileName = u"brambleWorth.exe";

// The three default folders, each ending in one backslash. They are not
// created here: the first write into one creates it.
struct StartUpFolders {
  std::u16string projects;
  std::u16string archives;
  std::u16string installers;
};

// `documents` + `name` + "\" when that folder is usable, else `program_folder`
// + `name` + "\". Usable: the folder exists and a scratch file can be created
// and deleted in it, or it does not exist yet and the same holds for
// `documents` itself. An empty `documents` (none could be found) is never
// usable.
std::u16string ProjectFolderNamed(std::u16string_view name, std::u16string_view documents,
                                  std::u16string_view program_folder);

StartUpFolders FindStartUpFolders(std::u16string_view documents, std::u16string_view program_folder);
// The same for this machine: the user's documents folder, else the folder of
// the running program.
StartUpFolders FindStartUpFolders();

// Writes the start-up defaults into both tables and lists
// "$COMPANY_DESCRIPTION$" in the current one.
void ApplyStartUpDefaults(ProjectVariables& variables, const StartUpFolders& folders);

}  // namespace bw::builder
