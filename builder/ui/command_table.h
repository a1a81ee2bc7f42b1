// The builder's commands: their ids (shared by the ribbon, the menus and the
// navigation buttons), where the ribbon shows them, the looks, and which
// commands may run in the window's present state. Nothing here draws, so the
// table and its rules are checked without a display.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace bw::builder::ui {

namespace cmd {
inline constexpr int kNewProject = 32777;
inline constexpr int kNew = 57600;  // quick access
inline constexpr int kOpenProject = 32778;
inline constexpr int kOpen = 57601;  // quick access
inline constexpr int kNewProjectWizard = 32781;
inline constexpr int kSaveProject = 32710;
inline constexpr int kSaveProjectAs = 32711;
inline constexpr int kClose = 57602;
inline constexpr int kExit = 57665;
inline constexpr int kRecentFirst = 57616;  // ten entries from here
inline constexpr int kRecentLast = 57631;
inline constexpr int kAnalyze = 1200;
inline constexpr int kBuild = 1201;
inline constexpr int kDeploy = 1202;
inline constexpr int kSetSourceFolder = 32859;
inline constexpr int kSetTargetFolder = 32860;
inline constexpr int kAnalyzeFolders = 32861;
inline constexpr int kBuildNavigation = 32863;
inline constexpr int kDeployNavigation = 32864;
inline constexpr int kLeftView = 32782;
inline constexpr int kFullListView = 32783;
inline constexpr int kPropertyPane = 32786;
inline constexpr int kOutputView = 32787;
inline constexpr int kGeneralSettings = 32841;
inline constexpr int kBuildSettings = 32842;
inline constexpr int kDeploymentSettings = 32843;
inline constexpr int kVersioningSettings = 32844;
inline constexpr int kProjectOptions = 32769;
inline constexpr int kInstallerSettings = 32768;
inline constexpr int kProjectVariables = 32840;
inline constexpr int kVisualOptions = 222;
inline constexpr int kComputeMd5 = 32771;
inline constexpr int kComputeSha256 = 32773;
inline constexpr int kComputeCrc = 32772;  // has no tool yet: always disabled
inline constexpr int kProductTour = 32791;
inline constexpr int kSampleDataTutorial = 32792;
inline constexpr int kLocalHelp = 32793;
inline constexpr int kOnlineDocs = 32794;
inline constexpr int kWebsite = 32707;
inline constexpr int kOnlineContact = 32704;
inline constexpr int kEmailContact = 32705;
inline constexpr int kOnlineSupport = 32706;
inline constexpr int kAbout = 57664;
inline constexpr int kHideOutput = 149;
inline constexpr int kHideProperties = 320;
inline constexpr int kLookFirst = 205;
inline constexpr int kLookLast = 219;
}  // namespace cmd

// The toolkit takes window and menu ids below 0x7FFF only; the commands from
// there up move down by kToolkitIdShift (to 2767-2864 and 27600-27665, where
// no command lies), and come back when they arrive.
inline constexpr int kToolkitIdShift = 30000;
constexpr int ToolkitId(int command) { return command >= 0x7FFF ? command - kToolkitIdShift : command; }
constexpr int CommandOfToolkitId(int id) {
  return (id >= 0x7FFF - kToolkitIdShift && id < 2900) || (id >= 27600 && id < 27700) ? id + kToolkitIdShift : id;
}

// Texts are UTF-8: they go straight to the toolkit.
struct RibbonButton {
  int id;
  std::string_view text;
  std::string_view help;  // the tool tip's description
  std::string_view art;   // a stock art id of the toolkit
};

struct RibbonPanel {
  std::string_view title;
  std::span<const RibbonButton> buttons;
};

struct RibbonCategory {
  std::string_view title;
  std::span<const RibbonPanel> panels;
};

// Home, View, Options, Tools and Help, in ribbon order. The looks are not in
// it: the View category adds them as a drop-down of Looks().
std::span<const RibbonCategory> RibbonCategories();

// The application menu, in order; id 0 is a separator.
struct MenuEntry {
  int id;
  std::string_view text;
};
std::span<const MenuEntry> FileMenu();

struct LookEntry {
  int id;
  std::string_view text;
};
std::span<const LookEntry> Looks();
inline constexpr int kDefaultLook = 210;
bool IsLook(int id);

// What the enabling rules look at.
struct CommandState {
  bool has_source_and_target = false;  // the analysis list holds both folders
  bool has_built_archive = false;      // a build left an archive path
  bool running = false;                // an analysis or build is running
};

// Analyze and Build need both folders, Deploy a built archive; nothing of
// the road runs twice at once; the CRC tool has no handler. Everything else
// is always enabled.
bool IsCommandEnabled(int id, const CommandState& state);

}  // namespace bw::builder::ui
