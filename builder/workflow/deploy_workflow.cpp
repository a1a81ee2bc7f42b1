/*
 * Turns the builder's deploy rules into plain functions: checks and defaults that run before the
 * deploy dialog, and the Deploy step that runs after it. Both DeployInstaller overloads call one
 * internal Deploy, and differ only in whether a stub span is passed on to WriteInstaller. Deploy
 * works in a fixed order: create the folder, stamp the record, write the two project variables,
 * set the record's paths, then write the installer. A folder failure returns before any variable
 * is touched. DeployMessage maps the resulting status back to dialog text.
 */
#include "builder/workflow/deploy_workflow.h"

#include <optional>

#include "builder/project/project_paths.h"
#include "builder/project/variable_names.h"
#include "builder/workflow/installer/installer_settings.h"
#include "builder/workflow/installer/installer_writer.h"
#include "core/platform/clock.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::builder {
namespace {

constexpr std::u16string_view kTutorialInstallerSuffix = u"tutorial_brambleworth.exe";
// The tutorial's sample folders, in lower case with their final backslash.
constexpr std::u16string_view kTutorialSourceSuffix = u"sample data\\application v7.0 (x64)\\";
constexpr std::u16string_view kTutorialTargetSuffix = u"sample data\\application v8.0 (x64)\\";

// The folder is given a final backslash before it is lowered, so "...\(x64)" and "...\(x64)\" both
// match, under any parent folder.
bool EndsWithFolder(std::u16string_view folder, std::u16string_view lower_suffix) {
  return ToLowerAscii(AsFolderRoot(folder)).ends_with(lower_suffix);
}

DeployResult Deploy(ProjectVariables& variables, InstallerSettingsRecord& record, std::u16string_view archive_path,
                    std::u16string_view output_folder, std::u16string_view file_name,
                    std::optional<std::span<const uint8_t>> stub) {
  DeployResult result;
  const std::u16string folder = AsFolderRoot(output_folder);
  result.installer_path = folder + std::u16string(file_name);
  if (!CreateFolderPath(folder)) {
    result.status = DeployStatus::kFolderNotCreated;
    result.code = kInstallerFolderNotCreated;
    // Asked once more for the system's reason, which the builder's rule
    // (failures on the way are ignored) does not keep.
    const platform::Status made = platform::CreateDirectories(folder);
    // If the second attempt raises no error, the system gave no reason, so the path is taken to
    // exist as something other than a folder.
    result.reason = made.ok() ? "it is not a folder" : made.message();
    return result;
  }
  StampBuildTime(record, platform::UtcTime());
  // These variables are kept even when SetInstallerPaths or WriteInstaller fails later; only a
  // folder failure leaves them as they were.
  variables.WriteText(var::kDefaultInstallerPath, folder);
  variables.WriteText(var::kDefaultInstallerName, file_name);
  // The header gives the limit as 279 characters for either path; `code` stays 0 on this return.
  if (!SetInstallerPaths(record, result.installer_path, archive_path)) {
    result.status = DeployStatus::kPathTooLong;
    return result;
  }
  // With no stub, the writer's own overload supplies the stub the builder carries.
  result.code = stub ? WriteInstaller(record, *stub) : WriteInstaller(record);
  if (result.code != BW_INSTALLER_OK) result.status = DeployStatus::kWriteFailed;
  return result;
}

}  // namespace

HostMessage DeployRefusal(std::u16string_view last_built_archive, std::u16string_view source_folder,
                          std::u16string_view target_folder) {
  // The missing archive is checked first, so it wins even when the folders are set.
  if (last_built_archive.empty())
    return {std::u16string(kNoArchiveBuiltText), std::u16string(kProgramCaption), MessageIcon::kWarning};
  if (source_folder.empty() || target_folder.empty())
    return {std::u16string(kDeployFoldersNotSetText), std::u16string(kProgramCaption), MessageIcon::kWarning};
  // An empty message means the dialog may open.
  return {};
}

std::u16string DefaultInstallerFileName(std::u16string_view archive_path) {
  std::u16string_view name = SplitPath(archive_path).name;
  // Only the last dot is cut: "update.1.archive" gives "update.1.exe", and a name with no dot,
  // such as "plain", is kept whole.
  if (const size_t dot = name.rfind(u'.'); dot != std::u16string_view::npos) name = name.substr(0, dot);
  return std::u16string(name) + u".exe";
}

// The match is on the file name's ending and is case-sensitive, so "my_tutorial_brambleworth.exe"
// counts but "tutorial_brambleworth.exe.bak" does not.
bool IsTutorialInstaller(std::u16string_view file_name) { return file_name.ends_with(kTutorialInstallerSuffix); }

bool SkipsPostBuildDialog(const ProfileStore& profile, std::u16string_view source_folder,
                          std::u16string_view target_folder) {
  // Only a stored value of exactly 1 skips the dialog through the profile.
  return profile.ReadNumber(kPostBuildSection, kPostBuildKey) == 1 ||
         EndsWithFolder(source_folder, kTutorialSourceSuffix) || EndsWithFolder(target_folder, kTutorialTargetSuffix);
}

DeployResult DeployInstaller(ProjectVariables& variables, InstallerSettingsRecord record,
                             std::u16string_view archive_path, std::u16string_view output_folder,
                             std::u16string_view file_name) {
  return Deploy(variables, record, archive_path, output_folder, file_name, std::nullopt);
}

DeployResult DeployInstaller(ProjectVariables& variables, InstallerSettingsRecord record,
                             std::u16string_view archive_path, std::u16string_view output_folder,
                             std::u16string_view file_name, std::span<const uint8_t> stub) {
  return Deploy(variables, record, archive_path, output_folder, file_name, stub);
}

HostMessage DeployMessage(const DeployResult& result) {
  switch (result.status) {
    case DeployStatus::kWritten: return {};
    case DeployStatus::kFolderNotCreated:
      return {std::u16string(kInstallerFolderText), std::u16string(kProgramCaption), MessageIcon::kError};
    case DeployStatus::kPathTooLong:
    // Both cases fall through to the shared failure text below.
    case DeployStatus::kWriteFailed: break;
  }
  return {std::u16string(kInstallerFailedText), std::u16string(kProgramCaption), MessageIcon::kError};
}

}  // namespace bw::builder
