// A builder project as the command-line commands use it: loaded into the
// builder's own variables, so project, build and deploy read one project the
// way the desktop builder reads it.
#pragma once

#include <string>
#include <string_view>

#include "builder/project/project_variables.h"

namespace bw::cli {

// Loads the project file `native` into `variables`. Returns -1 when loaded,
// else the exit status after reporting why (naming the file).
int LoadProjectInto(const std::string& native, builder::ProjectVariables& variables);

// A path a project holds in the system's form. The builder stores the system
// form; a path typed into the file by hand in this OS's spelling is taken as
// well. Empty stays empty.
std::u16string ProjectPath(std::u16string_view value);

// True for the variables that name a folder (their value ends in a separator).
bool IsFolderVariable(std::u16string_view name);

}  // namespace bw::cli
