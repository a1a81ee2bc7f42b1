// The real main window on a real X display (CTest runs it under xvfb-run):
// two small folders are analysed, the list shows their groups and rows, a
// click on a check box excludes an item, and the road commands follow the
// enabling rules. Without a display the test reports itself skipped.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dataview.h>
#include <wx/evtloop.h>
#include <wx/propgrid/manager.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "builder/ui/command_table.h"
#include "builder/ui/wx/analysis_list_view.h"
#include "builder/ui/wx/main_frame.h"
#include "builder/ui/wx/navigation_pane.h"
#include "builder/ui/wx/properties_pane.h"
#include "builder/ui/wx/wx_text.h"
#include "core/text/utf16.h"

namespace bw::builder::ui {
namespace {

namespace fs = std::filesystem;

void Pump(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxMilliSleep(5);
  }
}

template <typename Predicate>
bool PumpUntil(Predicate done, int milliseconds = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    Pump(20);
  }
  return done();
}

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

TEST_F(MainFrameTest, AnalysesTwoFoldersAndExcludesAnItemByClickingItsCheckBox) {
  MemoryProfileStore profile;
  ProjectVariables variables;
  auto* frame = new MainFrame(variables, profile, MakeInlineRoadRunner());
  frame->SetQuestionAnswerer([](const wxString&, const wxString&) { return wxNO; });
  frame->Show();
  Pump(300);
  EXPECT_EQ(frame->GetTitle(), ToWx(kProductCaption));
  EXPECT_EQ(frame->GetSize(), wxSize(1100, 700));
  EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 3);

  // Nothing of the road runs before the folders are set, and Deploy waits for a build.
  for (int id : {cmd::kAnalyze, cmd::kBuild, cmd::kDeploy}) EXPECT_FALSE(frame->RibbonButtonEnabled(id)) << id;
  EXPECT_TRUE(frame->RibbonButtonEnabled(cmd::kNewProject));

  frame->SetFolder(true, Folder("old"));
  frame->SetFolder(false, Folder("new"));
  EXPECT_TRUE(frame->RibbonButtonEnabled(cmd::kAnalyze));
  EXPECT_FALSE(frame->RibbonButtonEnabled(cmd::kDeploy));
  EXPECT_EQ(frame->navigation()->TabLabel(1), "Source Folder - " + wxString((base_ / "old").string()));
  EXPECT_EQ(variables.ReadText(var::kTargetFolder), Folder("new"));
  EXPECT_TRUE(frame->session().modified());

  frame->RunCommand(cmd::kAnalyze);
  Pump(300);

  // What the control renders: one header and one footer around each group's rows.
  AnalysisListView* view = frame->list_view();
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
  size_t fresh = 0;
  while (fresh < frame->list_model().rows().size() && frame->list_model().rows()[fresh].cells[column::kTargetName] != u"fresh.txt")
    ++fresh;
  ASSERT_LT(fresh, frame->list_model().rows().size());
  const wxDataViewItem item = model->GetItem(model->RowOfModelRow(fresh));
  list->EnsureVisible(item);
  Pump(200);
  const wxRect cell = list->GetItemRect(item, list->GetColumn(0));
  ASSERT_FALSE(cell.IsEmpty());
  wxWindow* main = list->GetMainWindow();
  const wxPoint at = main->ClientToScreen(wxPoint(cell.x + 12, cell.y + cell.height / 2));
  wxUIActionSimulator mouse;
  mouse.MouseMove(at);
  Pump(100);
  mouse.MouseClick();
  EXPECT_TRUE(PumpUntil([&] { return !frame->list_model().rows()[fresh].checked; }));
  EXPECT_EQ(view->CountLine(1), "5 item(s),  211,300 bytes");
  EXPECT_EQ(view->CountLine(0), "6 item(s),  214,300 bytes");

  // An edit in the properties pane goes straight into the variables.
  wxPropertyGrid* grid = frame->properties()->grid()->GetGrid();
  EXPECT_TRUE(grid->ChangePropertyValue("$DEFAULT_CPU_PRIO$", "NORMAL_PRIORITY_CLASS"));
  EXPECT_TRUE(PumpUntil([&] { return variables.ReadNumber(var::kDefaultCpuPrio) == 3; }));
  EXPECT_FALSE(grid->GetProperty("$CURRENT_FOLDER$")->IsEnabled());

  EXPECT_FALSE(frame->RibbonButtonEnabled(cmd::kDeploy));
  frame->Close(true);
  Pump(200);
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

class GuiTestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("DISPLAY")) {
    std::printf("no X display: the GUI test is skipped (CTest runs it under xvfb-run)\n");
    return 77;
  }
  // A failed toolkit assertion fails the test instead of waiting on a dialog.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE() << file << ":" << line << " " << func << ": " << cond << " " << msg;
  });
  wxApp::SetInstance(new GuiTestApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
  int result = 0;
  {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    result = RUN_ALL_TESTS();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
