// The project variables: every setting of a builder project is a named
// variable ("$SOURCE_FOLDER$"), held in two tables of 77 rows in a fixed order
// plus five hidden variables. The default table holds the factory values (and
// the start-up defaults); the current table holds the open project's values
// and is what every reader and writer works on.
//
// A ProjectVariables object is owned by its host (a window, a command, a
// test); nothing here is global except the fixed name index. Values are never
// expanded: "$COMPANY_NAME$" inside a value stays as written, because
// expansion belongs to the installer on the customer's machine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "builder/project/variable_names.h"

namespace bw::builder {

enum class VariableKind : uint32_t { kText = 1, kFlag = 2, kStyle = 3, kColour = 4, kChoice = 5 };

struct ProjectVariable {
  std::u16string name;   // with both dollar signs
  std::u16string value;  // the text of Text and Choice variables; empty for the others
  uint32_t listed = 0;   // 1: shown in lists and editable on the building machine; 0: target-machine value
  uint32_t browse = 0;   // 1: a folder or file chosen with a browse button
  VariableKind kind = VariableKind::kText;
  // Flag: 0 or 1; Colour: 0xBBGGRR; Style and Choice: index into the choice
  // list (not checked against it); Text: 0.
  int32_t number = 0;
  std::u16string group;  // caption of the group the properties pane shows it under

  bool operator==(const ProjectVariable&) const = default;
};

inline constexpr size_t kVariableCount = 77;
inline constexpr size_t kHiddenVariableCount = 5;
// Positions kVariableCount .. kSlotCount - 1 are the hidden variables' slots.
inline constexpr size_t kSlotCount = kVariableCount + kHiddenVariableCount;
// Positions below this are target-machine variables (listed = 0).
inline constexpr size_t kTargetMachineVariableCount = 12;

// The position of a variable: 0-76 for a table row, 77-81 for a hidden
// variable, nullopt for anything else. Names are compared exactly:
// "$source_folder$" is not "$SOURCE_FOLDER$".
std::optional<size_t> FindVariable(std::u16string_view name);

// The texts a list, combo box or property grid offers for a variable: the
// Choice or Style list, "Disable(0)" / "Enable (1)" for a Flag, and an empty
// list for the rest (hidden numeric variables included). A variable's number
// indexes this list.
std::span<const std::u16string_view> ChoicesFor(std::u16string_view name);

class ProjectVariables {
 public:
  // Both tables hold the factory values; the start-up defaults come later
  // (see startup_defaults.h), since they depend on the machine.
  ProjectVariables();

  // Read the current table. An unknown name yields the fallback; a known one
  // its value even when it is empty or 0 (the fallback is no default).
  std::u16string ReadText(std::u16string_view name, std::u16string_view fallback = {}) const;
  int32_t ReadNumber(std::u16string_view name, int32_t fallback = 0) const;
  // Change the current table; an unknown name is ignored. Returns whether the
  // name was known. A Choice's text and number are independent: writing the
  // number does not change the text.
  bool WriteText(std::u16string_view name, std::u16string_view text);
  bool WriteNumber(std::u16string_view name, int32_t number);

  // Read the default table in the same way.
  std::u16string ReadDefaultText(std::u16string_view name, std::u16string_view fallback = {}) const;
  int32_t ReadDefaultNumber(std::u16string_view name, int32_t fallback = 0) const;
  // Change both tables at once: how the start-up defaults are set.
  bool WriteTextToBoth(std::u16string_view name, std::u16string_view text);

  // Copies the default record's text and number into the current record.
  void ResetToDefault(std::u16string_view name);
  // ResetToDefault for every row and hidden variable.
  void ResetAllToDefaults();

  // The rows in table order (77) and the hidden slots (5). The listed flag of
  // a current row may change (the start-up defaults list
  // "$COMPANY_DESCRIPTION$"), so views read it from here.
  std::span<const ProjectVariable> current_table() const { return std::span(current_).first(kVariableCount); }
  std::span<const ProjectVariable> default_table() const { return std::span(defaults_).first(kVariableCount); }
  std::span<const ProjectVariable> hidden_variables() const { return std::span(current_).subspan(kVariableCount); }
  const ProjectVariable* Current(std::u16string_view name) const;
  const ProjectVariable* Default(std::u16string_view name) const;
  // For the start-up default that lists a row. Unknown names are ignored.
  void SetListed(std::u16string_view name, uint32_t listed);

  bool operator==(const ProjectVariables&) const = default;

 private:
  ProjectVariable* MutableCurrent(std::u16string_view name);

  std::array<ProjectVariable, kSlotCount> current_;
  std::array<ProjectVariable, kSlotCount> defaults_;
};

}  // namespace bw::builder
