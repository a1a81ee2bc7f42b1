// The road in the main window: the Analyze, Build and Deploy commands around
// the build workflow, the run's reports as they reach the window, and the
// dialogs after a build.
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <vector>

#include "builder/project/project_paths.h"
#include "builder/ui/wx/analysis_list_view.h"
#include "builder/ui/wx/build_preparation_dialog.h"
#include "builder/ui/wx/folder_view.h"
#include "builder/ui/wx/main_frame.h"
#include "builder/ui/wx/main_frame_host.h"
#include "builder/ui/wx/navigation_pane.h"
#include "builder/ui/wx/output_pane.h"
#include "builder/ui/wx/post_build_dialog.h"
#include "builder/ui/wx/progress_window.h"
#include "builder/ui/wx/properties_pane.h"
#include "builder/ui/wx/select_folders_dialog.h"
#include "builder/ui/wx/sfx_preparation_dialog.h"
#include "builder/ui/wx/task_dialog.h"
#include "builder/ui/wx/wx_text.h"
#include "builder/workflow/deploy_workflow.h"
#include "builder/workflow/installer/installer_settings.h"
#include "builder/workflow/project_installer_variables.h"
#include "core/text/path.h"

namespace bw::builder::ui {

// Turns a workflow message icon into the toolkit's icon style bits, which callers OR with wxOK; an
// icon outside the three listed gives 0, so the box shows no icon.
long IconStyle(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kInformation: return wxICON_INFORMATION;
    case MessageIcon::kWarning: return wxICON_WARNING;
    case MessageIcon::kError: return wxICON_ERROR;
    default: return 0;
  }
}

// ---- the host -----------------------------------------------------------------

void MainFrame::Host::ShowMessage(std::u16string_view text, std::u16string_view caption, MessageIcon icon) {
  // Goes through ShowMessageBox rather than wxMessageBox, so an installed message-box function
  // sees and answers workflow messages too; the text is treated as a sentence, the caption as
  // plain text.
  frame_.ShowMessageBox(SentenceToWx(text), ToWx(caption), wxOK | IconStyle(icon));
}

void MainFrame::Host::ShowLibraryError(const LibraryErrorReport& report) { ShowLibraryErrorDialog(&frame_, report); }

// Runs on the window's thread from inside a workflow command; the task dialog is modal, and its
// answer goes back to the workflow unchanged.
int32_t MainFrame::Host::Ask(const HostQuestion& question) {
  const int32_t answer = ShowTaskDialog(&frame_, question);
  // The answer may start a run, whose thread rewrites the list's model at
  // once: the list lets go of it before the workflow acts on the answer.
  frame_.list_view_->Suspend();
  return answer;
}

BuildPreparationAnswer MainFrame::Host::PrepareBuild(const BuildPreparation& preparation) {
  // The dialog's settings button runs the Build Settings command while the preparation dialog is
  // still open; the profile is handed to the dialog as well.
  BuildPreparationAnswer answer =
      ShowBuildPreparationDialog(&frame_, preparation, [this] { frame_.RunCommand(cmd::kBuildSettings); },
                                 &frame_.profile_);
  // Let go of the list for the same reason as in Ask: the answer may start the build's worker.
  frame_.list_view_->Suspend();
  return answer;
}

// This and the next two methods run on the run's worker thread and touch only the relay; the
// window is woken only when a push returns true, so reports that pile up between wakes reach
// TakeRunBatch together in one batch.
void MainFrame::Host::OnRunStarted(RunKind run) {
  if (frame_.relay_.PushStarted(run)) Wake();
}

void MainFrame::Host::OnProgress(const ProgressReport& report) {
  // The hook runs on the worker, before the report is queued, so anything it does slows the run
  // itself.
  if (frame_.worker_progress_hook_) frame_.worker_progress_hook_();
  if (frame_.relay_.PushProgress(report)) Wake();
}

void MainFrame::Host::OnRunFinished(const RunOutcome& outcome) {
  if (frame_.relay_.PushFinished(outcome)) Wake();
}

void MainFrame::Host::Wake() {
  // CallAfter queues TakeRunBatch on the window's event loop; the worker never calls into the
  // window directly.
  frame_.CallAfter([frame = &frame_] { frame->TakeRunBatch(); });
}

// ---- the road -----------------------------------------------------------------

void MainFrame::HandCommandToWorkflow() {
  // Copies the folders from the project variables into the workflow before every command, so a
  // folder changed in the properties or navigation pane is the one the run uses.
  workflow_->SetFolders(variables_.ReadText(var::kSourceFolder), variables_.ReadText(var::kTargetFolder));
}

void MainFrame::CommandReturned(CommandResult result) {
  if (result == CommandResult::kSelectFolders) SelectTwoFolders();
  // The relay may already hold the run's start; until the window has taken
  // it, the list stays let go of.
  if (!workflow_->running() && progress_ == nullptr) {
    list_view_->ModelChanged();
    EnableViews(true);
  }
  RefreshCommandStates();
}

// The checked command path: AnalyzeCommand may ask its question through Host::Ask and may answer
// that folders are still needed, which CommandReturned turns into the folder dialog.
void MainFrame::Analyze() {
  if (workflow_->running()) return;
  HandCommandToWorkflow();
  CommandReturned(workflow_->AnalyzeCommand());
}

// Starts the analysis with no question. Nothing calls Ask here, so the list is let go of directly.
// A refused start is passed on as kBusy.
void MainFrame::StartAnalysisNow() {
  if (workflow_->running()) return;
  HandCommandToWorkflow();
  list_view_->Suspend();
  CommandReturned(workflow_->StartAnalysis() ? CommandResult::kAnalysisStarted : CommandResult::kBusy);
}

// Builds every item without BuildCommand's preparation dialog and exclusion question; a refused
// start becomes kBusy.
void MainFrame::StartBuildNow() {
  if (workflow_->running()) return;
  HandCommandToWorkflow();
  CommandReturned(workflow_->StartBuild(/*include_all=*/true) ? CommandResult::kBuildStarted : CommandResult::kBusy);
}

void MainFrame::Build() {
  if (workflow_->running()) return;
  HandCommandToWorkflow();
  CommandReturned(workflow_->BuildCommand());
  properties_->Refresh();
}

void MainFrame::SelectTwoFolders() {
  const auto chosen = ShowSelectFoldersDialog(this, variables_.ReadText(var::kSourceFolder),
                                              variables_.ReadText(var::kTargetFolder));
  // A cancelled dialog writes nothing and leaves the session unmodified.
  if (!chosen) return;
  variables_.WriteText(var::kSourceFolder, chosen->first);
  variables_.WriteText(var::kTargetFolder, chosen->second);
  RefreshViewsFromVariables();
  properties_->Refresh();
  session_.SetModified();
}

// The batch is handled in the order start, reports, finish. A short run can arrive whole in one
// batch: its start must open the progress window before lines and status reach it, and its finish
// must come last, because it destroys that window. Report lines go to the Analysis or Building tab
// by run kind, and empty texts are skipped. Only the last report's status line is shown: for
// reports "a", "", "b", the tab gets a and b, and the status is the third report's.
void MainFrame::TakeRunBatch() {
  RelayBatch batch = relay_.Take();
  if (batch.started) RunStarted(*batch.started);
  if (!batch.reports.empty()) {
    std::vector<wxString> lines[2];
    for (const ProgressReport& report : batch.reports)
      if (!report.text.empty()) lines[report.run == RunKind::kAnalysis ? 0 : 1].push_back(SentenceToWx(report.text));
    if (!lines[0].empty()) output_->InsertLinesAtTop(OutputPane::kAnalysis, lines[0]);
    if (!lines[1].empty()) output_->InsertLinesAtTop(OutputPane::kBuilding, lines[1]);
    const wxString status = SentenceToWx(batch.reports.back().status_line);
    if (progress_) progress_->SetLine(status);
    ShowMessage(status);
  }
  if (batch.finished) RunFinished(*batch.finished);
}

void MainFrame::RunStarted(RunKind run) {
  // Clears the run's output tab and brings it forward. The list is let go of because the worker
  // now rewrites its model.
  const auto tab = run == RunKind::kAnalysis ? OutputPane::kAnalysis : OutputPane::kBuilding;
  output_->Clear(tab);
  output_->ShowTab(tab);
  list_view_->Suspend();
  EnableViews(false);
  // A progress window still present from an earlier start is reused, not doubled; its Stop button
  // only asks the workflow to stop, and the finish report then closes it.
  if (!progress_) {
    progress_ = new ProgressWindow(this);
    progress_->SetStopHandler([this] { workflow_->Stop(); });
  }
  progress_->Show();
  progress_->Raise();
  ShowMessage(run == RunKind::kAnalysis ? "Analyzing folders..." : "Building the Brambleworth archive...");
  RefreshCommandStates();
}

void MainFrame::RunFinished(const RunOutcome& outcome) {
  // Waits for the worker to end before the list takes the model back in ModelChanged.
  workflow_->Wait();
  if (progress_) {
    progress_->Destroy();
    progress_ = nullptr;
  }
  list_view_->ModelChanged();
  EnableViews(true);
  RefreshCommandStates();
  // A run that ends with a message shows only the message text in the status bar. The box gets the
  // text, then a blank line, then the detail. Such a run never goes on to the post-build dialog.
  if (!outcome.message.empty()) {
    wxString text = SentenceToWx(outcome.message.text);
    if (!outcome.detail.empty()) text += "\n\n" + SentenceToWx(outcome.detail);
    ShowMessage(SentenceToWx(outcome.message.text));
    ShowMessageBox(text, ToWx(outcome.message.caption), wxOK | IconStyle(outcome.message.icon));
    return;
  }
  // A failed run without a message is left silent.
  if (!outcome.ok()) return;
  if (outcome.run == RunKind::kAnalysis) {
    // Only a successful analysis makes the folder views remember their folders and marks the
    // project modified.
    for (FolderView* view : folder_views_) view->RememberFolder();
    ShowMessage(wxString::Format("Analysis done: %zu item(s) in the list.", workflow_->model().rows().size()));
    session_.SetModified();
    return;
  }
  ShowMessage("Built " + PathToWx(outcome.archive_path));
  AfterSuccessfulBuild(outcome);
}

void MainFrame::AfterSuccessfulBuild(const RunOutcome& outcome) {
  // The archive's folder is opened before any dialog, so it is shown even when the post-build
  // dialog is skipped.
  ShowInFileManager(outcome.archive_path);
  if (SkipsPostBuildDialog(profile_, outcome.source_folder, outcome.target_folder)) return;
  PostBuildActions actions;
  actions.archive_path = outcome.archive_path;
  // A non-zero profile value means the user asked not to see the dialog; the checkbox writes 1 or
  // 0 back at once.
  actions.do_not_show = profile_.ReadNumber(kPostBuildSection, kPostBuildKey, 0) != 0;
  actions.show_in_folder = [this, archive = outcome.archive_path] { ShowInFileManager(archive); };
  actions.do_not_show_changed = [this](bool hide) {
    profile_.WriteNumber(kPostBuildSection, kPostBuildKey, hide ? 1 : 0);
  };
  const PostBuildChoice choice = ShowPostBuildDialog(this, actions);
  if (choice == PostBuildChoice::kDeploy) Deploy();
}

void MainFrame::Deploy() {
  if (workflow_->running()) return;
  HandCommandToWorkflow();
  // A non-empty refusal ends Deploy before the preparation dialog opens, with the refusal as a
  // message box.
  const HostMessage refusal =
      DeployRefusal(workflow_->last_built_archive(), workflow_->source_folder(), workflow_->target_folder());
  if (!refusal.empty()) {
    ShowMessageBox(ToWx(refusal.text), ToWx(refusal.caption), wxOK | IconStyle(refusal.icon));
    return;
  }
  DeployPreparation preparation;
  preparation.archive_path = workflow_->last_built_archive();
  preparation.output_folder = variables_.ReadText(var::kDefaultInstallerPath);
  preparation.file_name = DefaultInstallerFileName(preparation.archive_path);
  // Tutorial installer names are passed to the dialog as fixed.
  preparation.names_fixed = IsTutorialInstaller(preparation.file_name);
  const bool deployed = ShowDeployPreparationDialog(
      this, preparation, [this] { RunCommand(cmd::kDeploymentSettings); },
      [this, &preparation](const std::u16string& folder, const std::u16string& file_name) {
        // A fresh copy of the installer settings, as the project holds them now.
        InstallerSettingsRecord record = DefaultInstallerSettings();
        ProjectInstallerVariables installer_variables(variables_);
        RefreshInstallerSettings(installer_variables, record);
        // The deploy uses the archive from the preparation, not a re-read of last_built_archive,
        // so it matches what the dialog showed.
        const DeployResult outcome = DeployInstaller(variables_, record, preparation.archive_path, folder, file_name);
        if (!outcome.ok()) {
          const HostMessage message = DeployMessage(outcome);
          ShowMessageBox(SentenceToWx(message.text), ToWx(message.caption), wxOK | IconStyle(message.icon));
          return false;
        }
        ShowMessage("Deployed " + PathToWx(outcome.installer_path));
        ShowInFileManager(outcome.installer_path);
        return true;
      },
      &profile_);
  // Only a deploy the dialog reports as done refreshes the properties pane and marks the project
  // modified.
  if (deployed) {
    properties_->Refresh();
    session_.SetModified();
  }
}

// Covers the folder views, the list and the navigation pane; the ribbon's buttons are left to
// RefreshCommandStates.
void MainFrame::EnableViews(bool enable) {
  for (FolderView* view : folder_views_) view->Enable(enable);
  list_view_->Enable(enable);
  navigation_->Enable(enable);
}

int MainFrame::ShowMessageBox(const wxString& text, const wxString& caption, long style) {
  // An installed message-box function replaces the toolkit box entirely, and its return value is
  // taken as the user's answer.
  return message_box_ ? message_box_(text, caption, style) : wxMessageBox(text, caption, style, this);
}

void MainFrame::ShowInFileManager(const std::u16string& path) {
  // File managers differ in how they select a file; the folder holding it
  // opens everywhere.
  const std::u16string_view folder = SplitPath(path).directory;
  // A path with no directory part is opened as it stands.
  shell_open_(PathToWx(folder.empty() ? std::u16string_view(path) : folder));
}

}  // namespace bw::builder::ui
