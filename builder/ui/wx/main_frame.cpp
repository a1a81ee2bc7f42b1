/*
 * Builds and drives the main window. The constructor puts the menus, quick-access strip, ribbon
 * and panes under one wxAuiManager, then applies the saved look and fills every view from the
 * project variables. Menu items, ribbon buttons, navigation buttons and the output pane's hide all
 * end in RunCommand, which checks the command against the current CommandState before acting.
 * After a folder or project change, RefreshViewsFromVariables pushes the variables into the views
 * and RefreshCommandStates re-enables the buttons. Closing asks to save modified work and waits
 * for the workflow to finish before the window is destroyed.
 */
#include "builder/ui/wx/main_frame.h"

#include <wx/aboutdlg.h>
#include <wx/artprov.h>
#include <wx/aui/dockart.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/ribbon/art.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>

#include "builder/project/project_paths.h"
#include "builder/ui/folder_history.h"
#include "builder/ui/wx/about_dialog.h"
#include "builder/ui/wx/analysis_list_view.h"
#include "builder/ui/wx/folder_view.h"
#include "builder/ui/wx/main_frame_host.h"
#include "builder/ui/wx/navigation_pane.h"
#include "builder/ui/wx/output_pane.h"
#include "builder/ui/wx/product_tour_dialog.h"
#include "builder/ui/wx/progress_window.h"
#include "builder/ui/wx/properties_pane.h"
#include "builder/ui/wx/wx_text.h"

namespace bw::builder::ui {
namespace {

// Id of the Style dropdown; its dropdown event is picked out by this id and opens the look menu
// instead of running a command.
constexpr int kLooksButton = wxID_HIGHEST + 1;
// Pane names used both when adding the panes and when finding them again in TogglePane and the
// hide commands.
constexpr const char* kNavigationPane = "Shortcuts";
constexpr const char* kOutputPane = "Output";
constexpr const char* kPropertiesPane = "Properties";
// Profile keys: the look under the application section, and the tour flag in the GUI section,
// where 1 means the user chose to hide the tour.
constexpr std::u16string_view kLookKey = u"ApplicationLook";
constexpr std::u16string_view kGuiDataSection = u"GUIData";
constexpr std::u16string_view kShowProductTourKey = u"ShowProductTour";

// The maker's pages, opened by the Help commands.
constexpr const char* kWebsite = "https://brambleworth.example/";
constexpr const char* kDocs = "https://brambleworth.example/docs/";
constexpr const char* kContact = "https://brambleworth.example/contact/";
constexpr const char* kSupport = "https://brambleworth.example/support/";
constexpr const char* kMail = "mailto:support@brambleworth.example?subject=Regarding...";

// Fetches a toolkit stock image by art id at a square size; the ribbon asks for 32 pixels and the
// quick-access strip for 16.
wxBitmapBundle Art(std::string_view id, int size) {
  return wxArtProvider::GetBitmapBundle(wxString::FromUTF8(id.data(), id.size()), wxART_TOOLBAR,
                                        wxSize(size, size));
}

}  // namespace

// Members are built in header order, so engines_ and host_ exist before workflow_ takes
// engines_.exports() and *host_.
MainFrame::MainFrame(ProjectVariables& variables, ProfileStore& profile)
    : wxFrame(nullptr, wxID_ANY, ToWx(kProductCaption), wxDefaultPosition, wxSize(1100, 700)),
      variables_(variables),
      profile_(profile),
      session_(variables, profile),
      host_(std::make_unique<Host>(*this)),
      workflow_(std::make_unique<BuildWorkflow>(engines_.exports(), variables, *host_)),
      autosave_(this, kAutoSaveTimerId),
      shell_open_([](const wxString& path) { wxLaunchDefaultApplication(path); }) {
  // The manager must own the frame before BuildMenus adds the quick-access pane to it.
  aui_.SetManagedWindow(this);
  BuildMenus();
  BuildRibbon();
  BuildPanes();

  // Three status fields: a fixed 24-pixel first, the stretching message field (index 1, used by
  // ShowMessage) and a 200-pixel last.
  wxStatusBar* status = CreateStatusBar(3);
  const int widths[] = {24, -1, 200};
  status->SetStatusWidths(3, widths);
  ShowMessage("Ready");

  // The stored look is applied before the first layout; an unknown stored value falls back to
  // kDefaultLook inside ApplyLook.
  ApplyLook(profile_.ReadNumber(kApplicationSection, kLookKey, kDefaultLook));
  aui_.Update();
  RefreshViewsFromVariables();
  RefreshCommandStates();
  UpdateTitle();

  // Each autosave tick asks the session; a returned outcome shows its message in the status bar,
  // and an empty result shows nothing.
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
    if (const auto outcome = session_.AutoSaveTick()) ShowMessage(ToWx(outcome->message));
  }, kAutoSaveTimerId);
  autosave_.Start(static_cast<int>(kAutoSavePeriodMs));
  Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
}

MainFrame::~MainFrame() {
  // The worker reports to this window; it ends before the window does.
  workflow_->Stop();
  workflow_->Wait();
  autosave_.Stop();
  // wxAuiManager needs UnInit before the frame it manages is destroyed; the timer is stopped first
  // so no tick arrives during teardown.
  aui_.UnInit();
}

void MainFrame::BindLibraries() { engines_.Bind(*host_); }

void MainFrame::BindLibraries(std::span<const std::u16string> encoder_candidates,
                              std::span<const std::u16string> decoder_candidates) {
  engines_.Bind(*host_, encoder_candidates, decoder_candidates);
}

// ---- construction -------------------------------------------------------------

void MainFrame::BuildMenus() {
  auto* bar = new wxMenuBar;
  file_menu_ = new wxMenu;
  for (const MenuEntry& e : FileMenu()) {
    // A file-menu entry with id 0 is a separator; any other command id is mapped to a toolkit id
    // here and mapped back by CommandOfToolkitId in the menu handler.
    if (e.id == 0) file_menu_->AppendSeparator();
    else file_menu_->Append(ToolkitId(e.id), ToWx(e.text));
  }
  bar->Append(file_menu_, "&File");
  look_menu_ = new wxMenu;
  // Look items use the look id itself, without ToolkitId; choosing one still passes through
  // CommandOfToolkitId before RunCommand.
  for (const LookEntry& l : Looks()) look_menu_->AppendRadioItem(l.id, ToWx(l.text));
  bar->Append(look_menu_, "&Style");
  auto* help = new wxMenu;
  help->Append(ToolkitId(cmd::kAbout), "&About Brambleworth...");
  bar->Append(help, "&Help");
  SetMenuBar(bar);
  // The recent entries need the finished file menu, since they are inserted relative to its last
  // item.
  RebuildRecentMenu();
  // One handler serves every menu item and also the quick-access tools, whose tool events are menu
  // events carrying the same toolkit ids.
  Bind(wxEVT_MENU, [this](wxCommandEvent& e) { RunCommand(CommandOfToolkitId(e.GetId())); });

  // The quick-access strip.
  auto* quick = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTB_FLAT | wxTB_NODIVIDER | wxTB_VERTICAL);
  quick->AddTool(ToolkitId(cmd::kNew), "New", Art("wxART_NEW", 16), "New Project");
  quick->AddTool(ToolkitId(cmd::kOpen), "Open", Art("wxART_FILE_OPEN", 16), "Open Project");
  quick->AddTool(ToolkitId(cmd::kSaveProject), "Save", Art("wxART_FILE_SAVE", 16), "Save Project");
  quick->Realize();
  // A narrow strip at the ribbon's left, so it costs the list no height.
  aui_.AddPane(quick, wxAuiPaneInfo().Name("QuickAccess").ToolbarPane().Top().Layer(10).Row(1).Position(0)
                          .Gripper(false).CaptionVisible(false).Floatable(false).Movable(false).Dockable(false));
}

void MainFrame::RebuildRecentMenu() {
  // Only the items added last time, tracked in recent_item_ids_, are removed, so the fixed entries
  // stay.
  for (int id : recent_item_ids_) file_menu_->Destroy(ToolkitId(id));
  recent_item_ids_.clear();
  const auto& entries = session_.recent_list().entries();
  // The recent projects go before Exit, after their own separator.
  size_t at = file_menu_->GetMenuItemCount() - 1;
  int id = cmd::kRecentFirst;
  // At most kRecentLast - kRecentFirst + 1 entries are shown and longer lists are cut there;
  // labels count from 1 with a mnemonic, so the first path reads "&1 <path>".
  for (size_t i = 0; i < entries.size() && id <= cmd::kRecentLast; ++i, ++id) {
    file_menu_->Insert(at++, ToolkitId(id), wxString::Format("&%zu %s", i + 1, PathToWx(entries[i])),
                       "Open this Brambleworth document");
    recent_item_ids_.push_back(id);
  }
}

void MainFrame::BuildRibbon() {
  ribbon_ = new wxRibbonBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxRIBBON_BAR_DEFAULT_STYLE | wxRIBBON_BAR_SHOW_HELP_BUTTON);
  // Each category becomes a page and each panel a button bar; every bar goes into button_bars_ so
  // RefreshCommandStates can walk all buttons.
  for (const RibbonCategory& category : RibbonCategories()) {
    auto* page = new wxRibbonPage(ribbon_, wxID_ANY, ToWx(category.title));
    for (const RibbonPanel& panel : category.panels) {
      auto* p = new wxRibbonPanel(page, wxID_ANY, ToWx(panel.title), wxNullBitmap, wxDefaultPosition,
                                  wxDefaultSize, wxRIBBON_PANEL_NO_AUTO_MINIMISE);
      auto* bar = new wxRibbonButtonBar(p);
      for (const RibbonButton& b : panel.buttons) {
        const wxBitmap large = Art(b.art, 32).GetBitmap(wxSize(32, 32));
        bar->AddButton(ToolkitId(b.id), ToWx(b.text), large, ToWx(b.help));
      }
      button_bars_.push_back(bar);
    }
    // Only the View page gets the extra Styles panel; its bar also joins button_bars_, so
    // RefreshCommandStates visits the dropdown too.
    if (category.title == "View") {
      auto* p = new wxRibbonPanel(page, wxID_ANY, "Styles");
      auto* bar = new wxRibbonButtonBar(p);
      bar->AddDropdownButton(kLooksButton, "Style", Art("wxART_LIST_VIEW", 32).GetBitmap(wxSize(32, 32)),
                             "Switch the look of the window");
      button_bars_.push_back(bar);
    }
  }
  // Realize lays out the pages before the best height is read for the pane's size.
  ribbon_->Realize();
  ribbon_->Bind(wxEVT_RIBBONBUTTONBAR_CLICKED,
                [this](wxRibbonButtonBarEvent& e) { RunCommand(CommandOfToolkitId(e.GetId())); });
  ribbon_->Bind(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, [this](wxRibbonButtonBarEvent& e) {
    if (e.GetId() == kLooksButton) ShowLookMenu(e.GetBar());
  });
  ribbon_->Bind(wxEVT_RIBBONBAR_HELP_CLICK, [this](wxRibbonBarEvent&) { RunCommand(cmd::kAbout); });
  // The ribbon shares row 1 of layer 10 with the quick-access strip, at position 1 to the right of
  // it, and its height is fixed to its best height.
  aui_.AddPane(ribbon_, wxAuiPaneInfo().Name("Ribbon").Top().Layer(10).Row(1).Position(1)
                            .CaptionVisible(false).PaneBorder(false)
                            .Floatable(false).Movable(false).Dockable(false).Resizable(false)
                            .BestSize(-1, ribbon_->GetBestSize().y).MinSize(-1, ribbon_->GetBestSize().y));
}

void MainFrame::BuildPanes() {
  // The client area: the two folder views side by side above the list.
  outer_ = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3DSASH);
  inner_ = new wxSplitterWindow(outer_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE | wxSP_3DSASH);
  for (int i = 0; i < 2; ++i) {
    const bool source = i == 0;
    // Index 0 is the source view and index 1 the target; RefreshViewsFromVariables relies on this
    // order.
    folder_views_[i] = new FolderView(inner_, source ? kSourceViewId : kTargetViewId, profile_);
    // A folder picked in either view goes through SetFolder, which ignores an empty path.
    folder_views_[i]->SetOnFolder([this, source](const std::u16string& path) { SetFolder(source, path); });
  }
  list_view_ = new AnalysisListView(outer_, workflow_->model());
  // Any edit of the list marks the project modified, so New, Open and Exit will ask to save.
  list_view_->SetOnListChanged([this] { session_.SetModified(); });
  list_view_->SetOnFolderLink([this](bool source) {
    // The folder link opens a directory chooser that starts at the folder set now; cancelling
    // changes nothing.
    wxDirDialog dialog(this, source ? "Choose the source folder (the older version)"
                                    : "Choose the target folder (the newer version)",
                       PathToWx(variables_.ReadText(source ? var::kSourceFolder : var::kTargetFolder)));
    if (dialog.ShowModal() == wxID_OK) SetFolder(source, PathFromWx(dialog.GetPath()));
  });
  inner_->SetMinimumPaneSize(100);
  outer_->SetMinimumPaneSize(160);
  // Both sashes start at 360 pixels; the size handler below recomputes them on each resize of the
  // outer splitter.
  inner_->SplitVertically(folder_views_[0], folder_views_[1], 360);
  inner_->SetSashGravity(0.5);
  outer_->SplitHorizontally(inner_, list_view_, 360);
  // The folder views take 360 pixels where there is room; in a 700-pixel
  // window the list needs most of what is left, since reviewing it is the
  // work, while a few rows of each tree are enough to pick a folder.
  outer_->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    // With a 700-pixel-high splitter the folder views get 700*3/10 = 210 pixels, and at 1300
    // pixels the cap of 360 applies; a 1000-pixel width gives each folder view min(360, 500) =
    // 360.
    if (outer_->IsSplit()) outer_->SetSashPosition(std::min(360, e.GetSize().y * 3 / 10));
    if (inner_->IsSplit()) inner_->SetSashPosition(std::min(360, e.GetSize().x / 2));
    // Skip lets the splitter still run its own layout for this size event.
    e.Skip();
  });
  aui_.AddPane(outer_, wxAuiPaneInfo().Name("Client").CenterPane().PaneBorder(false));

  navigation_ = new NavigationPane(this);
  // Unlike SetFolder, a folder chosen here writes the variable without refreshing the properties
  // pane or marking the project modified.
  navigation_->SetOnFolder([this](bool source, const std::u16string& path) {
    variables_.WriteText(source ? var::kSourceFolder : var::kTargetFolder, path);
    RefreshViewsFromVariables();
  });
  aui_.AddPane(navigation_, wxAuiPaneInfo().Name(kNavigationPane).Caption("Shortcuts").Left().Layer(1)
                                .BestSize(190, -1).MinSize(160, -1).CloseButton(true));
  // Navigation buttons carry toolkit ids and run their commands as the ribbon does.
  navigation_->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { RunCommand(CommandOfToolkitId(e.GetId())); });

  output_ = new OutputPane(this);
  // The output pane's own hide goes through RunCommand, so the state check and the AUI update
  // happen as for the ribbon command.
  output_->SetOnHide([this] { RunCommand(cmd::kHideOutput); });
  aui_.AddPane(output_, wxAuiPaneInfo().Name(kOutputPane).Caption("Output").Bottom().Layer(0)
                            .BestSize(-1, 120).MinSize(-1, 90).CloseButton(true));

  properties_ = new PropertiesPane(this, variables_, SampleThisMachine());
  properties_->Refresh();
  // An edited property may touch the folder or version variables, so every view refreshes and the
  // project is marked modified.
  properties_->SetOnEdited([this] {
    RefreshViewsFromVariables();
    session_.SetModified();
  });
  aui_.AddPane(properties_, wxAuiPaneInfo().Name(kPropertiesPane).Caption("Properties").Right().Layer(1)
                                .BestSize(360, -1).MinSize(220, -1).CloseButton(true));
}

// ---- state --------------------------------------------------------------------

CommandState MainFrame::CommandStateNow() const {
  CommandState state;
  // Folder commands need both folders non-empty; a run counts as going while the workflow runs or
  // a progress window is still open.
  state.has_source_and_target =
      !variables_.ReadText(var::kSourceFolder).empty() && !variables_.ReadText(var::kTargetFolder).empty();
  state.has_built_archive = !workflow_->last_built_archive().empty();
  state.running = workflow_->running() || progress_ != nullptr;
  return state;
}

void MainFrame::RefreshCommandStates() {
  const CommandState state = CommandStateNow();
  for (wxRibbonButtonBar* bar : button_bars_) {
    for (size_t i = 0; i < bar->GetButtonCount(); ++i) {
      // Each button's toolkit id maps back to its command; the result is cached in
      // ribbon_enabled_, which RibbonButtonEnabled reads.
      const int toolkit_id = bar->GetItemId(bar->GetItem(i));
      const int id = CommandOfToolkitId(toolkit_id);
      ribbon_enabled_[id] = IsCommandEnabled(id, state);
      bar->EnableButton(toolkit_id, ribbon_enabled_[id]);
    }
  }
  // Only these five navigation buttons follow the command state; a button the pane does not have
  // is skipped.
  for (int id : {cmd::kSetSourceFolder, cmd::kSetTargetFolder, cmd::kAnalyzeFolders, cmd::kBuildNavigation,
                 cmd::kDeployNavigation})
    if (wxButton* b = navigation_->button(id)) b->Enable(IsCommandEnabled(id, state));
  // Re-checks the current look in the Style menu when it is listed there.
  if (look_menu_->FindItem(look_)) look_menu_->Check(look_, true);
}

bool MainFrame::RibbonButtonEnabled(int id) const {
  const auto it = ribbon_enabled_.find(id);
  // A command never shown on the ribbon reads as disabled.
  return it != ribbon_enabled_.end() && it->second;
}

void MainFrame::RefreshViewsFromVariables() {
  // Every view is fed from the variables rather than from each other, so each writer of the folder
  // variables calls this to resync them.
  const std::u16string source = variables_.ReadText(var::kSourceFolder);
  const std::u16string target = variables_.ReadText(var::kTargetFolder);
  folder_views_[0]->ShowFolder(source);
  folder_views_[1]->ShowFolder(target);
  navigation_->ShowFolders(source, target);
  list_view_->SetFolders(source, target);
  // With versioning off the version labels are cleared; with it on, a missing version shows the
  // default text given here.
  const bool versioning = variables_.ReadNumber(var::kUseVersioning) != 0;
  folder_views_[0]->ShowVersion(
      versioning ? ToWx(variables_.ReadText(var::kSourceFolderVersion, u"1.10.100")) : wxString());
  folder_views_[1]->ShowVersion(
      versioning ? ToWx(variables_.ReadText(var::kTargetFolderVersion, u"2.20.200")) : wxString());
  // Command states come last because folder presence is part of the state.
  RefreshCommandStates();
}

void MainFrame::UpdateTitle() {
  const std::u16string& path = session_.project_path();
  // Shows the caption alone when there is no project path, otherwise the caption, " - " and the
  // project's name taken from the path.
  SetTitle(path.empty() ? ToWx(kProductCaption) : ToWx(kProductCaption) + " - " + ToWx(ProjectNameOf(path)));
}

void MainFrame::ShowMessage(const wxString& text) {
  // Field 1 is the stretching message field; before CreateStatusBar runs the call does nothing.
  if (GetStatusBar()) SetStatusText(text, 1);
}

void MainFrame::SetFolder(bool source, const std::u16string& path) {
  // An empty path leaves the folder as it was, so nothing here clears a folder.
  if (path.empty()) return;
  variables_.WriteText(source ? var::kSourceFolder : var::kTargetFolder, path);
  RefreshViewsFromVariables();
  properties_->Refresh();
  session_.SetModified();
}

// ---- commands -----------------------------------------------------------------

void MainFrame::RunCommand(int id) {
  // Every entry point passes this check first, so a disabled command does nothing even when called
  // directly.
  if (!IsCommandEnabled(id, CommandStateNow())) return;
  // Look ids are handled before the switch; ApplyLook also stores the chosen look in the profile.
  if (IsLook(id)) {
    ApplyLook(id);
    return;
  }
  if (id >= cmd::kRecentFirst && id <= cmd::kRecentLast) {
    // Recent items map to list indexes by their offset from kRecentFirst; kRecentFirst + 2 opens
    // the third entry if the list still holds it and the user does not cancel.
    const size_t index = static_cast<size_t>(id - cmd::kRecentFirst);
    const auto& entries = session_.recent_list().entries();
    if (index < entries.size() && AskSaveModified()) OpenProject(std::u16string(entries[index]));
    return;
  }
  switch (id) {
    // New and Close both start a new project once the save question is answered.
    case cmd::kNewProject:
    case cmd::kNew:
    case cmd::kClose:
      if (!AskSaveModified()) return;
      ShowMessage(ToWx(session_.NewProject().message));
      RefreshViewsFromVariables();
      properties_->Refresh(true);
      UpdateTitle();
      return;
    case cmd::kOpenProject:
    case cmd::kOpen: {
      if (!AskSaveModified()) return;
      // The chooser starts in the saved project folder and accepts only an existing project file.
      wxFileDialog dialog(this, "Open Brambleworth Project", PathToWx(variables_.ReadText(var::kProjectSavePath)),
                          "", "Brambleworth projects (*.brambleworth_project)|*.brambleworth_project",
                          wxFD_OPEN | wxFD_FILE_MUST_EXIST);
      if (dialog.ShowModal() == wxID_OK) OpenProject(PathFromWx(dialog.GetPath()));
      return;
    }
    case cmd::kSaveProject: {
      // The recent menu and title are rebuilt after saving, so a changed project path shows at
      // once.
      const ProjectOutcome outcome = session_.QuickSave();
      ShowMessage(ToWx(outcome.message));
      properties_->Refresh();
      RebuildRecentMenu();
      UpdateTitle();
      return;
    }
    case cmd::kSaveProjectAs: SaveProjectAs(); return;
    // Close goes through OnClose, so Exit also asks to save and waits for a run to finish.
    case cmd::kExit: Close(); return;
    case cmd::kAnalyze:
    case cmd::kAnalyzeFolders: Analyze(); return;
    case cmd::kBuild:
    case cmd::kBuildNavigation: Build(); return;
    case cmd::kDeploy:
    case cmd::kDeployNavigation: Deploy(); return;
    case cmd::kSetSourceFolder: SetFolder(true, navigation_->SelectedFolder(true)); return;
    case cmd::kSetTargetFolder: SetFolder(false, navigation_->SelectedFolder(false)); return;
    case cmd::kLeftView: TogglePane(kNavigationPane); return;
    case cmd::kPropertyPane: TogglePane(kPropertiesPane); return;
    case cmd::kOutputView: TogglePane(kOutputPane); return;
    case cmd::kHideOutput:
      aui_.GetPane(kOutputPane).Hide();
      aui_.Update();
      return;
    case cmd::kHideProperties:
      aui_.GetPane(kPropertiesPane).Hide();
      aui_.Update();
      return;
    case cmd::kFullListView:
      // Unsplitting hides the folder views and gives the whole client area to the list; the next
      // call splits again at 360 pixels.
      if (outer_->IsSplit()) outer_->Unsplit(inner_);
      else outer_->SplitHorizontally(inner_, list_view_, 360);
      return;
    case cmd::kOnlineDocs: wxLaunchDefaultBrowser(kDocs); return;
    case cmd::kWebsite: wxLaunchDefaultBrowser(kWebsite); return;
    case cmd::kOnlineContact: wxLaunchDefaultBrowser(kContact); return;
    case cmd::kOnlineSupport: wxLaunchDefaultBrowser(kSupport); return;
    case cmd::kEmailContact: wxLaunchDefaultBrowser(kMail); return;
    case cmd::kAbout: {
      AboutFacts facts;
      facts.website = kWebsite;
      // Slot 3 is the library's own version.
      ComponentVersions versions{};
      // A missing export or a nonzero return leaves that version unset in the About box.
      if (engines_.exports().encoder_versions && engines_.exports().encoder_versions(&versions) == 0)
        facts.encoder_version = LibraryVersionText(versions.slot[3]);
      // Cleared so that a decoder call that fails cannot show the encoder's values.
      versions = {};
      if (engines_.exports().decoder_versions && engines_.exports().decoder_versions(&versions) == 0)
        facts.decoder_version = LibraryVersionText(versions.slot[3]);
      ShowAboutDialog(this, facts);
      return;
    }
    case cmd::kProductTour: OpenProductTour(); return;
    default:
      // The build, deploy, settings, wizard, tool and tour windows come next;
      // until then the command says so rather than doing nothing.
      ShowMessage("This command is not available in this version yet.");
      return;
  }
}

bool MainFrame::AskSaveModified() {
  if (!session_.modified()) return true;
  const wxString question = ToWx(kSaveModifiedQuestion);
  const wxString caption = ToWx(kSaveModifiedCaption);
  // Cancel stops the caller; No goes on without saving; Yes opens Save As.
  const int answer = ShowMessageBox(question, caption, wxYES_NO | wxCANCEL | wxICON_QUESTION);
  if (answer == wxCANCEL) return false;
  if (answer == wxYES) SaveProjectAs();  // a cancelled dialog still goes on
  return true;
}

void MainFrame::OpenProject(const std::u16string& path) {
  // A failed open only shows its message; the views, recent menu and title stay as they were.
  const ProjectOutcome outcome = session_.OpenProjectFile(path, true);
  ShowMessage(ToWx(outcome.message));
  if (!outcome.ok()) return;
  RebuildRecentMenu();
  RefreshViewsFromVariables();
  properties_->Refresh(true);
  UpdateTitle();
}

void MainFrame::SaveProjectAs() {
  // Starts in the saved project folder with the current project name, and the toolkit asks before
  // overwriting; cancelling saves nothing.
  wxFileDialog dialog(this, "Save Brambleworth Project As", PathToWx(variables_.ReadText(var::kProjectSavePath)),
                      ToWx(variables_.ReadText(var::kCurrentProjectName)),
                      "Brambleworth projects (*.brambleworth_project)|*.brambleworth_project",
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() != wxID_OK) return;
  const ProjectOutcome outcome = session_.SaveAs(PathFromWx(dialog.GetPath()));
  ShowMessage(ToWx(outcome.message));
  properties_->Refresh();
  RebuildRecentMenu();
  UpdateTitle();
}

void MainFrame::OpenProductTour() {
  // The stored flag means hidden; the tour dialog gets it, returns the user's new choice, and that
  // is written back as 1 or 0.
  const bool hidden = profile_.ReadNumber(kGuiDataSection, kShowProductTourKey, 0) != 0;
  const bool hide = ShowProductTour(this, hidden);
  profile_.WriteNumber(kGuiDataSection, kShowProductTourKey, hide ? 1 : 0);
}

void MainFrame::ShowTourAtStart() {
  // Only a stored 0, or no stored value, opens the tour at start.
  if (profile_.ReadNumber(kGuiDataSection, kShowProductTourKey, 0) == 0) OpenProductTour();
}

void MainFrame::TogglePane(const char* name) {
  // Flips the pane's shown state; the change appears only after aui_.Update.
  wxAuiPaneInfo& pane = aui_.GetPane(name);
  pane.Show(!pane.IsShown());
  aui_.Update();
}

// ---- looks --------------------------------------------------------------------

void MainFrame::ApplyLook(int id) {
  // Any id that is not a look becomes kDefaultLook, so an out-of-range profile value still gives a
  // valid look.
  if (!IsLook(id)) id = kDefaultLook;
  look_ = id;
  // The toolkit has two ribbon arts; the looks map to them and to colour
  // schemes close to their names.
  wxRibbonArtProvider* art = nullptr;
  // Looks 208 to 210 use the AUI ribbon art; every other look uses the MSW art.
  if (id >= 208 && id <= 210) art = new wxRibbonAUIArtProvider;
  else art = new wxRibbonMSWArtProvider;
  struct Scheme {
    int id;
    wxColour primary, secondary, tertiary;
  };
  const Scheme schemes[] = {
      {205, wxColour(212, 208, 200), wxColour(236, 233, 216), wxColour(255, 255, 255)},
      {206, wxColour(224, 224, 224), wxColour(240, 240, 240), wxColour(255, 255, 255)},
      {207, wxColour(194, 212, 239), wxColour(255, 223, 114), wxColour(255, 255, 255)},
      {215, wxColour(191, 219, 255), wxColour(255, 210, 120), wxColour(255, 255, 255)},
      {216, wxColour(64, 64, 70), wxColour(255, 190, 90), wxColour(230, 230, 230)},
      {217, wxColour(208, 212, 221), wxColour(255, 210, 120), wxColour(255, 255, 255)},
      {218, wxColour(178, 214, 222), wxColour(255, 214, 130), wxColour(255, 255, 255)},
      {219, wxColour(218, 230, 244), wxColour(255, 228, 150), wxColour(255, 255, 255)},
  };
  // Looks without a row here keep the art's own colours; 208, for example, gets the AUI art with
  // its default scheme.
  for (const Scheme& s : schemes)
    if (s.id == id) art->SetColourScheme(s.primary, s.secondary, s.tertiary);
  // A new art provider needs Realize so the ribbon is laid out again before it repaints.
  ribbon_->SetArtProvider(art);
  ribbon_->Realize();
  ribbon_->Refresh();

  wxAuiDockArt* dock = aui_.GetArtProvider();
  // Look 216 gets a dark caption with white text; any other look from 215 up gets light blue, and
  // lower ids get light grey; the gradients are the caption colour lightened (ChangeLightness
  // 115).
  const bool dark = id == 216;
  const wxColour caption = dark ? wxColour(64, 64, 70) : id >= 215 ? wxColour(191, 219, 255) : wxColour(220, 220, 220);
  dock->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, caption);
  dock->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, caption);
  dock->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR, caption.ChangeLightness(115));
  dock->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, caption.ChangeLightness(115));
  dock->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR, dark ? *wxWHITE : *wxBLACK);
  dock->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, dark ? *wxWHITE : *wxBLACK);
  aui_.Update();
  if (look_menu_->FindItem(id)) look_menu_->Check(id, true);
  // The look is written to the profile on every change, including the one applied by the
  // constructor.
  profile_.WriteNumber(kApplicationSection, kLookKey, id);
  Refresh();
}

void MainFrame::ShowLookMenu(wxWindow* where) {
  wxMenu menu;
  for (const LookEntry& l : Looks()) menu.AppendRadioItem(l.id, ToWx(l.text));
  menu.Check(look_, true);
  // A dismissed menu returns an id that is not a look, and IsLook filters it out with any other
  // stray id.
  const int chosen = where->GetPopupMenuSelectionFromUser(menu);
  if (IsLook(chosen)) ApplyLook(chosen);
}

void MainFrame::OnClose(wxCloseEvent& event) {
  // A close that cannot be vetoed skips the save question and goes straight to shutdown.
  if (event.CanVeto() && !AskSaveModified()) {
    event.Veto();
    return;
  }
  // A run is stopped, and its thread has ended, before the window goes:
  // the thread reports to this window, and ending the process under it
  // would leave a half-written package behind.
  if (workflow_->running()) {
    ShowMessage("Stopping the current run...");
    workflow_->Stop();
  }
  // Wait runs whether or not a run was just stopped, so no worker thread outlives the window.
  workflow_->Wait();
  // The progress window is destroyed and its pointer cleared, so CommandStateNow no longer counts
  // it as a run.
  if (progress_) {
    progress_->Destroy();
    progress_ = nullptr;
  }
  // This handler does not skip the event, so it destroys the frame itself.
  Destroy();
}

}  // namespace bw::builder::ui
