// The layout of a project file: which variable lives under which section
// and key, and moving values between a profile document and the variables.
// Variables without a key (the installer's appearance, the close request,
// the window title and a few more) are not stored in a project.
#pragma once

#include <span>
#include <string_view>

#include "builder/project/profile_document.h"
#include "builder/project/project_variables.h"

namespace bw::builder {

struct ProjectFileKey {
  std::u16string_view section;
  std::u16string_view key;
  std::u16string_view variable;
  bool is_number;  // written "%d"; otherwise the variable's text
  bool is_read;    // false for the three "Project" keys that describe the file itself
};

// In the order a save first writes them, which is also the order of the
// sections in a new file.
std::span<const ProjectFileKey> ProjectFileKeys();

// Writes every key from the current variables, in order.
void StoreProjectValues(const ProjectVariables& variables, ProfileDocument& document);
// Reads every key that is read into its variable, in order: a missing key
// gives 0 or empty text, and a Flag keeps the lowest 8 bits of its number
// (so 256 reads as 0).
void LoadProjectValues(const ProfileDocument& document, ProjectVariables& variables);

}  // namespace bw::builder
