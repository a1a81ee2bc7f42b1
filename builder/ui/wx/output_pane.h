// The output pane: the Analysis, Building and Tutorial lists, each with Copy,
// Clear and Hide on its context menu.
#pragma once

#include <wx/panel.h>

#include <functional>
#include <vector>

class wxNotebook;

namespace bw::builder::ui {

class OutputPane : public wxPanel {
 public:
  enum Tab { kAnalysis = 0, kBuilding = 1, kTutorial = 2 };

  explicit OutputPane(wxWindow* parent);

  void AddLine(Tab tab, const wxString& line);
  // A run's reports, oldest first: they go to the top, newest first. A list
  // keeps its newest kMaxLines lines.
  void InsertLinesAtTop(Tab tab, const std::vector<wxString>& lines);
  static constexpr size_t kMaxLines = 100000;
  void Clear(Tab tab);
  void ShowTab(Tab tab);
  size_t LineCount(Tab tab) const;
  wxString Line(Tab tab, size_t index) const;

  // The context menu's Hide.
  void SetOnHide(std::function<void()> callback) { on_hide_ = std::move(callback); }

 private:
  void ShowMenu(Tab tab);

  wxNotebook* tabs_ = nullptr;
  class Lines;
  Lines* lists_[3] = {};
  std::function<void()> on_hide_;
};

}  // namespace bw::builder::ui
