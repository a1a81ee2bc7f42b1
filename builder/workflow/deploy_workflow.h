// Deployment without its dialogs: what the Deploy command refuses, what the
// deploy dialog starts with and lets the publisher edit, whether the
// post-build dialog shows at all, and the Deploy step that writes the
// installer. The desktop builder's dialogs and `brambleworth deploy` both
// call these, so they write the same installer from the same settings.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "brambleworth_installer.h"
#include "builder/project/profile_store.h"
#include "builder/project/project_variables.h"
#include "builder/workflow/workflow_host.h"

namespace bw::builder {

inline constexpr std::u16string_view kNoArchiveBuiltText =
    u"No Brambleworth Archive has been built yet. Select two folders and build a Brambleworth Archive before "
    u"deploying...";
inline constexpr std::u16string_view kDeployFoldersNotSetText = u"Please set Source and Target Folders first!";
inline constexpr std::u16string_view kInstallerFolderText =
    u"Build Process Error: Thistlecrown Output path could not be created! Please check destination folder!";
inline constexpr std::u16string_view kInstallerFailedText =
    u"Unexpected error occured while building the Cindervale (Gorsefield)";

// Where the post-build dialog's "Do not show this again" is kept.
inline constexpr std::u16string_view kPostBuildSection = u"GUIData";
inline constexpr std::u16string_view kPostBuildKey = u"ShowPostBuildActionsDlg";

// Why the Deploy command stops before its dialog: no archive was built since
// the program started (`last_built_archive` empty), or a folder is not set.
// Empty when the dialog may open.
HostMessage DeployRefusal(std::u16string_view last_built_archive, std::u16string_view source_folder,
                          std::u16string_view target_folder);

// The installer file name the deploy dialog starts with: the archive's file
// name without its extension, plus ".exe".
std::u16string DefaultInstallerFileName(std::u16string_view archive_path);

// The tutorial's installer: the dialog does not let the publisher edit its
// file name or folder.
bool IsTutorialInstaller(std::u16string_view file_name);

// Whether the post-build dialog closes itself at once: the publisher asked
// not to see it again, or the folders are the tutorial's sample folders
// (compared without regard to letter case, a final backslash or none).
bool SkipsPostBuildDialog(const ProfileStore& profile, std::u16string_view source_folder,
                          std::u16string_view target_folder);

enum class DeployStatus : uint8_t {
  kWritten,
  kFolderNotCreated,  // the output folder could not be created
  kPathTooLong,       // the installer or archive path has more than 279 characters
  kWriteFailed,       // WriteInstaller failed; `code` says why
};

struct DeployResult {
  DeployStatus status = DeployStatus::kWritten;
  // 0, the writer's BW_INSTALLER_* code, or kInstallerFolderNotCreated.
  uint32_t code = 0;
  // The installer's full path: the output folder with a final backslash,
  // then the file name.
  std::u16string installer_path;
  // Why the folder could not be created, as the system said it.
  std::string reason;

  bool ok() const { return status == DeployStatus::kWritten; }
};

// The code of a deployment whose output folder could not be created, as a
// build's (4104).
inline constexpr uint32_t kInstallerFolderNotCreated = 4104;

// The Deploy step: creates the output folder, stamps `record` (a fresh copy
// of the main window's record) with the UTC time, sets
// "$DEFAULT_INSTALLER_PATH$" to the folder and "$DEFAULT_INSTALLER_NAME$" to
// the file name, puts the installer and archive paths into the record and
// writes the installer with the stub the builder carries (or `stub`).
DeployResult DeployInstaller(ProjectVariables& variables, InstallerSettingsRecord record,
                             std::u16string_view archive_path, std::u16string_view output_folder,
                             std::u16string_view file_name);
DeployResult DeployInstaller(ProjectVariables& variables, InstallerSettingsRecord record,
                             std::u16string_view archive_path, std::u16string_view output_folder,
                             std::u16string_view file_name, std::span<const uint8_t> stub);

// What the deploy dialog shows after a failed Deploy (with the program
// caption); empty after one that succeeded.
HostMessage DeployMessage(const DeployResult& result);

}  // namespace bw::builder
