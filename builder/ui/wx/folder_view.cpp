/*
 * Builds a panel with a gradient caption strip, a folder combo filled from this view's stored
 * history, and a directory tree. Picking a combo entry, pressing Enter in the combo, activating a
 * tree item and dropping onto the combo all go through Pick. Pick writes the combo and hands the
 * system path to the owner's callback. ShowFolder and ShowVersion change the display without
 * calling back, RememberFolder adds the combo's text to the history, and folder() reads that text
 * back as a system path.
 */
#include "builder/ui/wx/folder_view.h"

#include <wx/combobox.h>
#include <wx/dcbuffer.h>
#include <wx/dirctrl.h>
#include <wx/dnd.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "builder/ui/wx/wx_text.h"

namespace bw::builder::ui {
namespace {

// The caption strip: the view's name in large type on a gradient.
class CaptionStrip : public wxWindow {
 public:
  // The caption uses a heavy 12-point font and the note uses the default GUI font; the minimum
  // height is one caption line plus 10 pixels.
  CaptionStrip(wxWindow* parent, const wxString& text) : wxWindow(parent, wxID_ANY), text_(text) {
    small_ = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // Required by wxAutoBufferedPaintDC; the paint handler draws the whole area, so no background
    // erase is needed.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(12);
    font.SetWeight(wxFONTWEIGHT_HEAVY);
    SetFont(font);
    SetMinSize(wxSize(-1, GetCharHeight() + 10));
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxAutoBufferedPaintDC dc(this);
      const wxColour accent = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
      // The gradient runs from the highlight colour on the left to a lighter shade of it on the
      // right.
      dc.GradientFillLinear(GetClientRect(), accent, accent.ChangeLightness(160), wxEAST);
      dc.SetFont(GetFont());
      dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
      dc.DrawText(text_, 8, 4);
      if (!note_.empty()) {
        // In a narrow view the version gives up its label first, then its
        // place, rather than writing over the caption.
        const int room = GetClientSize().x - dc.GetTextExtent(text_).x - 24;
        dc.SetFont(small_);
        wxString note = note_;
        if (dc.GetTextExtent(note).x > room) note = note_.AfterFirst(' ');
        if (!note.empty() && dc.GetTextExtent(note).x <= room) {
          const wxSize extent = dc.GetTextExtent(note);
          dc.SetTextForeground(*wxBLACK);
          dc.DrawText(note, GetClientSize().x - extent.x - 8, (GetClientSize().y - extent.y) / 2);
        }
      }
    });
    // The gradient and the note's position depend on the width, so every resize repaints; Skip
    // lets the default size handling run as well.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      Refresh();
      e.Skip();
    });
  }

  // The version, shown at the strip's right end.
  void SetNote(const wxString& note) {
    note_ = note;
    Refresh();
  }

 private:
  wxString text_;
  wxString note_;
  wxFont small_;
};

// Folders dropped on the combo box are picked like typed ones.
class FolderDrop : public wxFileDropTarget {
 public:
  explicit FolderDrop(std::function<void(const wxString&)> pick) : pick_(std::move(pick)) {}
  // Only the first dropped name is used; a file stands for the folder that holds it, and returning
  // true accepts the drop.
  bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override {
    if (names.empty()) return false;
    wxString path = names[0];
    if (!wxFileName::DirExists(path)) path = wxFileName(path).GetPath();
    pick_(path);
    return true;
  }

 private:
  std::function<void(const wxString&)> pick_;
};

}  // namespace

FolderView::FolderView(wxWindow* parent, int32_t view_id, ProfileStore& profile)
    : wxPanel(parent, view_id), view_id_(view_id), history_(profile, view_id) {
  const bool source = view_id == kSourceViewId;
  caption_ = source ? "Source Folder" : "Target Folder";
  strip_ = new CaptionStrip(this, caption_);
  auto* label = new wxStaticText(this, wxID_ANY, source ? "Source Folder:" : "Target Folder:");
  // With wxCB_SORT the list is alphabetical, so the selection below is the first sorted entry, not
  // necessarily the first history entry; wxTE_PROCESS_ENTER is what produces the Enter event bound
  // later.
  combo_ = new wxComboBox(this, 1005, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                          wxCB_DROPDOWN | wxCB_SORT | wxTE_PROCESS_ENTER);
  for (const std::u16string& entry : history_.entries()) combo_->Append(PathToWx(entry));
  if (!combo_->IsListEmpty()) combo_->SetSelection(0);
  // The combo takes ownership of the drop target; drops go through Pick like any other choice.
  combo_->SetDropTarget(new FolderDrop([this](const wxString& p) { Pick(p); }));
  tree_ = new wxGenericDirCtrl(this, 1010, wxDirDialogDefaultFolderStr, wxDefaultPosition, wxDefaultSize,
                               wxDIRCTRL_DIR_ONLY | wxDIRCTRL_3D_INTERNAL);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(label, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 6);
  row->Add(combo_, 1, wxALIGN_CENTRE_VERTICAL);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(strip_, 0, wxEXPAND);
  sizer->Add(row, 0, wxEXPAND | wxALL, 4);
  sizer->Add(tree_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
  SetSizer(sizer);

  combo_->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { Pick(combo_->GetStringSelection()); });
  combo_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Pick(combo_->GetValue()); });
  // Skip keeps the tree's own handling of the activation, such as expanding the item.
  tree_->GetTreeCtrl()->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& e) {
    Pick(tree_->GetPath(e.GetItem()));
    e.Skip();
  });
}

// Empty text is ignored. The combo is updated before the callback, which may be unset.
void FolderView::Pick(const wxString& native) {
  if (native.empty()) return;
  combo_->SetValue(native);
  if (on_folder_) on_folder_(PathFromWx(native));
}

// Writes the combo only when its text differs; the tree moves only for a non-empty path to an
// existing folder it is not already on. The folder callback is never called.
void FolderView::ShowFolder(const std::u16string& path) {
  const wxString native = PathToWx(path);
  if (combo_->GetValue() != native) combo_->SetValue(native);
  if (!path.empty() && wxFileName::DirExists(native) && tree_->GetPath() != native) tree_->SetPath(native);
}

void FolderView::ShowVersion(const wxString& version) {
  // An empty version clears the note; otherwise it is prefixed with "Version: ", which the strip
  // may drop when space is short.
  static_cast<CaptionStrip*>(strip_)->SetNote(version.empty() ? wxString() : "Version: " + version);
}

// The text joins the combo list only when the history accepts it and the combo has no entry with
// exactly that case-sensitive text; setting the value after Append keeps the typed text in the
// field.
void FolderView::RememberFolder() {
  const wxString text = combo_->GetValue();
  if (history_.Add(PathFromWx(text)) && combo_->FindString(text, true) == wxNOT_FOUND) {
    combo_->Append(text);
    combo_->SetValue(text);
  }
}

std::u16string FolderView::folder() const { return PathFromWx(combo_->GetValue()); }

}  // namespace bw::builder::ui
