/*
 * Tests the toolkit-free property items. Building them from default variables splits the variables
 * between the project and target-machine lists, each with the editor its kind calls for and with
 * samples filled in. Choice entries map to and from variable numbers, number edits skip -1, and
 * colours swap their byte order.
 */
#include "builder/ui/property_items.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace bw::builder::ui {
namespace {

// Finds the item of that name; a missing name is recorded as a test failure.
const PropertyItem& Item(const std::vector<PropertyItem>& items, std::u16string_view name) {
  const auto it = std::find_if(items.begin(), items.end(), [&](const PropertyItem& i) { return i.name == name; });
  EXPECT_NE(it, items.end());
  return *it;
}

TEST(PropertyItems, EveryVariableGetsTheEditorOfItsKindAndTargetItemsShowSamples) {
  ProjectVariables variables;
  MachineSamples samples;
  samples.time = u"14:05:09";
  samples.date = u"09/17/19";
  samples.current_folder = u"/work/";
  samples.program_files = u"/opt/";
  const PropertyItems items = BuildPropertyItems(variables, samples);
  // Every variable lands in exactly one of the two lists, so the two sizes add up to the full
  // count.
  EXPECT_EQ(items.project.size() + items.target_machine.size(), kVariableCount);
  EXPECT_EQ(items.target_machine.size(), kTargetMachineVariableCount);

  EXPECT_EQ(Item(items.project, var::kDefaultCpuPrio).editor, PropertyEditor::kChoice);
  EXPECT_EQ(Item(items.project, var::kSourceFolder).editor, PropertyEditor::kFolder);
  EXPECT_EQ(Item(items.project, var::kSourceFolder).description, u"");
  EXPECT_EQ(Item(items.project, var::kMetadataFileName).editor, PropertyEditor::kFolder);
  EXPECT_EQ(Item(items.project, var::kDefaultSfxFontColor1).editor, PropertyEditor::kColour);
  EXPECT_EQ(Item(items.project, var::kCreateLogFile).editor, PropertyEditor::kFlag);
  EXPECT_EQ(Item(items.project, var::kUpdaterWndStyle).editor, PropertyEditor::kNumber);
  EXPECT_EQ(Item(items.project, var::kCompanyName).editor, PropertyEditor::kText);
  EXPECT_EQ(Item(items.project, var::kDefaultInstallerType).offered.size(), 1u);
  EXPECT_EQ(Item(items.project, var::kDefaultCpuPrio).offered.size(), 6u);

  // The date-time sample joins the time and the date with a space, the application-data sample
  // here equals program_files, and the install drive shows a fixed text instead of a sample.
  EXPECT_EQ(Item(items.target_machine, var::kDateTime).sample, u"14:05:09 09/17/19");
  EXPECT_EQ(Item(items.target_machine, var::kApplicationDataPath).sample, u"/opt/");
  EXPECT_EQ(Item(items.target_machine, var::kInstallDrive).sample, u"Available only during deployment");
  EXPECT_EQ(Item(items.target_machine, var::kCurrentFolder).editor, PropertyEditor::kReadOnly);
  // Groups come in table order, a new one at each change of caption.
  EXPECT_EQ(items.project.front().group, u"Local Project");
  EXPECT_EQ(items.project.back().group, u"Default Build Options");
}

TEST(PropertyItems, ChoicesMapBetweenEntriesAndNumbers) {
  ProjectVariables variables;
  const PropertyItems items = BuildPropertyItems(variables, {});
  // The registry key keeps its text; its number follows the chosen entry.
  ApplyChoice(variables, var::kInstallRegKeyNameAndVal, u"HKEY_USERS");
  // HKEY_USERS sits at position 4 of the key's choice list, and that position is what gets stored.
  EXPECT_EQ(variables.ReadNumber(var::kInstallRegKeyNameAndVal), 4);
  EXPECT_EQ(variables.ReadText(var::kInstallRegKeyNameAndVal), u"HKEY_CURRENT_USER");
  ApplyChoice(variables, var::kDefaultCpuPrio, u"NORMAL_PRIORITY_CLASS");
  EXPECT_EQ(variables.ReadNumber(var::kDefaultCpuPrio), 3);
  // The priority's text stays empty; only its number changes, to the zero-based position 3.
  EXPECT_EQ(variables.ReadText(var::kDefaultCpuPrio), u"");
  ApplyChoice(variables, var::kDefaultCpuPrio, u"NO_SUCH_CLASS");
  EXPECT_EQ(variables.ReadNumber(var::kDefaultCpuPrio), 3);

  // The key's text matches one of its offered entries, so that entry is shown; the priority's
  // empty text matches none, so its fallback is shown.
  EXPECT_EQ(InitialChoice(*variables.Current(var::kInstallRegKeyNameAndVal),
                          Item(items.project, var::kInstallRegKeyNameAndVal)),
            u"HKEY_CURRENT_USER");
  EXPECT_EQ(InitialChoice(*variables.Current(var::kDefaultCpuPrio), Item(items.project, var::kDefaultCpuPrio)),
            u"REALTIME_PRIORITY_CLASS");

  variables.WriteNumber(var::kDefaultInstallerType, 3);
  // The installer type offers one entry, yet number 3 still selects the fourth entry of its full
  // list; 9 is past the end of the priority list, so nothing is selected.
  EXPECT_EQ(ChoiceForNumber(*variables.Current(var::kDefaultInstallerType)), u"Cindervale");
  variables.WriteNumber(var::kDefaultCpuPrio, 9);
  EXPECT_EQ(ChoiceForNumber(*variables.Current(var::kDefaultCpuPrio)), std::nullopt);
}

TEST(PropertyItems, NumbersAreStoredExceptMinusOne) {
  ProjectVariables variables;
  ApplyNumber(variables, var::kUpdaterWndStyle, 7);
  EXPECT_EQ(variables.ReadNumber(var::kUpdaterWndStyle), 7);
  ApplyNumber(variables, var::kUpdaterWndStyle, -1);
  EXPECT_EQ(variables.ReadNumber(var::kUpdaterWndStyle), 7);
  // ColourBgr puts red in the low byte, giving 0x563412; ColourRgb swaps the outer bytes back to
  // 0x123456.
  EXPECT_EQ(ColourRgb(ColourBgr(0x12, 0x34, 0x56)), 0x123456u);
}

}  // namespace
}  // namespace bw::builder::ui
