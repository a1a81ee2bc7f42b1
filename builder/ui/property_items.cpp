/*
 * Turns the current variable table into property-pane items. Listed variables become editable
 * project items with an editor kind, offered choices and a description; the others become
 * read-only target-machine items with a sample value from the machine and a description. The
 * remaining helpers translate between a choice variable's stored number and its text entry,
 * writing through ProjectVariables.
 */
#include "builder/ui/property_items.h"

#include <algorithm>
#include <limits>

namespace bw::builder::ui {
namespace {

constexpr std::u16string_view kTargetOnlyDescription =
    u"This value cannot be changed on this machine as it depends on the clients machine operating system. Its "
    u"value becomes available during the update installation!";
constexpr std::u16string_view kDeploymentOnly = u"Available only during deployment";

// Unknown names get an empty sample; kDateTime joins time and date with a space, for example
// "10:30 01.02.2024" style strings built from the two samples.
std::u16string SampleFor(std::u16string_view name, const MachineSamples& s) {
  if (name == var::kTime) return s.time;
  if (name == var::kDate) return s.date;
  if (name == var::kDateTime) return s.time + u" " + s.date;
  if (name == var::kComputerName) return s.computer_name;
  if (name == var::kTempPath) return s.temp_path;
  // The installer's own table reads the program folder here, so the sample does too.
  if (name == var::kApplicationDataPath || name == var::kProgramFilesPath) return s.program_files;
  if (name == var::kWindowsRootPath) return s.windows_root;
  if (name == var::kProgramFilesX86Path) return s.program_files_x86;
  if (name == var::kCurrentFolder) return s.current_folder;
  if (name == var::kInstallPath || name == var::kInstallDrive) return std::u16string(kDeploymentOnly);
  return {};
}

std::u16string TargetDescription(std::u16string_view name) {
  if (name == var::kInstallPath) return u"This is the path where the Brambleworth will be installed (deployed)";
  if (name == var::kInstallDrive)
    return u"This is the logical drive where the Brambleworth will be installed (deployed)";
  return std::u16string(kTargetOnlyDescription);
}

// The choice kind is tested before browse, so a choice variable with browse 1 still gets a
// drop-down; browse 1 gives any other kind a folder picker, and a style is edited as a number.
PropertyEditor EditorFor(const ProjectVariable& v) {
  if (v.kind == VariableKind::kChoice) return PropertyEditor::kChoice;
  if (v.browse == 1) return PropertyEditor::kFolder;
  switch (v.kind) {
    case VariableKind::kColour: return PropertyEditor::kColour;
    case VariableKind::kFlag: return PropertyEditor::kFlag;
    case VariableKind::kStyle: return PropertyEditor::kNumber;
    default: return PropertyEditor::kText;
  }
}

}  // namespace

PropertyItems BuildPropertyItems(const ProjectVariables& variables, const MachineSamples& samples) {
  PropertyItems items;
  for (const ProjectVariable& v : variables.current_table()) {
    PropertyItem item;
    item.name = v.name;
    item.group = v.group;
    if (v.listed == 1) {
      item.editor = EditorFor(v);
      if (item.editor == PropertyEditor::kChoice) {
        const auto choices = ChoicesFor(v.name);
        // The item offers only the installer type that exists so far.
        const size_t offered = v.name == var::kDefaultInstallerType ? std::min<size_t>(1, choices.size())
                                                                    : choices.size();
        item.offered.assign(choices.begin(), choices.begin() + static_cast<std::ptrdiff_t>(offered));
      }
      // Folder items keep an empty description.
      if (item.editor != PropertyEditor::kFolder) item.description = kChangeableDescription;
      items.project.push_back(std::move(item));
    } else {
      item.editor = PropertyEditor::kReadOnly;
      item.sample = SampleFor(v.name, samples);
      item.description = TargetDescription(v.name);
      items.target_machine.push_back(std::move(item));
    }
  }
  return items;
}

// Picks the entry the editor shows first: the variable's value when offered, otherwise
// HKEY_LOCAL_MACHINE for the registry key variable, otherwise the first offered entry, or an empty
// string when nothing is offered.
std::u16string InitialChoice(const ProjectVariable& variable, const PropertyItem& item) {
  const auto match = std::find(item.offered.begin(), item.offered.end(), variable.value);
  if (match != item.offered.end()) return std::u16string(*match);
  if (variable.name == var::kInstallRegKeyNameAndVal) return u"HKEY_LOCAL_MACHINE";
  return item.offered.empty() ? std::u16string() : std::u16string(item.offered.front());
}

std::optional<std::u16string_view> ChoiceForNumber(const ProjectVariable& variable) {
  const auto choices = ChoicesFor(variable.name);
  // The number is an index into ChoicesFor: with three choices, 0 to 2 map to entries while -1 or
  // 3 give nullopt.
  if (variable.number < 0 || static_cast<size_t>(variable.number) >= choices.size()) return std::nullopt;
  return choices[static_cast<size_t>(variable.number)];
}

void ApplyChoice(ProjectVariables& variables, std::u16string_view name, std::u16string_view entry) {
  const auto choices = ChoicesFor(name);
  // Searches the full choice list, not only what the item offered; an entry not found writes
  // nothing, and a match stores its index as the number.
  const auto match = std::find(choices.begin(), choices.end(), entry);
  if (match != choices.end()) variables.WriteNumber(name, static_cast<int32_t>(match - choices.begin()));
}

void ApplyNumber(ProjectVariables& variables, std::u16string_view name, int64_t number) {
  // -1 is ignored, and so is any value outside the int32_t range, such as 2147483648, instead of
  // wrapping on the cast.
  if (number == -1 || number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
    return;
  variables.WriteNumber(name, static_cast<int32_t>(number));
}

}  // namespace bw::builder::ui
