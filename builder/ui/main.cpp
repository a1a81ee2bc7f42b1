// The desktop builder. Besides what a user starts it with, it takes a few
// options for scripts and tests: --no-splash, --memory-profile (settings in
// memory only, the user's file untouched), --source and --target folders,
// --analyze, and --screenshot / --properties-screenshot /
// --preparation-screenshot PNG paths after which it closes.
#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <memory>

#include "builder/project/profile_store.h"
#include "builder/project/project_variables.h"
#include "builder/project/startup_defaults.h"
#include "builder/ui/command_table.h"
#include "builder/ui/wx/main_frame.h"
#include "builder/ui/wx/properties_pane.h"
#include "builder/ui/wx/screenshot.h"
#include "builder/ui/wx/splash.h"
#include "builder/ui/wx/wx_text.h"

namespace bw::builder::ui {
namespace {

class BuilderApp : public wxApp {
 public:
  bool OnInit() override;
  int OnRun() override {
    const int code = wxApp::OnRun();
    return code != 0 ? code : exit_code_;
  }
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;

 private:
  void OpenMainFrame();
  void RunScript();

  bool splash_ = true;
  bool memory_profile_ = false;
  bool analyze_ = false;
  wxString source_, target_, screenshot_, properties_screenshot_, preparation_screenshot_;
  wxTimer dialog_timer_;
  std::unique_ptr<ProfileStore> profile_;
  ProjectVariables variables_;
  MainFrame* frame_ = nullptr;
  wxTimer script_timer_;
  int exit_code_ = 0;
};

void BuilderApp::OnInitCmdLine(wxCmdLineParser& parser) {
  wxApp::OnInitCmdLine(parser);
  parser.AddSwitch("", "no-splash", "start without the splash screen");
  parser.AddSwitch("", "memory-profile", "keep the builder's settings in memory only");
  parser.AddOption("", "source", "the source (older) folder");
  parser.AddOption("", "target", "the target (newer) folder");
  parser.AddSwitch("", "analyze", "analyse the two folders once the window is up");
  parser.AddOption("", "screenshot", "save the main window as this PNG, then close");
  parser.AddOption("", "properties-screenshot", "save the properties pane as this PNG, then close");
  parser.AddOption("", "preparation-screenshot", "open the build preparation dialog, save it as this PNG, then close");
}

bool BuilderApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  splash_ = !parser.Found("no-splash");
  memory_profile_ = parser.Found("memory-profile");
  analyze_ = parser.Found("analyze");
  parser.Found("source", &source_);
  parser.Found("target", &target_);
  parser.Found("screenshot", &screenshot_);
  parser.Found("properties-screenshot", &properties_screenshot_);
  parser.Found("preparation-screenshot", &preparation_screenshot_);
  return wxApp::OnCmdLineParsed(parser);
}

bool BuilderApp::OnInit() {
  if (!wxApp::OnInit()) return false;
  SetAppName("Brambleworth");
  if (!memory_profile_) {
    UserProfileStore user = OpenUserProfileStore();
    if (user.store && !user.problem.ok())
      wxMessageBox(ToWx(user.problem.message()) + "\n\nThe builder starts with its default settings.",
                   ToWx(kProductCaption), wxOK | wxICON_WARNING);
    profile_ = std::move(user.store);
  }
  if (!profile_) profile_ = std::make_unique<MemoryProfileStore>();
  ApplyStartUpDefaults(variables_, FindStartUpFolders());
  if (splash_) new Splash([this] { OpenMainFrame(); });
  else OpenMainFrame();
  return true;
}

void BuilderApp::OpenMainFrame() {
  frame_ = new MainFrame(variables_, *profile_);
  frame_->Show();
  SetTopWindow(frame_);
  // A missing library is reported once, over the window, which stays open.
  frame_->BindLibraries();
  // The tour greets a person starting the builder, not a script.
  if (splash_) frame_->CallAfter([frame = frame_] { frame->ShowTourAtStart(); });
  if (!source_.empty()) frame_->SetFolder(true, PathFromWx(source_));
  if (!target_.empty()) frame_->SetFolder(false, PathFromWx(target_));
  if (analyze_ || !screenshot_.empty() || !properties_screenshot_.empty() || !preparation_screenshot_.empty())
    CallAfter([this] { RunScript(); });
}

void BuilderApp::RunScript() {
  if (analyze_) frame_->StartAnalysisNow();
  if (screenshot_.empty() && properties_screenshot_.empty() && preparation_screenshot_.empty()) return;
  // Let the window settle (the analysis, layout, tree expansion, repaint)
  // before reading the screen.
  script_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (frame_->workflow().running() || frame_->progress_window()) {
      script_timer_.StartOnce(200);
      return;
    }
    frame_->Raise();
    frame_->Update();
    bool saved = true;
    if (!screenshot_.empty()) saved = SaveWindowPng(frame_, screenshot_) && saved;
    if (!properties_screenshot_.empty()) saved = SaveWindowPng(frame_->properties(), properties_screenshot_) && saved;
    if (!saved) exit_code_ = 1;
    if (!preparation_screenshot_.empty()) {
      // The Build command opens its preparation dialog modally; a timer
      // inside that dialog's loop takes the picture and closes it.
      dialog_timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows) {
          auto* dialog = dynamic_cast<wxDialog*>(window);
          if (dialog == nullptr || !dialog->IsModal()) continue;
          dialog->Raise();
          dialog->Update();
          if (!SaveWindowPng(dialog, preparation_screenshot_)) exit_code_ = 1;
          dialog->EndModal(wxID_CANCEL);
          return;
        }
        dialog_timer_.StartOnce(200);
      });
      dialog_timer_.StartOnce(800);
      frame_->RunCommand(cmd::kBuild);
    }
    frame_->session().SetModified(false);
    frame_->Close(true);
  });
  script_timer_.StartOnce(1500);
}

}  // namespace
}  // namespace bw::builder::ui

wxIMPLEMENT_APP(bw::builder::ui::BuilderApp);
