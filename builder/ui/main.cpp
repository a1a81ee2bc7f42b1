// The desktop builder. Besides what a user starts it with, it takes a few
// options for scripts and tests: --no-splash, --memory-profile (settings in
// memory only, the user's settings untouched), --source and --target folders,
// --analyze, --build ARCHIVE (analyse, build every item into ARCHIVE, close;
// the exit code says whether it was built), and --screenshot /
// --properties-screenshot / --preparation-screenshot PNG paths after which
// it closes (where the toolkit can write PNG). --version and --help are
// answered on standard output before the toolkit starts, so they work where
// there is no display.
#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>
#include <wx/msgout.h>
#include <wx/timer.h>

#include <cstdio>
#include <memory>
#include <string>

#include "builder/project/profile_store.h"
#include "builder/project/project_variables.h"
#include "builder/project/startup_defaults.h"
#include "builder/project/variable_names.h"
#include "builder/ui/command_table.h"
#include "builder/ui/wx/main_frame.h"
#include "builder/ui/wx/properties_pane.h"
#include "builder/ui/wx/screenshot.h"
#include "builder/ui/wx/splash.h"
#include "builder/ui/wx/wx_text.h"
#include "core/platform/fs.h"
#include "core/text/path.h"

namespace bw::builder::ui {
namespace {

// A line for whoever started a scripted run.
void Say(const wxString& line) {
  std::fputs((line + "\n").utf8_str().data(), stderr);
  std::fflush(stderr);
}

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
  void RunBuildScript();

  bool splash_ = true;
  bool memory_profile_ = false;
  bool analyze_ = false;
  wxString source_, target_, build_archive_, screenshot_, properties_screenshot_, preparation_screenshot_;
  wxTimer dialog_timer_;
  std::unique_ptr<ProfileStore> profile_;
  ProjectVariables variables_;
  MainFrame* frame_ = nullptr;
  wxTimer script_timer_;
  int exit_code_ = 0;
};

// The builder's own options, for the toolkit's parser and for the answer
// given before the toolkit starts.
void DescribeOptions(wxCmdLineParser& parser) {
  parser.AddSwitch("", "no-splash", "start without the splash screen");
  parser.AddSwitch("", "memory-profile", "keep the builder's settings in memory only");
  parser.AddOption("", "source", "the source (older) folder");
  parser.AddOption("", "target", "the target (newer) folder");
  parser.AddSwitch("", "analyze", "analyse the two folders once the window is up");
  parser.AddOption("", "build", "analyse, build every item into this archive, then close");
  parser.AddOption("", "screenshot", "save the main window as this PNG, then close");
  parser.AddOption("", "properties-screenshot", "save the properties pane as this PNG, then close");
  parser.AddOption("", "preparation-screenshot", "open the build preparation dialog, save it as this PNG, then close");
}

void BuilderApp::OnInitCmdLine(wxCmdLineParser& parser) {
  wxApp::OnInitCmdLine(parser);
  DescribeOptions(parser);
}

#if !defined(__WXMSW__)
// --help and --version, answered before the toolkit starts: it needs a
// display, and a script asking for the version or the options has none.
// Returns the exit status, or -1 when the window is to start.
int AnswerWithoutWindow(int argc, char** argv) {
  wxCmdLineParser parser(argc, argv);
  parser.AddSwitch("h", "help", "show this help message", wxCMD_LINE_OPTION_HELP);
  parser.AddSwitch("", "version", "print the builder's version and exit");
  DescribeOptions(parser);
  // A mistake is the toolkit's to report, once, when it parses the same line.
  class Silent : public wxMessageOutput {
    void Output(const wxString&) override {}
  } silent;
  wxMessageOutput* const previous = wxMessageOutput::Set(&silent);
  const int parsed = parser.Parse(/*giveUsage=*/false);
  wxMessageOutput::Set(previous);
  if (parsed == -1) {
    std::fputs(parser.GetUsageString().utf8_str().data(), stdout);
    return 0;
  }
  if (parsed == 0 && parser.Found("version")) {
    std::printf("%s\n", std::string(kProductCaption).c_str());
    return 0;
  }
  return -1;
}
#endif

bool BuilderApp::OnCmdLineParsed(wxCmdLineParser& parser) {
  splash_ = !parser.Found("no-splash");
  memory_profile_ = parser.Found("memory-profile");
  analyze_ = parser.Found("analyze");
  parser.Found("source", &source_);
  parser.Found("target", &target_);
  parser.Found("build", &build_archive_);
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
  if (!build_archive_.empty()) {
    // Nothing waits for a person: not a missing library's message either.
    frame_->SetShellOpener([](const wxString&) {});
    frame_->SetMessageBoxFunction([](const wxString& text, const wxString& caption, long style) {
      Say(caption + ": " + text);
      return (style & wxYES_NO) ? wxNO : wxOK;
    });
    // Nor any dialog (the library error, the post-build actions): each is
    // closed as Cancel would close it.
    dialog_timer_.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
      for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog != nullptr && dialog->IsModal()) {
          Say("closed the dialog '" + dialog->GetTitle() + "'");
          dialog->EndModal(wxID_CANCEL);
        }
      }
    });
    dialog_timer_.Start(200);
  }
  frame_->Show();
  SetTopWindow(frame_);
  // A missing library is reported once, over the window, which stays open.
  frame_->BindLibraries();
  // The tour greets a person starting the builder, not a script.
  if (splash_) frame_->CallAfter([frame = frame_] { frame->ShowTourAtStart(); });
  if (!source_.empty()) frame_->SetFolder(true, PathFromWx(source_));
  if (!target_.empty()) frame_->SetFolder(false, PathFromWx(target_));
  if (!build_archive_.empty()) {
    CallAfter([this] { RunBuildScript(); });
    return;
  }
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

// A scripted run of the road without a person: the analysis, then a build of
// every item into the archive named, then the window closes. Messages go to
// the standard error instead of a box (see OpenMainFrame).
void BuilderApp::RunBuildScript() {
  const std::u16string archive = PathFromWx(build_archive_);
  const SplitPathResult split = SplitPath(archive);
  variables_.WriteText(var::kBrambleworthArchivePath, AsFolderRoot(split.directory));
  variables_.WriteText(var::kBrambleworthArchiveName, std::u16string(split.name));
  exit_code_ = 1;  // until the archive is there
  frame_->StartAnalysisNow();
  script_timer_.Bind(wxEVT_TIMER, [this, archive, building = false](wxTimerEvent&) mutable {
    // A dialog's caller is still on the stack until its loop has ended: the
    // window closes on a tick of the main loop, never under a dialog.
    const bool in_dialog = wxEventLoopBase::GetActive() != GetMainLoop();
    if (in_dialog || frame_->workflow().running() || frame_->progress_window()) {
      script_timer_.StartOnce(200);
      return;
    }
    if (!building) {
      building = true;
      if (frame_->list_model().rows().empty()) {
        Say("the analysis found nothing to build");
      } else {
        frame_->StartBuildNow();
        script_timer_.StartOnce(200);
        return;
      }
    } else if (frame_->workflow().last_built_archive() == archive && platform::IsRegularFile(archive)) {
      Say("built " + PathToWx(archive));
      exit_code_ = 0;
    } else {
      Say("no archive was built at " + PathToWx(archive));
    }
    frame_->session().SetModified(false);
    frame_->Close(true);
  });
  script_timer_.StartOnce(500);
}

}  // namespace
}  // namespace bw::builder::ui

#if defined(__WXMSW__)
wxIMPLEMENT_APP(bw::builder::ui::BuilderApp);
#else
wxIMPLEMENT_APP_NO_MAIN(bw::builder::ui::BuilderApp);

int main(int argc, char** argv) {
  if (const int status = bw::builder::ui::AnswerWithoutWindow(argc, argv); status >= 0) return status;
  return wxEntry(argc, argv);
}
#endif
