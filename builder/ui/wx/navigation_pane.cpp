/*
 * Builds the navigation pane as a notebook of three pages. The Welcome page holds one button per
 * road command, and the Source and Target pages each pair a folder label with a directory-only
 * tree. The buttons carry toolkit ids made from command ids, which button() uses to find them
 * again. Activating a tree item reports its folder through on_folder_, with true for the source
 * tree. ShowFolders goes the other way: it pushes the project's folders back into the labels and
 * trees.
 */
#include "builder/ui/wx/navigation_pane.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dirctrl.h>
#include <wx/filename.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "builder/ui/command_table.h"
#include "builder/ui/wx/wx_text.h"

namespace bw::builder::ui {
namespace {
// Index 0 is the source and 1 the target, the same indexing as trees_ and folder_labels_.
const char* const kFolderLabels[] = {"Source Folder", "Target Folder"};
}  // namespace

NavigationPane::NavigationPane(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  tabs_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_TOP | wxNB_MULTILINE);
  auto* welcome = new wxPanel(tabs_);
  auto* buttons = new wxBoxSizer(wxVERTICAL);
  struct Entry {
    int id;
    const char* text;
    wxArtID art;
  };
  const Entry entries[] = {
      {cmd::kSetSourceFolder, "Set Source Folder", wxART_FOLDER_OPEN},
      {cmd::kSetTargetFolder, "Set Target Folder", wxART_FOLDER_OPEN},
      {cmd::kAnalyzeFolders, "Analyze Folders", wxART_FIND},
      {cmd::kBuildNavigation, "Build Brambleworth", wxART_EXECUTABLE_FILE},
      {cmd::kDeployNavigation, "Deploy Brambleworth", wxART_HARDDISK},
  };
  for (const Entry& e : entries) {
    // Each button's window id comes from ToolkitId, so FindWindow in button() can find it by the
    // same command id.
    auto* b = new wxButton(welcome, ToolkitId(e.id), e.text, wxDefaultPosition, wxSize(-1, 44), wxBU_LEFT);
    b->SetBitmap(wxArtProvider::GetBitmapBundle(e.art, wxART_BUTTON, wxSize(24, 24)));
    b->SetBitmapMargins(8, 0);
    buttons->Add(b, 0, wxEXPAND | wxALL, 4);
  }
  welcome->SetSizer(buttons);
  tabs_->AddPage(welcome, "Welcome");
  // The pane is narrow: the tabs keep short names, and the label above each
  // tree carries the chosen folder (shortened in its middle, whole in its
  // tooltip).
  for (int i = 0; i < 2; ++i) {
    auto* page = new wxPanel(tabs_);
    folder_labels_[i] = new wxStaticText(page, wxID_ANY, kFolderLabels[i], wxDefaultPosition, wxDefaultSize,
                                         wxST_ELLIPSIZE_MIDDLE);
    trees_[i] = new wxGenericDirCtrl(page, i == 0 ? 534 : 535, wxDirDialogDefaultFolderStr, wxDefaultPosition,
                                     wxDefaultSize, wxDIRCTRL_DIR_ONLY);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(folder_labels_[i], 0, wxEXPAND | wxALL, 4);
    column->Add(trees_[i], 1, wxEXPAND);
    page->SetSizer(column);
    tabs_->AddPage(page, i == 0 ? "Source" : "Target");
    // Listens on the inner tree's activation (double-click or Enter), not on selection, so
    // browsing changes no folder. An empty path or an unset callback reports nothing, and Skip
    // lets the tree still handle the event itself.
    trees_[i]->GetTreeCtrl()->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this, i](wxTreeEvent& e) {
      const wxString path = trees_[i]->GetPath(e.GetItem());
      if (!path.empty() && on_folder_) on_folder_(i == 0, PathFromWx(path));
      e.Skip();
    });
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(tabs_, 1, wxEXPAND);
  SetSizer(sizer);
}

void NavigationPane::ShowFolders(const std::u16string& source, const std::u16string& target) {
  const std::u16string* paths[] = {&source, &target};
  for (int i = 0; i < 2; ++i) {
    const wxString native = PathToWx(*paths[i]);
    // An empty path shows the bare label; otherwise "Source Folder - /some/path", with the same
    // text as the tooltip.
    const wxString label =
        native.empty() ? wxString(kFolderLabels[i]) : wxString::Format("%s - %s", kFolderLabels[i], native);
    folder_labels_[i]->SetLabel(label);
    folder_labels_[i]->SetToolTip(label);
    // The tree moves only to a folder that exists and differs from its current path.
    if (!native.empty() && wxFileName::DirExists(native) && trees_[i]->GetPath() != native)
      trees_[i]->SetPath(native);
  }
}

std::u16string NavigationPane::SelectedFolder(bool source) const {
  // Returns the tree's current path, which may differ from the folder shown in the label.
  return PathFromWx(trees_[source ? 0 : 1]->GetPath());
}

wxString NavigationPane::FolderLabel(bool source) const { return folder_labels_[source ? 0 : 1]->GetLabel(); }

// Gives null when no child has that command's id, or when the child found is not a button.
wxButton* NavigationPane::button(int id) const { return dynamic_cast<wxButton*>(FindWindow(ToolkitId(id))); }

}  // namespace bw::builder::ui
