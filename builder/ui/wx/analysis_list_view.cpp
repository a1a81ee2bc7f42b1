#include "builder/ui/wx/analysis_list_view.h"

#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <vector>

#include "builder/ui/wx/wx_text.h"

namespace bw::builder::ui {
namespace {

wxAlignment AlignmentOf(ColumnAlignment a) {
  switch (a) {
    case ColumnAlignment::kRight: return wxALIGN_RIGHT;
    case ColumnAlignment::kCentre: return wxALIGN_CENTRE;
    default: return wxALIGN_LEFT;
  }
}

}  // namespace

AnalysisListView::AnalysisListView(wxWindow* parent, AnalysisListModel& model)
    : wxPanel(parent, wxID_ANY), model_(model), view_model_(new AnalysisDataViewModel(model)) {
  // The window is small and the list needs the room: the links, the filter
  // and the count and detail lines flow onto as few lines as the width allows.
  auto* top = new wxWrapSizer(wxHORIZONTAL);
  auto labelled = [this](wxSizer* sizer, const char* label, wxWindow* control) {
    auto* text = new wxStaticText(this, wxID_ANY, label);
    if (control->GetFont().GetFractionalPointSize() < GetFont().GetFractionalPointSize())
      text->SetFont(control->GetFont());
    // A label and its value wrap as one, never apart.
    auto* pair = new wxBoxSizer(wxHORIZONTAL);
    pair->Add(text, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
    pair->Add(control, 0, wxALIGN_CENTRE_VERTICAL);
    sizer->Add(pair, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 12);
    return text;
  };
  source_link_ = new wxHyperlinkCtrl(this, 1300, "Click to Set Source Folder...", "", wxDefaultPosition,
                                     wxDefaultSize, wxHL_ALIGN_LEFT | wxNO_BORDER);
  target_link_ = new wxHyperlinkCtrl(this, 1301, "Click to Set Target Folder...", "", wxDefaultPosition,
                                     wxDefaultSize, wxHL_ALIGN_LEFT | wxNO_BORDER);
  filter_ = new wxChoice(this, 1058, wxDefaultPosition, wxSize(FromDIP(190), -1));
  link_labels_[0] = labelled(top, "Source Folder:", source_link_);
  link_labels_[1] = labelled(top, "Target Folder:", target_link_);


  list_ = new wxDataViewCtrl(this, 1003, wxDefaultPosition, wxDefaultSize,
                             wxDV_ROW_LINES | wxDV_VERT_RULES | wxDV_SINGLE);
  list_->AssociateModel(view_model_.get());
  // The check box would otherwise make every row twice the text's height.
  list_->SetRowHeight(GetCharHeight() + FromDIP(8));
  // The column table is not in display order; the control takes them by position.
  std::vector<AnalysisColumn> columns(AnalysisColumns().begin(), AnalysisColumns().end());
  std::sort(columns.begin(), columns.end(),
            [](const AnalysisColumn& a, const AnalysisColumn& b) { return a.position < b.position; });
  for (const AnalysisColumn& c : columns) {
    const auto position = static_cast<unsigned>(c.position);
    wxDataViewColumn* column = nullptr;
    if (c.position == column::kNumber) {
      column = new wxDataViewColumn(ToWx(c.title), new wxDataViewCheckIconTextRenderer(), position, c.width,
                                    wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
    } else {
      auto* renderer = new wxDataViewTextRenderer("string", wxDATAVIEW_CELL_INERT, AlignmentOf(c.alignment));
      column = new wxDataViewColumn(ToWx(c.title), renderer, position, c.width, AlignmentOf(c.alignment),
                                    wxDATAVIEW_COL_RESIZABLE);
    }
    column->SetHidden(!c.visible);
    list_->AppendColumn(column);
  }

  // The filter sits with the counts it changes, below the list, so the row
  // above the list is the two folder links alone.
  auto* counts = new wxWrapSizer(wxHORIZONTAL);
  labelled(counts, "Filter Files:", filter_);
  const char* count_labels[] = {"Total Item(s):", "Selected Item(s):", "Total Filter Item(s):"};
  const char* detail_labels[] = {"File is in use:", "Target Selection:", "Source Link:"};
  for (int i = 0; i < 3; ++i) {
    // The count and detail lines are status, not content: small type keeps
    // them to a line each and leaves the rows to the list.
    counts_[i] = new wxStaticText(this, wxID_ANY, "0 item(s)");
    counts_[i]->SetFont(GetFont().Smaller());
    labelled(counts, count_labels[i], counts_[i]);
  }
  auto* details = new wxWrapSizer(wxHORIZONTAL);
  for (int i = 0; i < 3; ++i) {
    details_[i] = new wxStaticText(this, wxID_ANY, "N/A", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_MIDDLE);
    details_[i]->SetFont(GetFont().Smaller());
    labelled(details, detail_labels[i], details_[i]);
  }

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(top, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
  sizer->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
  sizer->Add(counts, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
  sizer->Add(details, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
  SetSizer(sizer);

  filter_->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
    const int selection = e.GetSelection();
    if (selection >= 0 && static_cast<size_t>(selection) < model_.filters().size())
      SelectFilter(model_.filters()[static_cast<size_t>(selection)].id);
  });
  list_->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent&) { UpdateDetails(); });
  source_link_->Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) {
    if (on_folder_link_) on_folder_link_(true);
  });
  target_link_->Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) {
    if (on_folder_link_) on_folder_link_(false);
  });
  view_model_->SetOnCheckChanged([this] {
    // Footers carry the group totals, the detail line the focused check box.
    for (size_t g = 0; g < view_model_->row_count(); ++g)
      if (view_model_->PlaceOf(static_cast<unsigned>(g)).kind == AnalysisDataViewModel::RowKind::kFooter)
        view_model_->RowChanged(static_cast<unsigned>(g));
    UpdateCountLines();
    UpdateDetails();
    if (on_list_changed_) on_list_changed_();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    if (e.GetSize().x != shown_width_) {
      shown_width_ = e.GetSize().x;
      CallAfter([this] { SetFolders(source_, target_); });
    }
  });
  ModelChanged();
}

AnalysisListView::~AnalysisListView() { list_->AssociateModel(nullptr); }

void AnalysisListView::ModelChanged() {
  filter_->Clear();
  for (const FilterEntry& f : model_.filters()) filter_->Append(ToWx(f.text));
  for (size_t i = 0; i < model_.filters().size(); ++i)
    if (model_.filters()[i].id == model_.filter()) filter_->SetSelection(static_cast<int>(i));
  if (filter_->GetSelection() == wxNOT_FOUND && !filter_->IsEmpty()) filter_->SetSelection(0);
  view_model_->Rebuild();
  UpdateCountLines();
  UpdateDetails();
}

void AnalysisListView::Suspend() {
  Disable();
  list_->UnselectAll();
  view_model_->Suspend();
}

void AnalysisListView::SelectFilter(int32_t id) {
  model_.SelectFilter(id);
  for (size_t i = 0; i < model_.filters().size(); ++i)
    if (model_.filters()[i].id == id) filter_->SetSelection(static_cast<int>(i));
  list_->UnselectAll();
  view_model_->Rebuild();
  UpdateCountLines();
  UpdateDetails();
}

void AnalysisListView::SetFolders(const std::u16string& source, const std::u16string& target) {
  // Deep folders would push the filter onto a line of its own and take the
  // list's rows: the links show at most a third of the view each, shortened
  // in the middle, and the whole path as their tooltip.
  int fixed = FromDIP(40);
  for (const wxStaticText* label : link_labels_) fixed += label->GetSize().x;
  const int room = std::max(FromDIP(80), (GetClientSize().x - fixed) / 2);
  auto show = [&](wxHyperlinkCtrl* link, const std::u16string& path, const char* unset) {
    const wxString full = path.empty() ? wxString(unset) : PathToWx(path);
    link->SetLabel(wxControl::Ellipsize(full, wxClientDC(link), wxELLIPSIZE_MIDDLE, room));
    link->SetToolTip(full);
  };
  show(source_link_, source, "Click to Set Source Folder...");
  show(target_link_, target, "Click to Set Target Folder...");
  source_ = source;
  target_ = target;
  Layout();
}

wxString AnalysisListView::CountLine(int which) const { return counts_[which]->GetLabel(); }

void AnalysisListView::UpdateCountLines() {
  counts_[0]->SetLabel(ToWx(AnalysisListModel::CountLine(model_.total())));
  counts_[1]->SetLabel(ToWx(AnalysisListModel::CountLine(model_.selected())));
  counts_[2]->SetLabel(ToWx(AnalysisListModel::CountLine(model_.filtered())));
  Layout();
}

void AnalysisListView::UpdateDetails() {
  const wxDataViewItem item = list_->GetSelection();
  if (item.IsOk()) {
    const auto place = view_model_->PlaceOf(view_model_->GetRow(item));
    if (place.kind == AnalysisDataViewModel::RowKind::kItem) {
      const RowDetails d = model_.Details(place.model_row);
      details_[0]->SetLabel(ToWx(d.in_use));
      details_[1]->SetLabel(PathToWx(d.target_selection));
      details_[2]->SetLabel(d.source_link == u"N/A" ? wxString("N/A") : PathToWx(d.source_link));
      return;
    }
  }
  for (wxStaticText* d : details_) d->SetLabel("N/A");
}

}  // namespace bw::builder::ui
