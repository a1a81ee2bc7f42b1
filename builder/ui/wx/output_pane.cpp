#include "builder/ui/wx/output_pane.h"

#include <wx/clipbrd.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include <algorithm>
#include <deque>

#include "builder/ui/command_table.h"

namespace bw::builder::ui {
namespace {
constexpr int kCopy = wxID_COPY;
constexpr int kClear = wxID_CLEAR;
}  // namespace

// One tab's lines. A run over a big folder reports tens of thousands of
// lines, and a list box that inserts each at its top slows down with every
// line it holds; this list is virtual: the lines live here, the control asks
// for the few it shows.
class OutputPane::Lines : public wxListCtrl {
 public:
  explicit Lines(wxWindow* parent)
      : wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxLC_REPORT | wxLC_VIRTUAL | wxLC_NO_HEADER | wxBORDER_NONE) {
    AppendColumn("");
    // A report list asks for room for many rows; the pane is short, and the
    // tabs below the list must stay in view.
    SetMinSize(FromDIP(wxSize(100, 30)));
  }

  void Prepend(const std::vector<wxString>& lines) {
    for (const wxString& line : lines) {
      lines_.push_front(line);
      widest_ = std::max(widest_, GetTextExtent(line).x);
    }
    while (lines_.size() > kMaxLines) lines_.pop_back();
    Show();
  }
  void Append(const wxString& line) {
    lines_.push_back(line);
    widest_ = std::max(widest_, GetTextExtent(line).x);
    Show();
    EnsureVisible(static_cast<long>(lines_.size() - 1));
  }
  void ClearLines() {
    lines_.clear();
    widest_ = 0;
    Show();
  }
  size_t count() const { return lines_.size(); }
  const wxString& line(size_t i) const { return lines_[i]; }
  bool selected(size_t i) const { return GetItemState(static_cast<long>(i), wxLIST_STATE_SELECTED) != 0; }

  wxString OnGetItemText(long item, long) const override {
    return item >= 0 && static_cast<size_t>(item) < lines_.size() ? lines_[static_cast<size_t>(item)] : wxString();
  }

 private:
  void Show() {
    SetItemCount(static_cast<long>(lines_.size()));
    SetColumnWidth(0, std::max(widest_ + FromDIP(16), GetClientSize().x));
    Refresh();
  }

  std::deque<wxString> lines_;
  int widest_ = 0;
};

OutputPane::OutputPane(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  tabs_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_TOP);
  const char* names[] = {"Analysis", "Building", "Tutorial"};
  const char* first[] = {"Output is being populated here during the analysis process.",
                         "Output is being populated here, during the build process.",
                         "Output is being populated here, during the tutorial process."};
  for (int i = 0; i < 3; ++i) {
    lists_[i] = new Lines(tabs_);
    lists_[i]->Append(first[i]);
    tabs_->AddPage(lists_[i], names[i]);
    const auto tab = static_cast<Tab>(i);
    lists_[i]->Bind(wxEVT_CONTEXT_MENU, [this, tab](wxContextMenuEvent&) { ShowMenu(tab); });
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(tabs_, 1, wxEXPAND);
  SetSizer(sizer);
}

void OutputPane::AddLine(Tab tab, const wxString& line) { lists_[tab]->Append(line); }

void OutputPane::InsertLinesAtTop(Tab tab, const std::vector<wxString>& lines) { lists_[tab]->Prepend(lines); }

void OutputPane::Clear(Tab tab) { lists_[tab]->ClearLines(); }

size_t OutputPane::LineCount(Tab tab) const { return lists_[tab]->count(); }

wxString OutputPane::Line(Tab tab, size_t index) const { return lists_[tab]->line(index); }

void OutputPane::ShowTab(Tab tab) { tabs_->SetSelection(static_cast<size_t>(tab)); }

void OutputPane::ShowMenu(Tab tab) {
  wxMenu menu;
  menu.Append(kCopy, "&Copy");
  menu.Append(kClear, "&Clear");
  menu.Append(cmd::kHideOutput, "&Hide");
  switch (GetPopupMenuSelectionFromUser(menu)) {
    case kCopy: {
      // The selected lines, or every line when none is selected.
      const Lines& list = *lists_[tab];
      const bool any = list.GetSelectedItemCount() > 0;
      wxString text;
      for (size_t i = 0; i < list.count(); ++i)
        if (!any || list.selected(i)) text << list.line(i) << "\n";
      if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
      }
      break;
    }
    case kClear: Clear(tab); break;
    case cmd::kHideOutput:
      if (on_hide_) on_hide_();
      break;
    default: break;
  }
}

}  // namespace bw::builder::ui
