/*
 * Loads a builder project file into caller-supplied variables for the command-line commands, turns
 * a path stored in a project into system form, and tells which variable names hold folders.
 * LoadProjectInto checks that the file is usable before opening a session, so a missing file gets
 * its own message and the session only reports read failures.
 */
#include "cli/project_support.h"

#include "builder/project/profile_store.h"
#include "builder/project/project_session.h"
#include "builder/project/variable_names.h"
#include "cli/command_paths.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::cli {

int LoadProjectInto(const std::string& native, builder::ProjectVariables& variables) {
  // NotAFileReason gives an empty text for a usable file; otherwise its reason is spliced into the
  // message after the file's name.
  if (const std::string why = NotAFileReason(native); !why.empty())
    return ReportFailure("the project '" + native + "' " + why +
                         "; create one with 'brambleworth project new FILE' or name another");
  // A scripted run leaves the user's own builder settings (recent projects,
  // last used project) as they were.
  builder::MemoryProfileStore profile;
  builder::ProjectSession session(variables, profile);
  // The outcome's code becomes the reported error code, so the exit status carries the session's
  // own failure code.
  const builder::ProjectOutcome outcome = session.LoadProject(SystemPath(native));
  if (!outcome.ok())
    return ReportError(static_cast<uint32_t>(outcome.code),
                       "the project '" + native + "' cannot be read; check its permissions");
  return -1;
}

std::u16string ProjectPath(std::u16string_view value) {
  if (value.empty()) return {};
  std::u16string path = SystemPath(platform::ToNativePath(value));
  // A trailing separator in either spelling marks a folder, so "C:/out/" and "C:\out\" both become
  // a folder root after conversion.
  if (value.back() == u'\\' || value.back() == u'/') path = AsFolderRoot(path);
  return path;
}

bool IsFolderVariable(std::u16string_view name) {
  namespace var = builder::var;
  return name == var::kSourceFolder || name == var::kTargetFolder || name == var::kBrambleworthArchivePath ||
         name == var::kDefaultInstallerPath || name == var::kProjectSavePath;
}

}  // namespace bw::cli
