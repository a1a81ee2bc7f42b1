// The main window: ribbon, file menu and quick-access bar; the navigation,
// output and properties panes (dockable); the two folder views above the
// analysis list; the status bar whose second pane is the message bar. It owns
// the project variables' session, the bound libraries and the build workflow,
// and is the workflow's host: it shows the workflow's questions as dialogs
// and hears from the workflow's worker thread only through a RunRelay, so no
// worker ever touches a widget.
#pragma once

#include <wx/aui/framemanager.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>
#include <map>
#include <span>
#include <memory>
#include <string>
#include <vector>

#include "builder/project/profile_store.h"
#include "builder/project/project_session.h"
#include "builder/project/project_variables.h"
#include "builder/ui/command_table.h"
#include "builder/ui/run_relay.h"
#include "builder/workflow/build_workflow.h"
#include "builder/workflow/engine_libraries.h"

class wxMenu;
class wxRibbonBar;
class wxRibbonButtonBar;
class wxSplitterWindow;

namespace bw::builder::ui {

class AnalysisListView;
class FolderView;
class NavigationPane;
class OutputPane;
class ProgressWindow;
class PropertiesPane;

inline constexpr int kAutoSaveTimerId = 9776;

class MainFrame : public wxFrame {
 public:
  // `variables` and `profile` outlive the frame.
  MainFrame(ProjectVariables& variables, ProfileStore& profile);
  ~MainFrame() override;

  // Loads the encoder and decoder libraries (beside the program, then by
  // name); a missing one is reported once with the library error dialog and
  // the window carries on.
  void BindLibraries();
  void BindLibraries(std::span<const std::u16string> encoder_candidates,
                     std::span<const std::u16string> decoder_candidates);

  // Runs a command as the ribbon, a menu or a navigation button would.
  void RunCommand(int id);
  bool IsEnabled(int id) const { return IsCommandEnabled(id, CommandStateNow()); }
  // Sets the source (or target) folder as a folder view does.
  void SetFolder(bool source, const std::u16string& path);
  // Shows a line in the message bar.
  void ShowMessage(const wxString& text);

  // Every message box of the window (text, caption, wxMessageBox style; the
  // answer as wxMessageBox gives it: wxOK, wxYES, wxNO, wxCANCEL) goes
  // through this: the toolkit's message box by default, replaced by
  // scripted runs and tests.
  using MessageBoxFunction = std::function<int(const wxString&, const wxString&, long)>;
  void SetMessageBoxFunction(MessageBoxFunction show) { message_box_ = std::move(show); }
  // How a folder (or a file within it) is shown in the file manager after a
  // build or a deployment; the toolkit's default application by default,
  // replaced by tests so that no file manager opens.
  void SetShellOpener(std::function<void(const wxString&)> open) { shell_open_ = std::move(open); }

  // Called on the run's worker thread for every progress report, before the
  // report is relayed; set it while no run is going. Tests stand in for a
  // slow disk with it.
  void SetWorkerProgressHook(std::function<void()> hook) { worker_progress_hook_ = std::move(hook); }

  // Starts the analysis of the two folders without the question, as a
  // script asks for it.
  void StartAnalysisNow();
  // Starts a build of every item without the preparation dialog and its
  // questions, as a script asks for it.
  void StartBuildNow();
  // The product tour at start, unless the user asked not to see it again.
  void ShowTourAtStart();

  ProjectSession& session() { return session_; }
  BuildWorkflow& workflow() { return *workflow_; }
  AnalysisListModel& list_model() { return workflow_->model(); }
  ProgressWindow* progress_window() const { return progress_; }
  wxTimer& autosave_timer() { return autosave_; }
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
  class Host;

  // The road's commands, each around one workflow command.
  void Analyze();
  void Build();
  void Deploy();
  void SelectTwoFolders();
  // Before a workflow command that may start a run: the list lets go of the
  // model, which the run's thread rewrites. After it: the list shows the
  // model again unless a run started.
  void HandCommandToWorkflow();
  void CommandReturned(CommandResult result);
  // The relay's batch, on the window's thread.
  void TakeRunBatch();
  void RunStarted(RunKind run);
  void RunFinished(const RunOutcome& outcome);
  void AfterSuccessfulBuild(const RunOutcome& outcome);
  void EnableViews(bool enable);
  int ShowMessageBox(const wxString& text, const wxString& caption, long style);
  void ShowInFileManager(const std::u16string& path);
  void OpenProductTour();
  void TogglePane(const char* name);
  void ApplyLook(int id);
  void ShowLookMenu(wxWindow* where);
  void OnClose(wxCloseEvent& event);

  ProjectVariables& variables_;
  ProfileStore& profile_;
  ProjectSession session_;
  EngineLibraries engines_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<BuildWorkflow> workflow_;
  RunRelay relay_;
  ProgressWindow* progress_ = nullptr;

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
  MessageBoxFunction message_box_;
  std::function<void()> worker_progress_hook_;
  std::function<void(const wxString&)> shell_open_;
};

}  // namespace bw::builder::ui
