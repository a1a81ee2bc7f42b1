/*
 * Chooses the default folders for projects, archives and installers, then writes them with the
 * default file names into both variable tables. Each folder goes under the documents folder when a
 * probe passes, that is, a scratch file can be created and deleted there; otherwise it goes beside
 * the program. The parameterless FindStartUpFolders looks up both locations on this machine and
 * passes them to the testable overload. ApplyStartUpDefaults uses WriteTextToBoth, so resetting a
 * variable returns to these values.
 */
#include "builder/project/startup_defaults.h"

#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/platform/process.h"
#include "core/platform/user_folders.h"
#include "core/text/path.h"

namespace bw::builder {
namespace {

constexpr std::u16string_view kScratchFileName = u"_temp_file.x";

// Whether a file can be created in `folder` and removed again.
bool CanWriteIn(std::u16string_view folder) {
  // Links are followed, so a link that leads to a folder counts as a folder.
  const platform::Result<platform::FileInfo> info = platform::GetFileInfo(folder, /*follow_links=*/true);
  // A missing path or anything but a folder fails before any file is made.
  if (!info.ok() || info->kind != platform::EntryKind::kDirectory) return false;
  const std::u16string scratch = AsFolderRoot(folder) + std::u16string(kScratchFileName);
  platform::Result<std::unique_ptr<platform::File>> file = platform::OpenFile(scratch, platform::OpenMode::kCreate);
  if (!file.ok()) return false;
  // The file is closed before it is deleted, and the close result is kept for the return value.
  const bool closed = (*file)->Close();
  // The delete runs first in the && expression, so the scratch file is removed even when the close
  // failed; both must succeed.
  return platform::DeleteFile(scratch).ok() && closed;
}

}  // namespace

std::u16string ProjectFolderNamed(std::u16string_view name, std::u16string_view documents,
                                  std::u16string_view program_folder) {
  if (!documents.empty()) {
    // The candidate always ends in exactly one backslash.
    const std::u16string candidate = AsFolderRoot(documents) + std::u16string(name) + u'\\';
    // A folder that does not exist yet is created on the first write, so the
    // documents folder itself must then take it.
    if (platform::Exists(candidate) ? CanWriteIn(candidate) : CanWriteIn(documents)) return candidate;
  }
  // The fallback is not probed.
  return AsFolderRoot(program_folder) + std::u16string(name) + u'\\';
}

StartUpFolders FindStartUpFolders(std::u16string_view documents, std::u16string_view program_folder) {
  return {ProjectFolderNamed(kProjectsFolderName, documents, program_folder),
          ProjectFolderNamed(kArchivesFolderName, documents, program_folder),
          ProjectFolderNamed(kInstallersFolderName, documents, program_folder)};
}

StartUpFolders FindStartUpFolders() {
  platform::Result<std::u16string> documents = platform::DocumentsFolder();
  platform::Result<std::u16string> program = platform::ExecutablePath();
  // When the executable path is unknown, the program folder is empty.
  const std::u16string program_folder = program.ok() ? std::u16string(ParentPath(*program)) : std::u16string();
  // A failed documents lookup becomes an empty view, which ProjectFolderNamed never treats as
  // usable.
  return FindStartUpFolders(documents.ok() ? std::u16string_view(*documents) : std::u16string_view(),
                            program_folder);
}

void ApplyStartUpDefaults(ProjectVariables& variables, const StartUpFolders& folders) {
  variables.WriteTextToBoth(var::kProjectSavePath, folders.projects);
  variables.WriteTextToBoth(var::kBrambleworthArchivePath, folders.archives);
  variables.WriteTextToBoth(var::kLogFileName, kDefaultLogFileName);
  variables.WriteTextToBoth(var::kBackupFolder, kDefaultBackupFolder);
  variables.WriteTextToBoth(var::kDefaultInstallerPath, folders.installers);
  variables.WriteTextToBoth(var::kDefaultInstallerName, kDefaultInstallerFileName);
  // Listing changes only the current table's listed flag; the default table is left as it is.
  variables.SetListed(var::kCompanyDescription, 1);
}

}  // namespace bw::builder
