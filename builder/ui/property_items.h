// What the properties pane shows, without the toolkit: one item per project
// variable, grouped by the variable's caption, with the editor its kind calls
// for; the target-machine variables as read-only samples of this machine;
// and the two moves between items and variables (an edit goes into the
// current variables; a refresh brings an item back in line with them).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/project/project_variables.h"

namespace bw::builder::ui {

enum class PropertyEditor : uint8_t { kChoice, kFolder, kColour, kFlag, kNumber, kText, kReadOnly };

struct PropertyItem {
  std::u16string name;   // the variable's name, "$SOURCE_FOLDER$"
  std::u16string group;  // the caption it is listed under
  PropertyEditor editor = PropertyEditor::kText;
  std::vector<std::u16string_view> offered;  // the entries a Choice item's list offers
  std::u16string description;
  std::u16string sample;  // a read-only item's value
};

inline constexpr std::u16string_view kProjectVariablesCaption = u"Project Variables";
inline constexpr std::u16string_view kTargetMachineCaption = u"Target Machine Variables";
inline constexpr std::u16string_view kChangeableDescription = u"This value can be changed on this machine.";

// Values of this machine for the target-machine items; the host fills them
// (paths in their native form, ending in a separator where one belongs).
struct MachineSamples {
  std::u16string time;  // "14:05:09"
  std::u16string date;  // "09/17/19"
  std::u16string computer_name;
  std::u16string temp_path;
  std::u16string program_files;
  std::u16string program_files_x86;
  std::u16string windows_root;
  std::u16string current_folder;
};

struct PropertyItems {
  std::vector<PropertyItem> project;         // listed variables, in table order
  std::vector<PropertyItem> target_machine;  // the others, read-only
};

PropertyItems BuildPropertyItems(const ProjectVariables& variables, const MachineSamples& samples);

// The entry a Choice item shows when the pane is built: the offered entry
// equal to the variable's text, else the fallback of that variable.
std::u16string InitialChoice(const ProjectVariable& variable, const PropertyItem& item);
// The entry the variable's number selects in its full choice list (the
// installer type names all four types although the item offers one), or
// nullopt when the number is outside the list: the item then keeps what it shows.
std::optional<std::u16string_view> ChoiceForNumber(const ProjectVariable& variable);

// An edit of a Choice item: the entry's position in the variable's choice
// list becomes its number; the text stays. An unknown entry changes nothing.
void ApplyChoice(ProjectVariables& variables, std::u16string_view name, std::u16string_view entry);
// An edit of a Colour or whole-number item: -1 is never stored.
void ApplyNumber(ProjectVariables& variables, std::u16string_view name, int64_t number);

// Colours are kept as 0xBBGGRR.
inline uint32_t ColourRgb(int32_t bgr) {
  const auto v = static_cast<uint32_t>(bgr);
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}
inline int32_t ColourBgr(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<int32_t>(static_cast<uint32_t>(red) | (static_cast<uint32_t>(green) << 8) |
                              (static_cast<uint32_t>(blue) << 16));
}

}  // namespace bw::builder::ui
