/*
 * Runs the project commands over variables and a profile store that the session borrows.
 * LoadProject and SaveProject do the file work, set the three path variables and record the last
 * used project in the profile. OpenProjectFile, QuickSave and SaveAs wrap them and, only after
 * success, add to the recent list and clear the modified flag. Failures to write the profile or
 * the recent list are ignored, so a project still opens or saves without them.
 */
#include "builder/project/project_session.h"

#include "builder/project/profile_file.h"
#include "builder/project/project_file.h"
#include "builder/project/project_paths.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::builder {
namespace {

constexpr std::u16string_view kUntitled = u"Untitled";

ProjectOutcome Failed(int32_t code, std::u16string_view path, std::u16string message) {
  return {code, std::move(message), std::u16string(path)};
}

bool IsRegularFileFollowingLinks(std::u16string_view path) {
  const platform::Result<platform::FileInfo> info = platform::GetFileInfo(path, /*follow_links=*/true);
  return info.ok() && info->kind == platform::EntryKind::kFile;
}

}  // namespace

ProjectSession::ProjectSession(ProjectVariables& variables, ProfileStore& profile)
    : variables_(variables), profile_(profile), recent_(profile) {}

// The separator is added so QuickSave can append the name directly. An empty folder stays empty,
// which leaves a bare file name.
std::u16string ProjectSession::ProjectFolder() const {
  std::u16string folder = variables_.ReadText(var::kProjectSavePath);
  if (!folder.empty() && !IsPathSeparator(folder.back())) folder += kPathSeparator;
  return folder;
}

ProjectOutcome ProjectSession::LoadProject(std::u16string_view path) {
  if (path.empty()) return Failed(kProjectNoPath, path, u"No project file was named.");
  platform::Result<ProfileDocument> document = ReadProfileFile(path);
  if (!document.ok()) {
    return Failed(kProjectOpenFailed, path,
                  u"The project could not be opened: " + Utf8ToUtf16(document.status().message()));
  }
  // Nothing changes until the read has succeeded, so a failed open leaves the variables and
  // project_path_ untouched.
  project_path_ = path;
  variables_.WriteText(var::kCurrentProjectFullPath, path);
  variables_.WriteText(var::kCurrentProjectName, ProjectNameOf(path));
  variables_.WriteText(var::kProjectSavePath, ProjectFolderOf(path));
  // Runs after the path variables are set, and LoadProjectValues skips their keys, so the file's
  // contents cannot replace them.
  LoadProjectValues(*document, variables_);
  (void)profile_.WriteText(kProjectDataSection, kLastUsedProjectKey, path);
  return {kProjectOk, {}, std::u16string(path)};
}

ProjectOutcome ProjectSession::SaveProject(std::u16string_view path) {
  if (path.empty()) return Failed(kProjectNoPath, path, u"No project file was named.");
  const std::u16string folder = ProjectFolderOf(path);
  // The result is ignored here. A folder that cannot be made surfaces as a failed read or write
  // below.
  if (!folder.empty()) CreateFolderPath(folder);

  // What the file holds besides the project's keys stays.
  ProfileDocument document;
  // Starting from the existing file keeps sections and keys outside the table. kNotFound means a
  // new file that starts empty. Any other read error stops before the variables change.
  platform::Result<ProfileDocument> existing = ReadProfileFile(path);
  if (existing.ok()) {
    document = std::move(*existing);
  } else if (existing.status().kind() != platform::ErrorKind::kNotFound) {
    return Failed(kProjectSaveFailed, path,
                  u"The project could not be saved: " + Utf8ToUtf16(existing.status().message()));
  }
  // Set before StoreProjectValues so the file records the new path, name and folder.
  project_path_ = path;
  variables_.WriteText(var::kCurrentProjectFullPath, path);
  variables_.WriteText(var::kCurrentProjectName, ProjectNameOf(path));
  variables_.WriteText(var::kProjectSavePath, folder);
  StoreProjectValues(variables_, document);
  const platform::Status written = WriteProfileFile(path, document);
  if (!written.ok())
    return Failed(kProjectSaveFailed, path, u"The project could not be saved: " + Utf8ToUtf16(written.message()));
  (void)profile_.WriteText(kProjectDataSection, kLastUsedProjectKey, path);
  return {kProjectOk, {}, std::u16string(path)};
}

ProjectOutcome ProjectSession::QuickSave() {
  const std::u16string folder = ProjectFolder();
  if (!folder.empty()) CreateFolderPath(folder);
  const std::u16string name = variables_.ReadText(var::kCurrentProjectName);
  // For example, folder "D:\p\" and name "Demo" give "D:\p\Demo" followed by kProjectExtension.
  ProjectOutcome outcome = SaveProject(folder + name + std::u16string(kProjectExtension));
  if (!outcome.ok()) return outcome;
  // Checked with links followed, so a link to a regular file also counts as the saved file.
  if (!IsRegularFileFollowingLinks(outcome.path)) {
    return Failed(kProjectSaveFailed, outcome.path,
                  u"The project file '" + outcome.path + u"' is not there after saving.");
  }
  (void)recent_.Add(outcome.path);
  modified_ = false;
  outcome.message = u"Project '" + folder + name + u"' has been saved!";
  return outcome;
}

ProjectOutcome ProjectSession::SaveAs(std::u16string_view chosen_path) {
  if (chosen_path.empty()) return Failed(kProjectNoPath, chosen_path, u"No project file was named.");
  // Any extension is replaced, so "D:\p\demo.txt" is saved as "D:\p\demo" followed by
  // kProjectExtension.
  ProjectOutcome outcome = SaveProject(WithProjectExtension(chosen_path));
  if (!outcome.ok()) return outcome;
  (void)recent_.Add(outcome.path);
  modified_ = false;
  outcome.message = u"Project '" + outcome.path + u"' has been saved successfuly!";
  return outcome;
}

ProjectOutcome ProjectSession::OpenProjectFile(std::u16string_view path, bool add_to_recent_list) {
  ProjectOutcome outcome = LoadProject(path);
  if (!outcome.ok()) return outcome;
  if (add_to_recent_list) (void)recent_.Add(path);
  modified_ = false;
  outcome.message = u"Project '" + outcome.path + u"' has been opened successfully!";
  return outcome;
}

ProjectOutcome ProjectSession::NewProject() {
  for (const ProjectFileKey& key : ProjectFileKeys()) variables_.ResetToDefault(key.variable);
  // Set after the reset loop, so it overrides the name's default.
  variables_.WriteText(var::kCurrentProjectName, kUntitled);
  variables_.ResetToDefault(var::kDefaultInstallerName);
  project_path_.clear();
  modified_ = false;
  return {kProjectOk,
          u"New project '" + ProjectFolder() + variables_.ReadText(var::kCurrentProjectName) +
              u"' has been created from default values!",
          {}};
}

std::optional<ProjectOutcome> ProjectSession::AutoSaveTick() {
  // Only exactly 1 enables the save. Any other value, 2 included, skips it.
  if (variables_.ReadNumber(var::kAutoSaveProject) != 1) return std::nullopt;
  ProjectOutcome outcome = QuickSave();
  // The message is replaced only on success, so a failure keeps QuickSave's reason and file.
  if (outcome.ok())
    outcome.message = u"Project '" + ProjectFolder() + variables_.ReadText(var::kCurrentProjectName) +
                      u"' has been auto saved!";
  return outcome;
}

}  // namespace bw::builder
