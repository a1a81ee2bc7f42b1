// The open project and its commands: load, save, quick save, save as, open,
// new, and the auto-save tick, with the modified flag and the recent-project
// list. A window, a command-line tool or a test owns one session over its own
// variables and profile store; the session asks no questions and shows
// nothing. It returns what happened as a code and a sentence the host shows
// (or reports), and leaves dialogs, such as asking whether to save a
// modified project first, to the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "builder/project/profile_store.h"
#include "builder/project/project_variables.h"
#include "builder/project/recent_projects.h"

namespace bw::builder {

// Results of the project commands.
inline constexpr int32_t kProjectOk = 0;
inline constexpr int32_t kProjectNoPath = -1;          // no path was given
inline constexpr int32_t kProjectSaveFailed = 8192;    // the project file is not there after saving
inline constexpr int32_t kProjectOpenFailed = 8193;    // the project file could not be read

// How often a host calls AutoSaveTick.
inline constexpr uint32_t kAutoSavePeriodMs = 180000;

// Profile values the project commands keep.
inline constexpr std::u16string_view kProjectDataSection = u"ProjectData";
inline constexpr std::u16string_view kLastUsedProjectKey = u"StartUpWizLastUsedProject";

// The question a host asks before New, and before closing, while the
// project is modified (Yes saves as, No goes on, Cancel stops).
inline constexpr std::u16string_view kSaveModifiedQuestion =
    u"Current Brambleworth Project has been modified! Would you like to save it?";
inline constexpr std::u16string_view kSaveModifiedCaption = u"Save modified Brambleworth Project?";

struct ProjectOutcome {
  int32_t code = kProjectOk;
  // On success the sentence for the host's message line; otherwise why the
  // command failed, naming the file.
  std::u16string message;
  // The project file the command used.
  std::u16string path;

  bool ok() const { return code == kProjectOk; }
};

class ProjectSession {
 public:
  // Both must outlive the session. The recent list is loaded from `profile`.
  ProjectSession(ProjectVariables& variables, ProfileStore& profile);

  // Loads the file into the variables: "$CURRENT_PROJECT_FULL_PATH$",
  // "$CURRENT_PROJECT_NAME$" and "$PROJECT_SAVE_PATH$" from the path, every
  // stored variable from its key (a missing key gives 0 or empty text), and
  // the path becomes the last used project. A file that cannot be read
  // (missing, a folder, unreadable) changes nothing and gives
  // kProjectOpenFailed. Neither the recent list nor the modified flag change.
  ProjectOutcome LoadProject(std::u16string_view path);
  // Creates the file's folder, takes the three project variables from the
  // path and writes every key into the file, keeping what else it holds.
  // The file is replaced whole or not at all; a failure gives
  // kProjectSaveFailed.
  ProjectOutcome SaveProject(std::u16string_view path);

  // The Save command and the auto-save: saves to "$PROJECT_SAVE_PATH$" +
  // "$CURRENT_PROJECT_NAME$" + ".brambleworth_project", then adds the file
  // to the recent list and clears the modified flag.
  ProjectOutcome QuickSave();
  // The Save As command after the host's file dialog: the chosen path with
  // its extension replaced by ".brambleworth_project" is saved, added to the
  // recent list, and the modified flag is cleared. outcome.path is the path
  // used (the window title shows its file name).
  ProjectOutcome SaveAs(std::u16string_view chosen_path);
  // The Open command, the recent list and the startup wizard: LoadProject,
  // then on success the recent list (when asked) and the modified flag.
  ProjectOutcome OpenProjectFile(std::u16string_view path, bool add_to_recent_list);
  // The New command, once the host has dealt with a modified project: every
  // stored variable returns to its default, the name to "Untitled".
  ProjectOutcome NewProject();
  // One tick of the auto-save timer: QuickSave when "$AUTO_SAVE_PROJECT$"
  // is 1, otherwise nothing (nullopt).
  std::optional<ProjectOutcome> AutoSaveTick();

  bool modified() const { return modified_; }
  // Edits anywhere in the host mark the project modified.
  void SetModified(bool modified = true) { modified_ = modified; }

  // The file the last load or save used; empty after New.
  const std::u16string& project_path() const { return project_path_; }
  RecentProjectList& recent_list() { return recent_; }
  const RecentProjectList& recent_list() const { return recent_; }

 private:
  // "$PROJECT_SAVE_PATH$" with one final backslash, or empty.
  std::u16string ProjectFolder() const;

  ProjectVariables& variables_;
  ProfileStore& profile_;
  RecentProjectList recent_;
  std::u16string project_path_;
  bool modified_ = false;
};

}  // namespace bw::builder
