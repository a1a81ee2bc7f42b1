/*
 * Holds the fixed command layout of the builder window: ribbon categories contain panels, panels
 * contain buttons, and alongside them sit the File menu and the list of looks. Every table is a
 * constexpr array at namespace scope, and the accessors return spans over them, which stay valid
 * for the whole program. IsLook and IsCommandEnabled answer per command id; the enabled state
 * depends only on the CommandState passed in.
 */
#include "builder/ui/command_table.h"

#include <algorithm>
#include <iterator>

namespace bw::builder::ui {
namespace {

// Each button gives its command id, caption, tooltip text and the name of a wxWidgets art id for
// its icon.
constexpr RibbonButton kProjects[] = {
    {cmd::kNewProject, "New Project", "Start a new project with the default settings", "wxART_NEW"},
    {cmd::kOpenProject, "Open Project", "Open a saved project file", "wxART_FILE_OPEN"},
    {cmd::kNewProjectWizard, "New Project Wizard", "Set up a new project step by step", "wxART_TIP"},
};
constexpr RibbonButton kRoad[] = {
    {cmd::kAnalyze, "Analyze", "Compare the source and target folders", "wxART_FIND"},
    {cmd::kBuild, "Build", "Build the update package from the analysis", "wxART_EXECUTABLE_FILE"},
    {cmd::kDeploy, "Deploy", "Put the package into a self-extracting installer", "wxART_HARDDISK"},
};
// The Left View button also appears on the View tab under the same id, so one handler serves both.
constexpr RibbonButton kHomeViews[] = {
    {cmd::kLeftView, "Left View", "Show or hide the navigation bar", "wxART_GO_TO_PARENT"},
};
// A panel's span is built from its button array, so adding a button to an array adds it to the
// panel.
constexpr RibbonPanel kHome[] = {
    {"Projects", kProjects},
    {"Set, Analyze & Build", kRoad},
    {"Change Views", kHomeViews},
};

constexpr RibbonButton kViewButtons[] = {
    {cmd::kLeftView, "Left View", "Show or hide the navigation bar", "wxART_GO_TO_PARENT"},
    {cmd::kFullListView, "Full List View", "Give the analysis list the whole window", "wxART_REPORT_VIEW"},
    {cmd::kPropertyPane, "Property Pane", "Show or hide the project properties", "wxART_LIST_VIEW"},
    {cmd::kOutputView, "Output View", "Show or hide the output pane", "wxART_HELP_PAGE"},
};
constexpr RibbonPanel kView[] = {{"Change Views", kViewButtons}};

constexpr RibbonButton kSettings[] = {
    {cmd::kGeneralSettings, "General Settings", "Engine, project and start-up settings", "wxART_HELP_SETTINGS"},
    {cmd::kBuildSettings, "Build Settings", "Logging, backup and build options", "wxART_HELP_SETTINGS"},
    {cmd::kDeploymentSettings, "Deployment Settings", "Where the installer finds the folder to update",
     "wxART_HELP_SETTINGS"},
    {cmd::kVersioningSettings, "Versioning Settings", "Versions of the source and target folders",
     "wxART_HELP_SETTINGS"},
    {cmd::kInstallerSettings, "Gorsefield Settings", "The installer's appearance", "wxART_HELP_SETTINGS"},
};
constexpr RibbonPanel kOptions[] = {{"Settings", kSettings}};

constexpr RibbonButton kFileTools[] = {
    {cmd::kComputeMd5, "Compute MD5 of file...", "The MD5 digest of a file", "wxART_NORMAL_FILE"},
    {cmd::kComputeSha256, "Compute SHA256 of file...", "The SHA-256 digest of a file", "wxART_NORMAL_FILE"},
    {cmd::kComputeCrc, "Compute CRC on file...", "The CRC of a file", "wxART_NORMAL_FILE"},
};
constexpr RibbonPanel kTools[] = {{"File Tools", kFileTools}};

constexpr RibbonButton kHelpButtons[] = {
    {cmd::kProductTour, "Product Tour", "A short tour of the builder", "wxART_TIP"},
    {cmd::kSampleDataTutorial, "Sample Data Tutorial", "Walk through a build with sample folders",
     "wxART_HELP_BOOK"},
    {cmd::kLocalHelp, "Local Help File", "Open the help that came with the program", "wxART_HELP"},
    {cmd::kOnlineDocs, "Online Docs", "Open the documentation in the browser", "wxART_HELP_PAGE"},
};
constexpr RibbonButton kSupport[] = {
    {cmd::kWebsite, "Vantu WebSite", "Open the maker's home page", "wxART_GO_HOME"},
    {cmd::kOnlineContact, "Online Contact", "Open the maker's contact page", "wxART_HELP_PAGE"},
    {cmd::kEmailContact, "Email Contact", "Write to the maker", "wxART_INFORMATION"},
    {cmd::kOnlineSupport, "Online Support", "Open the maker's support page", "wxART_QUESTION"},
};
constexpr RibbonPanel kHelp[] = {{"Help", kHelpButtons}, {"Support", kSupport}};

// Categories appear in array order: Home, View, Options, Tools, Help.
constexpr RibbonCategory kCategories[] = {
    {"Home", kHome}, {"View", kView}, {"Options", kOptions}, {"Tools", kTools}, {"Help", kHelp},
};

// The entries with id 0 and empty text sit between the groups of commands; the & in a label marks
// its access key.
constexpr MenuEntry kFileMenu[] = {
    {cmd::kNewProject, "&New"},        {cmd::kOpenProject, "&Open..."},
    {cmd::kNewProjectWizard, "New &Wizard"}, {0, ""},
    {cmd::kSaveProject, "&Save"},      {cmd::kSaveProjectAs, "Save &As..."},
    {0, ""},                           {cmd::kClose, "&Close"},
    {cmd::kExit, "E&xit"},
};

// The ids run from 205 to 210 and from 215 to 219; 211 to 214 are not looks.
constexpr LookEntry kLooks[] = {
    {205, "Windows 2000 Style"},        {206, "Windows Style &Off"},          {207, "Windows XP Style"},
    {208, "&Windows 2003"},             {209, "&Visual Studio 2005 Style"},   {210, "V&isual Studio 2008 Style"},
    {215, "Office 2007 (&Blue Style)"}, {216, "Office 2007 (B&lack Style)"}, {217, "Office 2007 (&Silver Style)"},
    {218, "Office 2007 (&Aqua Style)"}, {219, "Win&dows 7"},
};

}  // namespace

std::span<const RibbonCategory> RibbonCategories() { return kCategories; }
std::span<const MenuEntry> FileMenu() { return kFileMenu; }
std::span<const LookEntry> Looks() { return kLooks; }

bool IsLook(int id) {
  // A linear scan over the eleven looks.
  return std::any_of(std::begin(kLooks), std::end(kLooks), [id](const LookEntry& l) { return l.id == id; });
}

bool IsCommandEnabled(int id, const CommandState& state) {
  // Commands not named here are always enabled.
  switch (id) {
    case cmd::kAnalyze:
    case cmd::kAnalyzeFolders:
    case cmd::kBuild:
    case cmd::kBuildNavigation:
      // Analyze and Build, from the ribbon or navigation, need both folders set and nothing
      // running.
      return state.has_source_and_target && !state.running;
    case cmd::kDeploy:
    case cmd::kDeployNavigation:
      // Deploy needs a built archive and nothing running.
      return state.has_built_archive && !state.running;
    case cmd::kSetSourceFolder:
    case cmd::kSetTargetFolder:
      // The folders can be changed only while nothing runs.
      return !state.running;
    case cmd::kComputeCrc:
      // The CRC tool reports disabled whatever the state.
      return false;
    default:
      return true;
  }
}

}  // namespace bw::builder::ui
