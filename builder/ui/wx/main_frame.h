// The main window: ribbon, file menu and quick-access bar; the navigation,
// output and properties panes (dockable); the two folder views above the
// analysis list; the status bar whose second pane is the message bar. It owns
// the project variables' session and the analysis list, and hands the road
// (analyse, build, deploy) to its RoadRunner.
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "builder/project/profile_store.h"
#include "builder/project/project_session.h"
#include "builder/project/project_variables.h"
#include "builder/ui/command_table.h"
#include "builder/ui/wx/road.h"
#include "builder/workflow/analysis_list_model.h"

class wxMenu;
class wxRibbonBar;
class wxRibbonButtonBar;
class wxSplitterWindow;

namespace bw::builder::ui {

class AnalysisListView;
class FolderView;
class NavigationPane;
class OutputPane;
class PropertiesPane;

inline constexpr int kAutoSaveTimerId = 9776;

class MainFrame : public wxFrame {
 public:
  // `variables` and `profile` outlive the frame.
  MainFrame(ProjectVariables& variables, ProfileStore& profile, std::unique_ptr<RoadRunner> runner);
  ~MainFrame() override;

  // Runs a command as the ribbon, a menu or a navigation button would.
  void RunCommand(int id);
  bool IsEnabled(int id) const { return IsCommandEnabled(id, CommandStateNow()); }
  // Sets the source (or target) folder as a folder view does.
  void SetFolder(bool source, const std::u16string& path);
  // Shows a line in the message bar.
  void ShowMessage(const wxString& text);

  // How the modified-project question is answered (wxYES, wxNO, wxCANCEL);
  // a message box by default, replaced by scripted runs and tests.
  void SetQuestionAnswerer(std::function<int(const wxString&, const wxString&)> ask) { ask_ = std::move(ask); }

  ProjectSession& session() { return session_; }
  AnalysisListModel& list_model() { return list_model_; }
  AnalysisListView* list_view() const { return list_view_; }
  PropertiesPane* properties() const { return properties_; }
  OutputPane* output() const { return output_; }
  NavigationPane* navigation() const { return navigation_; }
  wxAuiManager& aui() { return aui_; }
  wxRibbonBar* ribbon() const { return ribbon_; }
  // Whether the ribbon shows the command enabled.
  bool RibbonButtonEnabled(int id) const;
  int look() const { return look_; }

 private:
  CommandState CommandStateNow() const;
  void BuildRibbon();
  void BuildMenus();
  void BuildPanes();
  void RebuildRecentMenu();
  void RefreshCommandStates();
  // Folder views, navigation trees, list links and version labels from the variables.
  void RefreshViewsFromVariables();
  void UpdateTitle();
  // Before New, Open and Exit: false when the user cancelled.
  bool AskSaveModified();
  void OpenProject(const std::u16string& path);
  void SaveProjectAs();
  void Analyze();
  void AnalysisDone(AnalysisOutcome outcome);
  void TogglePane(const char* name);
  void ApplyLook(int id);
  void ShowLookMenu(wxWindow* where);
  void OnClose(wxCloseEvent& event);

  ProjectVariables& variables_;
  ProfileStore& profile_;
  ProjectSession session_;
  AnalysisListModel list_model_;
  std::unique_ptr<AnalysisData> analysis_;
  std::unique_ptr<RoadRunner> runner_;
  std::u16string built_archive_;  // set by a build; Deploy waits for it

  wxAuiManager aui_;
  wxRibbonBar* ribbon_ = nullptr;
  std::vector<wxRibbonButtonBar*> button_bars_;
  std::map<int, bool> ribbon_enabled_;  // as last shown
  wxMenu* file_menu_ = nullptr;
  wxMenu* look_menu_ = nullptr;
  std::vector<int> recent_item_ids_;
  wxSplitterWindow* outer_ = nullptr;
  wxSplitterWindow* inner_ = nullptr;
  FolderView* folder_views_[2] = {};
  AnalysisListView* list_view_ = nullptr;
  NavigationPane* navigation_ = nullptr;
  OutputPane* output_ = nullptr;
  PropertiesPane* properties_ = nullptr;
  wxTimer autosave_;
  int look_ = kDefaultLook;
  std::function<int(const wxString&, const wxString&)> ask_;
};

}  // namespace bw::builder::ui
