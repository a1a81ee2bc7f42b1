// Choosing the source and target folders in one step: two folder trees, a
// double click chooses, a link above each tree shows (and opens) the choice.
#pragma once

#include <wx/dialog.h>

#include <optional>
#include <string>
#include <utility>

class wxGenericDirCtrl;
class wxGenericHyperlinkCtrl;

namespace bw::builder::ui {

// Modal, starting from the current folders (system form, may be empty).
// Ok gives the chosen source and target in system form with a final
// backslash (empty for one never chosen); Cancel gives nothing.
std::optional<std::pair<std::u16string, std::u16string>> ShowSelectFoldersDialog(wxWindow* parent,
                                                                                  const std::u16string& source,
                                                                                  const std::u16string& target);

class SelectFoldersDialog : public wxDialog {
 public:
  SelectFoldersDialog(wxWindow* parent, const std::u16string& source, const std::u16string& target);

  // The folders as chosen so far, in system form.
  std::u16string source() const { return Chosen(kSource); }
  std::u16string target() const { return Chosen(kTarget); }

  enum Side { kSource, kTarget };
  wxGenericDirCtrl* tree(Side side) const { return sides_[side].tree; }
  wxGenericHyperlinkCtrl* link(Side side) const { return sides_[side].link; }

 private:
  struct SideControls {
    wxGenericDirCtrl* tree = nullptr;
    wxGenericHyperlinkCtrl* link = nullptr;
    wxString folder;  // native
  };

  void Choose(Side side, const wxString& folder);
  std::u16string Chosen(Side side) const;

  SideControls sides_[2];
};

}  // namespace bw::builder::ui
