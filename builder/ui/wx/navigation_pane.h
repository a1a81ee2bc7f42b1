// The "Shortcuts" navigation pane: the Welcome buttons of the road, and the
// source and target folder trees whose tab labels carry the chosen paths.
#pragma once

#include <wx/panel.h>

#include <functional>
#include <string>

class wxGenericDirCtrl;
class wxNotebook;
class wxStaticText;
class wxButton;

namespace bw::builder::ui {

class NavigationPane : public wxPanel {
 public:
  explicit NavigationPane(wxWindow* parent);

  // A double-click in a tree: true for the source tree; a system path.
  void SetOnFolder(std::function<void(bool source, const std::u16string&)> callback) {
    on_folder_ = std::move(callback);
  }
  // The folder labels and tree selections follow the folders (system paths).
  void ShowFolders(const std::u16string& source, const std::u16string& target);
  // The folder a tree has selected, for Set Source Folder and Set Target Folder.
  std::u16string SelectedFolder(bool source) const;
  // "Source Folder - PATH" (or "Target Folder - PATH"), as the label shows it.
  wxString FolderLabel(bool source) const;
  wxButton* button(int id) const;

 private:
  wxNotebook* tabs_ = nullptr;
  wxGenericDirCtrl* trees_[2] = {};
  wxStaticText* folder_labels_[2] = {};
  std::function<void(bool, const std::u16string&)> on_folder_;
};

}  // namespace bw::builder::ui
