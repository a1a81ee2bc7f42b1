// The output pane: the Analysis, Building and Tutorial lists, each with Copy,
// Clear and Hide on its context menu.
#pragma once

#include <wx/panel.h>

#include <functional>

class wxListBox;
class wxNotebook;

namespace bw::builder::ui {

class OutputPane : public wxPanel {
 public:
  enum Tab { kAnalysis = 0, kBuilding = 1, kTutorial = 2 };

  explicit OutputPane(wxWindow* parent);

  void AddLine(Tab tab, const wxString& line);
  void Clear(Tab tab);
  void ShowTab(Tab tab);
  wxListBox* list(Tab tab) const { return lists_[tab]; }

  // The context menu's Hide.
  void SetOnHide(std::function<void()> callback) { on_hide_ = std::move(callback); }

 private:
  void ShowMenu(Tab tab);

  wxNotebook* tabs_ = nullptr;
  wxListBox* lists_[3] = {};
  std::function<void()> on_hide_;
};

}  // namespace bw::builder::ui
