// The builder's dialogs on a real X display (CTest runs them under xvfb-run).
// Each modal dialog is driven as the road test drives it: once it is up, the
// active modal dialog's default item gets a button event. With
// BW_DIALOG_SHOTS=DIR every dialog is also saved there as a PNG.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/collpane.h>
#include <wx/dirctrl.h>
#include <wx/image.h>
#include <wx/hyperlink.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "builder/ui/wx/gui_test_support.h"
#include "builder/ui/wx/about_dialog.h"
#include "builder/ui/wx/build_preparation_dialog.h"
#include "builder/ui/wx/post_build_dialog.h"
#include "builder/ui/wx/product_tour_dialog.h"
#include "builder/ui/wx/progress_window.h"
#include "builder/ui/wx/screenshot.h"
#include "builder/ui/wx/select_folders_dialog.h"
#include "builder/ui/wx/sfx_preparation_dialog.h"
#include "builder/ui/wx/task_dialog.h"
#include "builder/ui/wx/wx_text.h"
#include "builder/workflow/build_workflow.h"
#include "core/text/path.h"

namespace bw::builder::ui {
namespace {

namespace fs = std::filesystem;
using testing::ActiveModalDialog;
using testing::Press;
using testing::Pump;
using testing::PumpUntil;

// Does nothing unless BW_DIALOG_SHOTS names a directory. Events are pumped first so the window has
// painted, and a failed save is reported under the shot's name.
void Shot(wxWindow* window, const char* name) {
  const char* dir = std::getenv("BW_DIALOG_SHOTS");
  if (!dir || !*dir) return;
  Pump(200);
  EXPECT_TRUE(SaveWindowPng(window, wxString::FromUTF8(dir) + "/" + name + ".png")) << name;
}

// Presses whatever the dialog names as its default item, which is the control Enter would trigger,
// even when that control is disabled.
void PressDefault(wxDialog* dialog) { Press(dialog->GetDefaultItem()); }

// Runs `act` on the modal dialog the next call opens, once it has been on
// screen long enough to be painted. A dialog still open after `act` has its
// Cancel pressed, so a failing test never hangs.
class WhenModal {
 public:
  // Polls every 50 ms for an active modal dialog; the driver must be created before the call that
  // opens the dialog.
  explicit WhenModal(std::function<void(wxDialog*)> act) : act_(std::move(act)) {
    timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
    timer_.Start(50);
  }
  // Stopping the timer keeps a tick from reaching a driver that no longer exists.
  ~WhenModal() { timer_.Stop(); }
  bool acted() const { return acted_; }

 private:
  // shown_ticks_ counts only ticks that find a modal dialog and never resets, so the action runs
  // on the eighth such tick, roughly 400 ms after the dialog appears. The timer stops first, so a
  // dialog opened by the action is not driven again.
  void Tick() {
    wxDialog* dialog = ActiveModalDialog();
    if (!dialog || ++shown_ticks_ < 8) return;
    timer_.Stop();
    acted_ = true;
    act_(dialog);
    // If the action left the dialog open, the test records a failure and ends it, so ShowModal
    // returns and the test cannot hang.
    if (dialog->IsModal()) {
      ADD_FAILURE() << "the dialog is still open: " << dialog->GetTitle();
      dialog->EndModal(wxID_CANCEL);
    }
  }

  std::function<void(wxDialog*)> act_;
  wxTimer timer_;
  int shown_ticks_ = 0;
  bool acted_ = false;
};

// Casts to the expected dialog class; a mismatch records a non-fatal failure naming the dialog's
// title and yields null.
template <typename T>
T* As(wxDialog* dialog) {
  auto* typed = dynamic_cast<T*>(dialog);
  EXPECT_NE(typed, nullptr) << dialog->GetTitle();
  return typed;
}

// Builds the analysis question. When already_analyzed is true, the first link is relabelled and
// its third field is false; the analyzed case checks that this field decides whether the link is
// enabled. The default still points at that link.
HostQuestion AnalyzeQuestion(bool already_analyzed) {
  HostQuestion q;
  q.title = u"Analyze Folders Content!";
  q.instruction = u"You are about to analyze the files from:\n\n \\home\\pub\\v7\\\n \\home\\pub\\v8\\";
  q.content = u"Files will be analyzed and each file will be categorized and inserted into the list below! ";
  q.footer_icon = MessageIcon::kWarning;
  q.footer = u"Please note, depending on many factors, this operation may be time consuming."
             u"\nIf no file reviews are necessary then please skip this step and select 'Start Build!'!";
  q.width = 300;
  q.links = {{kStartAnalysisLink, already_analyzed ? u"Folders already analyzed!" : u"Start Analysis!",
              !already_analyzed},
             {kStartBuildLink, u"Start Build!", true},
             {kCloseLink, u"Close!", true}};
  q.default_id = kStartAnalysisLink;
  return q;
}

// Table-driven: each case pairs a question and an action with the answer ShowTaskDialog must
// return.
TEST(TaskDialogTest, AnswersWithTheLinkPressedOrCancel) {
  HostQuestion exclusion = AnalyzeQuestion(false);
  exclusion.expanded_text = u"Press 'Exclude all ...' to exclude all unchecked items.";
  exclusion.collapsed_label = u"Click for more information.";
  exclusion.expanded_label = u"Click to hide extra information.";
  HostQuestion yes_no;
  yes_no.title = u"Brambleworth";
  yes_no.instruction = kSelectFoldersQuestion;
  yes_no.buttons = QuestionButtons::kYesNo;

  const struct {
    const char* name;
    HostQuestion question;
    std::function<void(wxDialog*)> act;
    int32_t answer;
  } cases[] = {
      {"task_dialog", AnalyzeQuestion(false), PressDefault, kStartAnalysisLink},
      {"task_dialog_second_link", AnalyzeQuestion(false),
       [](wxDialog* d) { Press(As<TaskDialog>(d)->link(kStartBuildLink)); }, kStartBuildLink},
      // A disabled default link leaves Enter to Cancel.
      {"task_dialog_analyzed", AnalyzeQuestion(true),
       [](wxDialog* d) {
         EXPECT_FALSE(As<TaskDialog>(d)->link(kStartAnalysisLink)->IsEnabled());
         PressDefault(d);
       },
       kAnswerCancel},
      {"task_dialog_expanded", exclusion,
       [](wxDialog* d) {
         // The expander starts collapsed with its collapsed label; expanding must change the label
         // and make the dialog taller.
         wxCollapsiblePane* expander = As<TaskDialog>(d)->expander();
         ASSERT_NE(expander, nullptr);
         EXPECT_EQ(As<TaskDialog>(d)->expander_label(), "Click for more information.");
         const int collapsed_height = d->GetSize().y;
         // Expand() sends no change event, so the test builds one by hand (false meaning now
         // expanded) for the dialog to relabel and resize.
         expander->Expand();
         wxCollapsiblePaneEvent changed(expander, expander->GetId(), false);
         expander->GetEventHandler()->ProcessEvent(changed);
         EXPECT_EQ(As<TaskDialog>(d)->expander_label(), "Click to hide extra information.");
         EXPECT_GT(d->GetSize().y, collapsed_height);
         Pump(200);
         Shot(d, "task_dialog_expanded");
         // Ends the dialog directly, so the expected answer is kAnswerCancel.
         d->EndModal(wxID_CANCEL);
       },
       kAnswerCancel},
      {"yes_no", yes_no, PressDefault, kAnswerYes},
  };
  // Each case gets its own driver; SCOPED_TRACE tags any failure with the case name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WhenModal driver([&c](wxDialog* d) {
      Shot(d, c.name);
      c.act(d);
    });
    EXPECT_EQ(ShowTaskDialog(nullptr, c.question), c.answer);
    // Fails if no modal dialog ever appeared for the driver to act on.
    EXPECT_TRUE(driver.acted());
  }
}

// The library error dialog must show the fixed title, default to Cancel and put the reason behind
// an expander with its own label.
TEST(TaskDialogTest, LibraryErrorShowsTheReasonBehindTheExpander) {
  LibraryErrorReport report{u"Brambleworth_Encoder_x64.dll", u"cannot open shared object file"};
  WhenModal driver([](wxDialog* d) {
    auto* task = As<TaskDialog>(d);
    EXPECT_EQ(d->GetTitle(), "FATAL ERROR!");
    EXPECT_EQ(d->GetDefaultItem()->GetId(), wxID_CANCEL);
    ASSERT_NE(task->expander(), nullptr);
    EXPECT_EQ(task->expander_label(), "Click here for more information.");
    Shot(d, "library_error");
    PressDefault(d);
  });
  ShowLibraryErrorDialog(nullptr, report);
  EXPECT_TRUE(driver.acted());
}

// The progress window is modeless, so it is shown and pumped directly instead of through
// WhenModal.
TEST(ProgressWindowTest, StopCallsTheHandlerAndHides) {
  auto* window = new ProgressWindow(nullptr);
  int stops = 0;
  window->SetStopHandler([&stops] { ++stops; });
  window->Show();
  Pump(200);
  const wxSize size = window->GetSize();
  // A line far wider than the window, about 300 characters; the window's size must stay as it was.
  const wxString long_line = "Currently processing item: " + wxString('x', 300) + "/end.bin";
  window->SetLine(long_line);
  Pump(200);
  EXPECT_EQ(window->GetSize(), size) << "a long line must not widen the window";
  EXPECT_EQ(window->line(), long_line);
  // The '&' in the path checks in the screenshot that the line is shown literally.
  window->SetLine("Currently processing item: /home/pub/v8/bin/a&b.dll");
  Pump(200);
  Shot(window, "progress_window");

  // Stop is the default item; pressing it calls the stop handler once and hides the window.
  EXPECT_EQ(window->GetDefaultItem(), window->stop_button());
  Press(window->GetDefaultItem());
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(window->IsShown());

  // Closing the window is stopping too; the window stays for its owner.
  window->Show();
  Pump(100);
  // Close is vetoed (returns false), the stop handler runs a second time, and the window is hidden
  // rather than destroyed.
  EXPECT_FALSE(window->Close());
  EXPECT_EQ(stops, 2);
  EXPECT_FALSE(window->IsShown());
  // The window was created with new and the close was vetoed, so the test destroys it and pumps to
  // let the deferred destruction finish.
  window->Destroy();
  Pump(50);
}

// names_fixed picks the tutorial archive name and analyzed picks the status line. The folders are
// in system form with backslashes and a final separator.
BuildPreparation Preparation(bool analyzed, bool names_fixed) {
  BuildPreparation p;
  p.archive_name = names_fixed ? u"tutorial_brambleworth.archive" : u"update.archive";
  p.archive_folder = u"\\home\\pub\\out\\";
  p.source_folder = u"\\home\\pub\\Application v7.0\\";
  p.target_folder = u"\\home\\pub\\Application v8.0\\";
  p.analyzed = analyzed;
  p.names_fixed = names_fixed;
  p.status_line = analyzed ? u"Source and Target Folders have been analyzed! Press Build to continue building the "
                             u"Brambleworth archive!"
                           : u"Source and Target Folders have not been analyzed!";
  return p;
}

// The field shows "\home\pub\out\" converted to "/home/pub/out/". The test edits the name and
// folder, then expects the answer to convert "/srv/builds/v8" back to "\srv\builds\v8\" with a
// final backslash.
TEST(BuildPreparationTest, BuildNeedsANameAndReturnsTheFolderInSystemForm) {
  int options_opened = 0;
  WhenModal driver([&](wxDialog* d) {
    auto* dialog = As<BuildPreparationDialog>(d);
    EXPECT_EQ(d->GetTitle(), "Preparing to build Brambleworth Archive");
    EXPECT_EQ(d->GetDefaultItem(), dialog->build_button());
    EXPECT_TRUE(dialog->analyze_button()->IsShown());
    EXPECT_TRUE(dialog->name_edit()->IsEditable());
    EXPECT_EQ(dialog->folder_edit()->GetValue(), "/home/pub/out/");
    Shot(d, "build_preparation");

    dialog->name_edit()->SetValue("");
    EXPECT_FALSE(dialog->build_button()->IsEnabled());
    // Build is disabled with an empty name, yet the press still arrives; the dialog must ignore it
    // and stay open.
    PressDefault(d);
    EXPECT_TRUE(d->IsModal()) << "Build without a name must not close the dialog";

    // The handler is bound on the link control, so the event goes to that control's handler, found
    // by its label.
    wxHyperlinkEvent link(dialog, wxID_ANY, "");
    dialog->FindWindowByLabel("Brambleworth Build Options")->GetEventHandler()->ProcessEvent(link);
    EXPECT_EQ(options_opened, 1);

    dialog->name_edit()->SetValue("next.archive");
    dialog->folder_edit()->SetValue("/srv/builds/v8");
    EXPECT_TRUE(dialog->build_button()->IsEnabled());
    PressDefault(d);
  });
  const BuildPreparationAnswer answer =
      ShowBuildPreparationDialog(nullptr, Preparation(false, false), [&] { ++options_opened; });
  EXPECT_TRUE(driver.acted());
  EXPECT_EQ(answer.choice, PreparationChoice::kBuild);
  EXPECT_EQ(answer.archive_name, u"next.archive");
  EXPECT_EQ(answer.archive_folder, u"\\srv\\builds\\v8\\");
}

// First a dialog closed through Analyze, then one in the analyzed, fixed-name tutorial state.
TEST(BuildPreparationTest, AnalyzedAndTutorialStates) {
  {
    // The inner scope destroys the first driver, and stops its timer, before the second driver is
    // created.
    WhenModal driver([](wxDialog* d) { Press(As<BuildPreparationDialog>(d)->analyze_button()); });
    EXPECT_EQ(ShowBuildPreparationDialog(nullptr, Preparation(false, false), {}).choice,
              PreparationChoice::kAnalyze);
  }
  WhenModal driver([](wxDialog* d) {
    auto* dialog = As<BuildPreparationDialog>(d);
    EXPECT_FALSE(dialog->analyze_button()->IsShown());
    EXPECT_TRUE(dialog->status()->GetLabelText().starts_with("Source and Target Folders have been analyzed!"));
    EXPECT_FALSE(dialog->name_edit()->IsEditable());
    EXPECT_FALSE(dialog->folder_edit()->IsEditable());
    EXPECT_FALSE(dialog->browse_button()->IsEnabled());
    EXPECT_TRUE(dialog->build_button()->IsEnabled());
    Shot(d, "build_preparation_tutorial");
    d->EndModal(wxID_CANCEL);
  });
  // EndModal bypasses the Close button, yet the answer is kClose because that is the default
  // choice.
  EXPECT_EQ(ShowBuildPreparationDialog(nullptr, Preparation(true, true), {}).choice, PreparationChoice::kClose);
}

// Deploy must be the default and Automate disabled. The folder link and the checkbox each fire
// their callback once, and the checkbox reports true.
TEST(PostBuildTest, DeployIsTheDefaultAndTheCallbacksFire) {
  int shown_in_folder = 0;
  std::vector<bool> box_values;
  PostBuildActions actions;
  actions.archive_path = u"\\home\\pub\\out\\update.archive";
  actions.show_in_folder = [&] { ++shown_in_folder; };
  actions.do_not_show_changed = [&](bool value) { box_values.push_back(value); };
  WhenModal driver([&](wxDialog* d) {
    auto* dialog = As<PostBuildDialog>(d);
    EXPECT_EQ(d->GetTitle(), "Brambleworth Post-Build Actions");
    EXPECT_EQ(d->GetDefaultItem(), dialog->deploy_button());
    EXPECT_FALSE(dialog->automate_button()->IsEnabled());
    Shot(d, "post_build");
    wxHyperlinkEvent link(dialog->folder_link(), dialog->folder_link()->GetId(), "");
    dialog->folder_link()->GetEventHandler()->ProcessEvent(link);
    dialog->do_not_show_box()->SetValue(true);
    // SetValue emits no checkbox event, so the test sends one itself with the new state in its
    // int.
    wxCommandEvent toggled(wxEVT_CHECKBOX, dialog->do_not_show_box()->GetId());
    toggled.SetInt(1);
    dialog->do_not_show_box()->GetEventHandler()->ProcessEvent(toggled);
    PressDefault(d);
  });
  EXPECT_EQ(ShowPostBuildDialog(nullptr, actions), PostBuildChoice::kDeploy);
  EXPECT_TRUE(driver.acted());
  EXPECT_EQ(shown_in_folder, 1);
  EXPECT_EQ(box_values, std::vector<bool>{true});
}

// An empty name calls nothing. The second press reaches the deploy callback, which fails and must
// leave the dialog open. The third succeeds, so exactly two calls are made, the last with the
// output folder and the typed name.
TEST(DeployPreparationTest, AFailedDeployKeepsTheDialogOpen) {
  DeployPreparation p;
  p.archive_path = u"\\home\\pub\\out\\update.v8.archive";
  p.output_folder = u"\\home\\pub\\installers\\";
  std::vector<std::pair<std::u16string, std::u16string>> calls;
  bool succeed = false;
  WhenModal driver([&](wxDialog* d) {
    auto* dialog = As<DeployPreparationDialog>(d);
    EXPECT_EQ(d->GetTitle(), "Preparing to deploy Brambleworth ");
    EXPECT_EQ(d->GetDefaultItem(), dialog->deploy_button());
    // The default name follows the archive: "update.v8.archive" becomes "update.v8.exe".
    EXPECT_EQ(dialog->name_edit()->GetValue(), "update.v8.exe");
    Shot(d, "deploy_preparation");

    dialog->name_edit()->SetValue("");
    EXPECT_FALSE(dialog->deploy_button()->IsEnabled());
    PressDefault(d);
    EXPECT_TRUE(calls.empty());

    dialog->name_edit()->SetValue("setup.exe");
    PressDefault(d);
    EXPECT_TRUE(d->IsModal()) << "a failed deploy must keep the dialog open";
    succeed = true;
    PressDefault(d);
  });
  const bool deployed = ShowDeployPreparationDialog(nullptr, p, {}, [&](const std::u16string& folder,
                                                                         const std::u16string& name) {
    calls.emplace_back(folder, name);
    return succeed;
  });
  EXPECT_TRUE(deployed);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].first, u"\\home\\pub\\installers\\");
  EXPECT_EQ(calls[1].second, u"setup.exe");

  // With fixed names, both fields are read-only and Browse is disabled; cancelling makes the
  // dialog return false.
  p.file_name = u"tutorial_brambleworth.exe";
  p.names_fixed = true;
  WhenModal fixed([](wxDialog* d) {
    auto* dialog = As<DeployPreparationDialog>(d);
    EXPECT_FALSE(dialog->name_edit()->IsEditable());
    EXPECT_FALSE(dialog->folder_edit()->IsEditable());
    EXPECT_FALSE(dialog->browse_button()->IsEnabled());
    d->EndModal(wxID_CANCEL);
  });
  EXPECT_FALSE(ShowDeployPreparationDialog(nullptr, p, {}, {}));
}

// Creates two real folders under a temporary directory made unique by the process id; the source
// is preset and the target is chosen by activating a tree item.
TEST(SelectFoldersTest, DoubleClickChoosesAndOkReturnsBoth) {
  const fs::path base = fs::temp_directory_path() / ("bw_dialogs_" + std::to_string(::getpid()));
  fs::create_directories(base / "v7_old");
  fs::create_directories(base / "v8_new");
  const std::u16string source = AsFolderRoot(PathFromWx(wxString((base / "v7_old").string())));
  WhenModal driver([&](wxDialog* d) {
    auto* dialog = As<SelectFoldersDialog>(d);
    EXPECT_EQ(d->GetDefaultItem()->GetId(), wxID_OK);
    EXPECT_EQ(dialog->link(SelectFoldersDialog::kSource)->GetLabel(), wxString((base / "v7_old").string()));
    wxGenericDirCtrl* tree = dialog->tree(SelectFoldersDialog::kTarget);
    // ExpandPath leaves the selection on the target folder, which the activation event below uses
    // as its item.
    ASSERT_TRUE(tree->ExpandPath(wxString((base / "v8_new").string())));
    wxTreeCtrl* control = tree->GetTreeCtrl();
    wxTreeEvent activated(wxEVT_TREE_ITEM_ACTIVATED, control, control->GetSelection());
    control->GetEventHandler()->ProcessEvent(activated);
    EXPECT_EQ(dialog->link(SelectFoldersDialog::kTarget)->GetLabel(), wxString((base / "v8_new").string()));
    Pump(200);
    Shot(d, "select_folders");
    PressDefault(d);
  });
  const auto chosen = ShowSelectFoldersDialog(nullptr, source, u"");
  // The folders are removed before the assertions, so a failed check still leaves no directories
  // behind.
  fs::remove_all(base);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->first, source);
  EXPECT_EQ(chosen->second, AsFolderRoot(PathFromWx(wxString((base / "v8_new").string()))));
}

// The about dialog must show the version and close on its default button. The tour starts with
// Previous disabled, and Enter walks every page and then closes it.
TEST(AboutAndTourTest, DefaultButtonsCloseThemAndTheTourKeepsItsBox) {
  WhenModal about([](wxDialog* d) {
    EXPECT_EQ(d->GetDefaultItem()->GetId(), wxID_OK);
    EXPECT_NE(d->FindWindowByLabel("2.1.0.7"), nullptr);
    Shot(d, "about");
    PressDefault(d);
  });
  ShowAboutDialog(nullptr, {"2.1.0.7", "", "https://example.org/brambleworth"});
  EXPECT_TRUE(about.acted());

  std::vector<bool> changes;
  WhenModal tour([&](wxDialog* d) {
    auto* dialog = As<ProductTourDialog>(d);
    EXPECT_FALSE(dialog->previous_button()->IsEnabled());
    dialog->do_not_show_box()->SetValue(false);
    // As with the post-build box, SetValue alone fires nothing, so the event carries the
    // unchecking to the change callback.
    wxCommandEvent toggled(wxEVT_CHECKBOX, dialog->do_not_show_box()->GetId());
    dialog->do_not_show_box()->GetEventHandler()->ProcessEvent(toggled);
    // Enter walks the pages and closes the tour on the last one.
    for (int page = 0; page < ProductTourDialog::kPageCount; ++page) {
      EXPECT_EQ(dialog->page(), page);
      EXPECT_EQ(d->GetDefaultItem(), page + 1 < ProductTourDialog::kPageCount ? dialog->next_button()
                                                                                 : dialog->close_button());
      Pump(150);
      Shot(d, ("product_tour_" + std::to_string(page + 1)).c_str());
      PressDefault(d);
    }
  });
  // The tour answers false here and reports the box change exactly once, as false.
  EXPECT_FALSE(ShowProductTour(nullptr, true, [&](bool value) { changes.push_back(value); }));
  EXPECT_EQ(changes, std::vector<bool>{false});
}

}  // namespace
}  // namespace bw::builder::ui
