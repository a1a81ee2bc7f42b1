/*
 * Builds the two-column folder chooser, where each column has a caption, a link showing the
 * current choice, a prompt and a folder tree. Choose is the one place where a side's folder
 * changes. The constructor calls it for each non-empty starting folder, and a double click in the
 * tree calls it too. It stores the native path and updates the link's label, URL and tooltip.
 * Chosen turns the stored path back into system form as a folder root. ShowSelectFoldersDialog
 * reads both sides only after Ok.
 */
#include "builder/ui/wx/select_folders_dialog.h"

#include <wx/button.h>
#include <wx/dirctrl.h>
#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/generic/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/utils.h>

#include "builder/ui/wx/wx_text.h"
#include "core/text/path.h"

namespace bw::builder::ui {
namespace {

// Label and URL of each link until Choose replaces both.
constexpr const char* kNotSet = "(not set)";

}  // namespace

SelectFoldersDialog::SelectFoldersDialog(wxWindow* parent, const std::u16string& source, const std::u16string& target)
    : wxDialog(parent, wxID_ANY, "Please select two folders to continue", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  const int border = FromDIP(10);
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* columns = new wxBoxSizer(wxHORIZONTAL);

  // Indexed by the loop counter, so entry 0 belongs to kSource and entry 1 to kTarget; `folder`
  // refers to the constructor's arguments and is read only while it runs.
  const struct {
    const char* current;
    const char* prompt;
    const std::u16string& folder;
  } texts[] = {
      {"Source Folder is currently set to:", "Double click to select the Source Folder:", source},
      {"Target Folder is currently set to:", "Double click to select the Target Folder:", target},
  };
  for (int i = 0; i < 2; ++i) {
    // The loop index doubles as the Side value, which holds because kSource is 0 and kTarget is 1.
    const auto side = static_cast<Side>(i);
    SideControls& controls = sides_[side];
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, texts[i].current));
    // The generic link draws its label as it is: the native one shows every
    // underscore of a path doubled.
    controls.link = new wxGenericHyperlinkCtrl(this, wxID_ANY, kNotSet, kNotSet, wxDefaultPosition, wxDefaultSize,
                                        wxHL_CONTEXTMENU | wxNO_BORDER | wxHL_ALIGN_LEFT);
    column->Add(controls.link, 0, wxEXPAND | wxBOTTOM, border);
    column->Add(new wxStaticText(this, wxID_ANY, texts[i].prompt), 0, wxBOTTOM, border / 2);
    const wxString start = texts[i].folder.empty() ? wxString() : PathToWx(WithoutTrailingSeparators(texts[i].folder));
    controls.tree = new wxGenericDirCtrl(this, wxID_ANY, wxDirDialogDefaultFolderStr, wxDefaultPosition,
                                         FromDIP(wxSize(300, 320)), wxDIRCTRL_DIR_ONLY | wxDIRCTRL_3D_INTERNAL);
    // The tree is only expanded to a folder that still exists, yet the start folder is passed to
    // Choose below either way, so it shows in the link and is returned on Ok even if it is gone.
    if (!start.empty() && wxDirExists(start)) controls.tree->ExpandPath(start);
    column->Add(controls.tree, 1, wxEXPAND);
    // Only the left column gets a right border, which gives a single gap between the two columns.
    columns->Add(column, 1, wxEXPAND | (i == 0 ? wxRIGHT : 0), border);
    if (!start.empty()) Choose(side, start);

    // Activation comes from the tree control inside the folder control; an item whose path comes
    // back empty leaves the choice as it was.
    controls.tree->GetTreeCtrl()->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this, side](wxTreeEvent& event) {
      const wxString path = sides_[side].tree->GetPath(event.GetItem());
      if (!path.empty()) Choose(side, path);
      event.Skip();  // the tree still opens or closes the item
    });
    controls.link->Bind(wxEVT_HYPERLINK, [this, side](wxHyperlinkEvent&) {
      // Opens the stored folder itself, not the link's URL; while a side is unset the click does
      // nothing.
      if (!sides_[side].folder.empty()) wxLaunchDefaultApplication(sides_[side].folder);
    });
  }
  top->Add(columns, 1, wxEXPAND | wxALL, border);
  top->Add(new wxStaticLine(this), 0, wxEXPAND);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "Ok");
  auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
  buttons->AddStretchSpacer();
  buttons->Add(ok, 0, wxRIGHT, border / 2);
  buttons->Add(cancel);
  top->Add(buttons, 0, wxEXPAND | wxALL, border);
  // The modal result is the button's id, which ShowSelectFoldersDialog compares with wxID_OK.
  ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); });
  cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
  SetEscapeId(wxID_CANCEL);

  ok->SetDefault();
  SetDefaultItem(ok);
  // Fits to the contents first, so the fitted size can become the minimum and resizing can only
  // enlarge the trees.
  SetSizerAndFit(top);
  SetMinSize(GetSize());
  CentreOnParent();
}

// Label and tooltip get the path as given; the URL gets wxFileName's directory form of it.
void SelectFoldersDialog::Choose(Side side, const wxString& folder) {
  SideControls& controls = sides_[side];
  controls.folder = folder;
  controls.link->SetLabel(folder);
  controls.link->SetURL(wxFileName::DirName(folder).GetFullPath());
  controls.link->SetToolTip(folder);
  // The column keeps its width however long the path; the generic link
  // does not repaint a new label by itself.
  controls.link->SetMinSize(wxSize(FromDIP(100), -1));
  controls.link->InvalidateBestSize();
  controls.link->Refresh();
  // Runs the sizers again so the new label takes its place in the column.
  Layout();
}

std::u16string SelectFoldersDialog::Chosen(Side side) const {
  // A side never chosen stays empty rather than becoming a folder root.
  if (sides_[side].folder.empty()) return {};
  return AsFolderRoot(PathFromWx(sides_[side].folder));
}

std::optional<std::pair<std::u16string, std::u16string>> ShowSelectFoldersDialog(wxWindow* parent,
                                                                                  const std::u16string& source,
                                                                                  const std::u16string& target) {
  SelectFoldersDialog dialog(parent, source, target);
  // Any end other than Ok, Escape included, gives nothing. Ok with one side never chosen still
  // gives a pair, with an empty string for that side.
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return std::make_pair(dialog.source(), dialog.target());
}

}  // namespace bw::builder::ui
