// One of the two folder views above the analysis list: a caption strip, the
// folder label with its history combo, the folder tree and the version label.
// A folder the user picks (double-click in the tree, a history entry, Enter
// in the combo) goes to the owner through the folder callback.
#pragma once

#include <wx/panel.h>

#include <functional>
#include <string>

#include "builder/project/profile_store.h"
#include "builder/ui/folder_history.h"

class wxComboBox;
class wxGenericDirCtrl;
class wxStaticText;

namespace bw::builder::ui {

class FolderView : public wxPanel {
 public:
  // `view_id`: kSourceViewId or kTargetViewId; the history is stored under it.
  FolderView(wxWindow* parent, int32_t view_id, ProfileStore& profile);

  // The chosen folder (system path); the owner decides what it means.
  void SetOnFolder(std::function<void(const std::u16string&)> callback) { on_folder_ = std::move(callback); }

  // Shows the folder without reporting it back.
  void ShowFolder(const std::u16string& path);
  // Empty when versioning is off.
  void ShowVersion(const wxString& version);
  // The combo's text joins the history (after an analysis).
  void RememberFolder();
  // The combo's present text as a system path.
  std::u16string folder() const;

  wxGenericDirCtrl* tree() const { return tree_; }
  wxComboBox* combo() const { return combo_; }

 private:
  void Pick(const wxString& native);

  int32_t view_id_;
  FolderHistory history_;
  wxString caption_;
  wxComboBox* combo_ = nullptr;
  wxGenericDirCtrl* tree_ = nullptr;
  wxWindow* strip_ = nullptr;  // the caption strip, which also shows the version
  std::function<void(const std::u16string&)> on_folder_;
};

}  // namespace bw::builder::ui
