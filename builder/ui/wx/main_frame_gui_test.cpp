// The real main window on a real X display (CTest runs it under xvfb-run):
// the whole road from two folders to an installer through the real dialogs,
// Stop, the modified-project question and auto-save. Without a display the
// test reports itself skipped.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/propgrid/manager.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "builder/ui/command_table.h"
#include "builder/ui/wx/gui_test_support.h"
#include "builder/ui/wx/analysis_list_view.h"
#include "builder/ui/wx/main_frame.h"
#include "builder/ui/wx/navigation_pane.h"
#include "builder/ui/wx/output_pane.h"
#include "builder/ui/wx/progress_window.h"
#include "builder/ui/wx/properties_pane.h"
#include "builder/ui/wx/wx_text.h"
#include "core/text/utf16.h"

namespace bw::builder::ui {
namespace {

namespace fs = std::filesystem;
using testing::ActiveModalDialog;
using testing::Press;
using testing::Pump;
using testing::PumpUntil;

void Put(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("bw_gui_" + std::to_string(::getpid()));
    fs::remove_all(base_);
    const std::string shared(4000, 's');
    std::string changed(200000, 'u');
    Put(base_ / "old" / "same.txt", shared);
    Put(base_ / "new" / "same.txt", shared);
    Put(base_ / "old" / "app.bin", changed);
    changed.insert(5000, 300, 'x');
    Put(base_ / "new" / "app.bin", changed);
    Put(base_ / "old" / "was_here.dat", std::string(7000, 'm'));
    Put(base_ / "new" / "sub" / "moved.dat", std::string(7000, 'm'));
    Put(base_ / "new" / "fresh.txt", std::string(3000, 'f'));
    Put(base_ / "new" / "zero.txt", "");
    fs::create_directories(base_ / "new" / "emptydir");
  }
  void TearDown() override { fs::remove_all(base_); }

  std::u16string Folder(const char* name) const { return PathFromWx(wxString((base_ / name).string())); }

  fs::path base_;
};

// Presses the default button of every modal dialog that opens while a
// command runs, as a user pressing Enter would, and records the titles.
class DialogPresser : public wxTimer {
 public:
  DialogPresser() { Start(50); }
  ~DialogPresser() override { Stop(); }
  void Notify() override {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<wxDialog*>(window);
      if (dialog == nullptr || !dialog->IsModal() || !dialog->IsShown() || dialog == pressed_) continue;
      titles.push_back(dialog->GetTitle());
      wxWindow* button = dialog->GetDefaultItem();
      if (button == nullptr) {
        ADD_FAILURE() << "no default button in '" << dialog->GetTitle() << "'";
        dialog->EndModal(wxID_CANCEL);
        continue;
      }
      pressed_ = dialog;
      Press(button);
      return;
    }
  }
  std::vector<wxString> titles;

 private:
  wxDialog* pressed_ = nullptr;
};

// A frame as the builder opens it, with the libraries bound from beside the
// test, its message boxes recorded and answered, and nothing opened in a
// file manager.
struct Frame {
  explicit Frame(ProjectVariables& variables) {
    frame = new MainFrame(variables, profile);
    frame->SetMessageBoxFunction([this](const wxString& text, const wxString&, long style) {
      messages.push_back(text);
      return (style & wxYES_NO) ? answer : wxOK;
    });
    frame->SetShellOpener([this](const wxString& path) { opened.push_back(path); });
    frame->Show();
    frame->BindLibraries();
    Pump(200);
  }
  ~Frame() {
    frame->session().SetModified(false);
    frame->Close(true);
    Pump(200);
  }
  bool RunIsOver() const { return !frame->workflow().running() && frame->progress_window() == nullptr; }

  MemoryProfileStore profile;
  MainFrame* frame = nullptr;
  std::vector<wxString> messages;
  std::vector<wxString> opened;
  int answer = wxNO;
};

// The road a publisher takes: two folders, the analysis (through its
// question), the rendered list, one item unchecked with a real click, the
// build (through the preparation dialog and the exclusion question), the
// post-build dialog's Deploy and the deployment dialog. The installer then
// turns a copy of OLD into NEW without the excluded item.
TEST_F(MainFrameTest, AnalyseUncheckBuildAndDeployThroughTheDialogs) {
  ProjectVariables variables;
  variables.WriteText(var::kBrambleworthArchivePath, Folder("out") + u"\\");
  variables.WriteText(var::kBrambleworthArchiveName, u"road.archive");
  variables.WriteText(var::kDefaultInstallerPath, Folder("installers") + u"\\");
  Frame f(variables);
  MainFrame* frame = f.frame;
  EXPECT_EQ(frame->GetTitle(), ToWx(kProductCaption));
  EXPECT_EQ(frame->GetSize(), wxSize(1100, 700));
  EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 3);
  EXPECT_TRUE(f.messages.empty()) << f.messages.front();  // both libraries bound

  // Nothing of the road runs before the folders are set, and Deploy waits for a build.
  for (int id : {cmd::kAnalyze, cmd::kBuild, cmd::kDeploy}) EXPECT_FALSE(frame->RibbonButtonEnabled(id)) << id;
  frame->SetFolder(true, Folder("old"));
  frame->SetFolder(false, Folder("new"));
  EXPECT_TRUE(frame->RibbonButtonEnabled(cmd::kAnalyze));
  EXPECT_FALSE(frame->RibbonButtonEnabled(cmd::kDeploy));
  EXPECT_EQ(frame->navigation()->FolderLabel(true), "Source Folder - " + wxString((base_ / "old").string()));

  {
    DialogPresser presser;
    frame->RunCommand(cmd::kAnalyze);
    ASSERT_TRUE(PumpUntil([&] { return f.RunIsOver() && !frame->list_model().rows().empty(); }, 20000));
    EXPECT_EQ(presser.titles, std::vector<wxString>{"Analyze Folders Content!"});
  }
  EXPECT_TRUE(f.messages.empty()) << f.messages.front();
  EXPECT_NE(frame->output()->LineCount(OutputPane::kAnalysis), 0u);

  // What the control renders: one header and one footer around each group's rows.
  AnalysisListView* view = frame->list_view();
  EXPECT_TRUE(view->IsEnabled());
  wxDataViewCtrl* list = view->list();
  auto* model = view->view_model();
  std::map<wxString, int> rows_by_group;
  wxString group;
  int headers = 0;
  for (unsigned row = 0; row < model->GetCount(); ++row) {
    wxVariant text;
    model->GetValueByRow(text, row, column::kSourceFolder);
    const auto kind = model->PlaceOf(row).kind;
    if (kind == AnalysisDataViewModel::RowKind::kHeader) {
      group = text.GetString();
      ++headers;
    } else if (kind == AnalysisDataViewModel::RowKind::kItem) {
      ++rows_by_group[group];
    }
  }
  const std::map<wxString, int> expected = {
      {ToWx(AnalysisGroupHeader(AnalysisGroup::kEmptyFolders)), 1},
      {ToWx(AnalysisGroupHeader(AnalysisGroup::kSame)), 1},
      {ToWx(AnalysisGroupHeader(AnalysisGroup::kCopyFromOld)), 1},
      {ToWx(AnalysisGroupHeader(AnalysisGroup::kUpdate)), 1},
      {ToWx(AnalysisGroupHeader(AnalysisGroup::kEmptyFiles)), 1},
      {ToWx(AnalysisGroupHeader(AnalysisGroup::kCompress)), 1},
  };
  EXPECT_EQ(rows_by_group, expected);
  EXPECT_EQ(headers, 6);
  EXPECT_EQ(model->GetCount(), 6u + 2 * 6);
  EXPECT_EQ(view->CountLine(0), "6 item(s),  214,300 bytes");

  // Uncheck fresh.txt with a real click on its check box.
  const auto& rows = frame->list_model().rows();
  size_t fresh = 0;
  while (fresh < rows.size() && rows[fresh].cells[column::kTargetName] != u"fresh.txt") ++fresh;
  ASSERT_LT(fresh, rows.size());
  const wxDataViewItem item = model->GetItem(model->RowOfModelRow(fresh));
  list->EnsureVisible(item);
  Pump(200);
  const wxRect cell = list->GetItemRect(item, list->GetColumn(0));
  ASSERT_FALSE(cell.IsEmpty());
  const wxPoint at = list->GetMainWindow()->ClientToScreen(wxPoint(cell.x + 12, cell.y + cell.height / 2));
  wxUIActionSimulator mouse;
  mouse.MouseMove(at);
  Pump(100);
  mouse.MouseClick();
  EXPECT_TRUE(PumpUntil([&] { return !frame->list_model().rows()[fresh].checked; }));
  EXPECT_EQ(view->CountLine(1), "5 item(s),  211,300 bytes");

  // An edit in the properties pane goes straight into the variables.
  wxPropertyGrid* grid = frame->properties()->grid()->GetGrid();
  EXPECT_TRUE(grid->ChangePropertyValue("$DEFAULT_CPU_PRIO$", "NORMAL_PRIORITY_CLASS"));
  EXPECT_TRUE(PumpUntil([&] { return variables.ReadNumber(var::kDefaultCpuPrio) == 3; }));
  EXPECT_FALSE(grid->GetProperty("$CURRENT_FOLDER$")->IsEnabled());

  {
    DialogPresser presser;
    frame->RunCommand(cmd::kBuild);
    ASSERT_TRUE(PumpUntil([&] { return f.RunIsOver() && presser.titles.size() >= 4; }, 30000))
        << presser.titles.size();
    Pump(300);
    const std::vector<wxString> road = {"Preparing to build Brambleworth Archive", "Unselected item(s) found in list!",
                                        "Brambleworth Post-Build Actions", "Preparing to deploy Brambleworth "};
    EXPECT_EQ(presser.titles, road);
  }
  EXPECT_TRUE(f.messages.empty()) << f.messages.front();
  EXPECT_NE(frame->output()->LineCount(OutputPane::kBuilding), 0u);
  const fs::path archive = base_ / "out" / "road.archive";
  const fs::path installer = base_ / "installers" / "road.exe";
  ASSERT_TRUE(fs::is_regular_file(archive));
  ASSERT_TRUE(fs::is_regular_file(installer));
  EXPECT_TRUE(frame->RibbonButtonEnabled(cmd::kDeploy));
  // The archive's folder and then the installer's were shown.
  EXPECT_EQ(f.opened, (std::vector<wxString>{wxString((base_ / "out").string()),
                                             wxString((base_ / "installers").string())}));

  // The customer's side: the installer alone in a copy of OLD.
  const fs::path customer = base_ / "customer";
  fs::copy(base_ / "old", customer, fs::copy_options::recursive);
  const std::string run = "'" + installer.string() + "' --target '" + customer.string() + "' --yes >/dev/null 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0);
  EXPECT_TRUE(fs::is_regular_file(customer / "app.bin"));
  EXPECT_EQ(fs::file_size(customer / "app.bin"), fs::file_size(base_ / "new" / "app.bin"));
  EXPECT_TRUE(fs::is_regular_file(customer / "sub" / "moved.dat"));
  EXPECT_FALSE(fs::exists(customer / "fresh.txt")) << "the unchecked item reached the package";
}

// Stop in the progress window ends a long analysis within a second, with the
// cancel message and an empty list; closing the window during a run stops
// the run and waits for it.
TEST_F(MainFrameTest, StopEndsAnAnalysisWithinASecond) {
  for (int i = 0; i < 3000; ++i) Put(base_ / "new" / "many" / ("f" + std::to_string(i) + ".txt"), std::to_string(i));
  ProjectVariables variables;
  Frame f(variables);
  MainFrame* frame = f.frame;
  // A slow disk: every file the library reports takes 2 ms more, so the
  // analysis would take six seconds.
  frame->SetWorkerProgressHook([] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
  frame->SetFolder(true, Folder("old"));
  frame->SetFolder(false, Folder("new"));
  frame->StartAnalysisNow();
  ASSERT_TRUE(PumpUntil([&] { return frame->progress_window() != nullptr; }));
  EXPECT_FALSE(frame->list_view()->IsEnabled());
  EXPECT_FALSE(frame->RibbonButtonEnabled(cmd::kAnalyze));
  wxWindow* stop = wxWindow::FindWindowByLabel("Stop", frame->progress_window());
  ASSERT_NE(stop, nullptr);
  const auto pressed = std::chrono::steady_clock::now();
  Press(stop);
  ASSERT_TRUE(PumpUntil([&] { return f.RunIsOver(); }, 5000));
  const auto took = std::chrono::steady_clock::now() - pressed;
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_EQ(f.messages, std::vector<wxString>{ToWx(kAnalysisCanceledText)});
  EXPECT_TRUE(frame->list_model().rows().empty());
  EXPECT_TRUE(frame->list_view()->IsEnabled());

  // Closing during a run: the run is stopped and has ended when the window goes.
  frame->StartAnalysisNow();
  ASSERT_TRUE(frame->workflow().running());
  BuildWorkflow& workflow = frame->workflow();
  frame->session().SetModified(false);
  frame->Close(true);
  EXPECT_FALSE(workflow.running());
  f.frame = new MainFrame(variables, f.profile);  // for the fixture's own close
}

// A library that cannot be loaded is reported once, with the library error
// dialog; the window stays, and the analysis later says what is missing.
TEST_F(MainFrameTest, AMissingLibraryIsReportedOnceAndItsUseRefused) {
  ProjectVariables variables;
  Frame f(variables);
  MainFrame* frame = f.frame;
  const std::vector<std::u16string> nowhere = {Folder("no-such-library.so")};
  const std::vector<std::u16string> decoder = DefaultLibraryCandidates(kDecoderLibraryName);
  {
    DialogPresser presser;
    frame->BindLibraries(nowhere, decoder);
    EXPECT_EQ(presser.titles, std::vector<wxString>{"FATAL ERROR!"});
  }
  frame->SetFolder(true, Folder("old"));
  frame->SetFolder(false, Folder("new"));
  {
    DialogPresser presser;
    frame->RunCommand(cmd::kAnalyze);
    ASSERT_TRUE(PumpUntil([&] { return f.RunIsOver() && !f.messages.empty(); }));
    EXPECT_EQ(presser.titles, std::vector<wxString>{"Analyze Folders Content!"});
  }
  EXPECT_EQ(f.messages, std::vector<wxString>{ToWx(kFunctionPointerNotFound)});
  EXPECT_TRUE(frame->IsShown());
}

// The modified-project question before New and Exit, and the auto-save tick
// writing the project file.
TEST_F(MainFrameTest, ModifiedQuestionAndAutoSave) {
  ProjectVariables variables;
  Frame f(variables);
  MainFrame* frame = f.frame;
  frame->SetFolder(true, Folder("old"));
  ASSERT_TRUE(frame->session().modified());

  f.answer = wxCANCEL;  // New, cancelled at the question: nothing changes
  frame->RunCommand(cmd::kNewProject);
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0], ToWx(kSaveModifiedQuestion));
  EXPECT_EQ(variables.ReadText(var::kSourceFolder), Folder("old"));
  frame->RunCommand(cmd::kExit);  // Exit, cancelled: the window stays
  Pump(100);
  EXPECT_TRUE(frame->IsShown());

  f.answer = wxNO;  // New without saving: the folders are gone
  frame->RunCommand(cmd::kNewProject);
  EXPECT_EQ(f.messages.size(), 3u);
  EXPECT_TRUE(variables.ReadText(var::kSourceFolder).empty());
  EXPECT_FALSE(frame->session().modified());

  variables.WriteText(var::kProjectSavePath, Folder("projects") + u"\\");
  variables.WriteText(var::kCurrentProjectName, u"auto");
  variables.WriteNumber(var::kAutoSaveProject, 1);
  fs::create_directories(base_ / "projects");
  frame->autosave_timer().Notify();
  Pump(100);
  EXPECT_TRUE(fs::is_regular_file(base_ / "projects" / "auto.brambleworth_project"));
}

// Not a pass/fail check: prints how long the list takes to show and filter
// 60,000 items, so a slow change shows up in the log.
TEST(AnalysisListViewBenchmark, Fills60000Items) {
  std::vector<FileEntry> old_files(1);
  old_files[0].directory = u"C:\\old";
  old_files[0].name = u"base.bin";
  std::vector<FileEntry> new_files(60000);
  const ActionType actions[] = {ActionType::kSame, ActionType::kCpy1, ActionType::kUpd, ActionType::kNew};
  for (size_t i = 0; i < new_files.size(); ++i) {
    FileEntry& f = new_files[i];
    f.directory = u"C:\\new\\folder" + U16(std::to_string(i % 300));
    f.name = u"file" + U16(std::to_string(i)) + u".dat";
    f.size = 1000 + i;
    f.crc = static_cast<uint32_t>(i * 2654435761u);
    f.action = actions[i % 4];
    f.matched_index = 0;
  }
  std::vector<FolderEntry> folders;
  std::vector<ZeroSizeFileEntry> zero_size;
  AnalysisResults results{&new_files, &old_files, &folders, &zero_size, u"C:\\old", u"C:\\new"};

  auto* frame = new wxFrame(nullptr, wxID_ANY, "benchmark", wxDefaultPosition, wxSize(1000, 600));
  AnalysisListModel model;
  auto* view = new AnalysisListView(frame, model);
  frame->Show();
  Pump(100);
  const auto start = std::chrono::steady_clock::now();
  model.Fill(results);
  view->ModelChanged();
  Pump(0);
  view->list()->Update();
  const auto filled = std::chrono::steady_clock::now();
  view->SelectFilter(static_cast<int32_t>(AnalysisGroup::kUpdate));
  view->list()->Update();
  view->SelectFilter(kAllFilesFilter);
  view->list()->Update();
  const auto filtered = std::chrono::steady_clock::now();
  using ms = std::chrono::duration<double, std::milli>;
  std::printf("60000 items: fill and show %.1f ms, filter to one group and back %.1f ms\n",
              ms(filled - start).count(), ms(filtered - filled).count());
  EXPECT_EQ(view->view_model()->GetCount(), 60000u + 2 * 4);
  frame->Destroy();
  Pump(100);
}

}  // namespace
}  // namespace bw::builder::ui
