#include "builder/ui/wx/output_pane.h"

#include <wx/clipbrd.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include "builder/ui/command_table.h"

namespace bw::builder::ui {
namespace {
constexpr int kCopy = wxID_COPY;
constexpr int kClear = wxID_CLEAR;
}  // namespace

OutputPane::OutputPane(wxWindow* parent) : wxPanel(parent, wxID_ANY) {
  tabs_ = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM);
  const char* names[] = {"Analysis", "Building", "Tutorial"};
  const char* first[] = {"Output is being populated here during the analysis process.",
                         "Output is being populated here, during the build process.",
                         "Output is being populated here, during the tutorial process."};
  for (int i = 0; i < 3; ++i) {
    lists_[i] = new wxListBox(tabs_, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                              wxLB_EXTENDED | wxLB_HSCROLL | wxBORDER_NONE);
    lists_[i]->Append(first[i]);
    tabs_->AddPage(lists_[i], names[i]);
    const auto tab = static_cast<Tab>(i);
    lists_[i]->Bind(wxEVT_CONTEXT_MENU, [this, tab](wxContextMenuEvent&) { ShowMenu(tab); });
  }
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(tabs_, 1, wxEXPAND);
  SetSizer(sizer);
}

void OutputPane::AddLine(Tab tab, const wxString& line) {
  const int at = lists_[tab]->Append(line);
  lists_[tab]->EnsureVisible(at);
}

void OutputPane::Clear(Tab tab) { lists_[tab]->Clear(); }

void OutputPane::ShowTab(Tab tab) { tabs_->SetSelection(static_cast<size_t>(tab)); }

void OutputPane::ShowMenu(Tab tab) {
  wxMenu menu;
  menu.Append(kCopy, "&Copy");
  menu.Append(kClear, "&Clear");
  menu.Append(cmd::kHideOutput, "&Hide");
  switch (GetPopupMenuSelectionFromUser(menu)) {
    case kCopy: {
      // The selected lines, or every line when none is selected.
      wxArrayInt selected;
      lists_[tab]->GetSelections(selected);
      wxString text;
      const unsigned count = lists_[tab]->GetCount();
      for (unsigned i = 0; i < count; ++i)
        if (selected.empty() || selected.Index(static_cast<int>(i)) != wxNOT_FOUND)
          text << lists_[tab]->GetString(i) << "\n";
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
