#include "builder/ui/wx/navigation_pane.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dirctrl.h>
#include <wx/filename.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include "builder/ui/command_table.h"
#include "builder/ui/wx/wx_text.h"

namespace bw::builder::ui {

NavigationPane::NavigationPane(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  tabs_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM | wxNB_MULTILINE);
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
    auto* b = new wxButton(welcome, ToolkitId(e.id), e.text, wxDefaultPosition, wxSize(-1, 44), wxBU_LEFT);
    b->SetBitmap(wxArtProvider::GetBitmapBundle(e.art, wxART_BUTTON, wxSize(24, 24)));
    b->SetBitmapMargins(8, 0);
    buttons->Add(b, 0, wxEXPAND | wxALL, 4);
  }
  welcome->SetSizer(buttons);
  tabs_->AddPage(welcome, "Welcome");
  for (int i = 0; i < 2; ++i) {
    trees_[i] = new wxGenericDirCtrl(tabs_, i == 0 ? 534 : 535, wxDirDialogDefaultFolderStr, wxDefaultPosition,
                                     wxDefaultSize, wxDIRCTRL_DIR_ONLY);
    tabs_->AddPage(trees_[i], i == 0 ? "Source Folder" : "Target Folder");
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
  const char* labels[] = {"Source Folder", "Target Folder"};
  for (int i = 0; i < 2; ++i) {
    const wxString native = PathToWx(*paths[i]);
    tabs_->SetPageText(static_cast<size_t>(i + 1),
                       native.empty() ? wxString(labels[i]) : wxString::Format("%s - %s", labels[i], native));
    if (!native.empty() && wxFileName::DirExists(native) && trees_[i]->GetPath() != native)
      trees_[i]->SetPath(native);
  }
}

std::u16string NavigationPane::SelectedFolder(bool source) const {
  return PathFromWx(trees_[source ? 0 : 1]->GetPath());
}

wxString NavigationPane::TabLabel(int tab) const { return tabs_->GetPageText(static_cast<size_t>(tab)); }

wxButton* NavigationPane::button(int id) const { return dynamic_cast<wxButton*>(FindWindow(ToolkitId(id))); }

}  // namespace bw::builder::ui
