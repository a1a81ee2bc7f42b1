/*
 * Lays out the AnalysisListModel's rows as consecutive runs of one group, each shown as a header
 * row, its items and a footer row. Rebuild recomputes the segments and resets the control's row
 * count. Every override maps a control row through PlaceOf to a header, footer or model row and
 * reads the model only then. Suspend empties the segments, so nothing touches the model until the
 * next Rebuild.
 */
#include "builder/ui/wx/analysis_data_view_model.h"

#include <wx/settings.h>

#include "builder/ui/wx/wx_text.h"

namespace bw::builder::ui {

AnalysisDataViewModel::AnalysisDataViewModel(AnalysisListModel& model) : wxDataViewVirtualListModel(0), model_(model) {}

void AnalysisDataViewModel::Rebuild() {
  segments_.clear();
  const auto& rows = model_.rows();
  size_t control_row = 0;
  // Example: groups A, A, B give A at rows 0 to 3 (model rows 0 and 1) and B at rows 4 to 6 (model
  // row 2), so row_count_ is 7. A group split by another one gets a segment for each run.
  for (size_t i = 0; i < rows.size();) {
    size_t end = i;
    while (end < rows.size() && rows[end].group == rows[i].group) ++end;
    segments_.push_back({rows[i].group, control_row, i, end - i});
    control_row += end - i + 2;
    i = end;
  }
  row_count_ = control_row;
  Reset(static_cast<unsigned>(row_count_));
}

void AnalysisDataViewModel::Suspend() {
  segments_.clear();
  row_count_ = 0;
  Reset(0);
}

AnalysisDataViewModel::Place AnalysisDataViewModel::PlaceOf(unsigned row) const {
  for (const Segment& s : segments_) {
    // Segments are in row order, so the first one whose footer is at or past the row holds it; in
    // the example, row 5 skips A and lands on B's only item, model row 2.
    if (row >= s.first_row + s.items + 2) continue;
    const size_t offset = row - s.first_row;
    if (offset == 0) return {RowKind::kHeader, s.group, 0};
    if (offset == s.items + 1) return {RowKind::kFooter, s.group, 0};
    return {RowKind::kItem, s.group, s.first_model_row + offset - 1};
  }
  // A row past every segment reads as a footer with no group, so it never reaches the model.
  return {RowKind::kFooter, AnalysisGroup::kNoFilter, 0};
}

unsigned AnalysisDataViewModel::RowOfModelRow(size_t model_row) const {
  for (const Segment& s : segments_)
    if (model_row >= s.first_model_row && model_row < s.first_model_row + s.items)
      return static_cast<unsigned>(s.first_row + 1 + model_row - s.first_model_row);
  return 0;
}

wxString AnalysisDataViewModel::GetColumnType(unsigned col) const {
  return col == 0 ? wxString("wxDataViewCheckIconText") : wxString("string");
}

void AnalysisDataViewModel::GetValueByRow(wxVariant& variant, unsigned row, unsigned col) const {
  const Place place = PlaceOf(row);
  // Rows out of range get empty values of the column's type and never read the model.
  if (row >= row_count_) {  // suspended, or a row the control asked for late
    if (col == 0) variant << wxDataViewCheckIconText();
    else variant = wxString();
    return;
  }
  if (place.kind == RowKind::kItem) {
    const AnalysisRow& r = model_.rows()[place.model_row];
    if (col == 0) {
      variant << wxDataViewCheckIconText(ToWx(r.cells[column::kNumber]), wxBitmapBundle(),
                                         r.checked ? wxCHK_CHECKED : wxCHK_UNCHECKED);
    } else {
      variant = ToWx(r.cells[col]);
    }
    return;
  }
  if (col == 0) {
    variant << wxDataViewCheckIconText();
    return;
  }
  if (col != column::kSourceFolder) {
    variant = wxString();
    return;
  }
  // Header and footer text sits only in the source-folder column; the footer reads the group's
  // totals from the model.
  variant = place.kind == RowKind::kHeader ? ToWx(AnalysisGroupHeader(place.group))
                                            : ToWx(model_.GroupFooter(place.group));
}

bool AnalysisDataViewModel::SetValueByRow(const wxVariant& variant, unsigned row, unsigned col) {
  const Place place = PlaceOf(row);
  if (row >= row_count_) return false;
  if (col != 0 || place.kind != RowKind::kItem) return false;
  wxDataViewCheckIconText value;
  value << variant;
  // If the model rejects the change, the callback is not fired and false is returned.
  if (!model_.SetChecked(place.model_row, value.GetCheckedState() == wxCHK_CHECKED)) return false;
  // The footers show the group's totals, so they change with the check box.
  if (on_check_changed_) on_check_changed_();
  return true;
}

bool AnalysisDataViewModel::GetAttrByRow(unsigned row, unsigned, wxDataViewItemAttr& attr) const {
  const Place place = PlaceOf(row);
  if (row >= row_count_) return false;
  if (place.kind == RowKind::kItem) {
    if (!model_.rows()[place.model_row].checked) attr.SetColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    // Returns true only when it set something: grey text for unchecked items, and styling for
    // every header and footer.
    return !model_.rows()[place.model_row].checked;
  }
  if (place.kind == RowKind::kHeader) {
    attr.SetBold(true);
    attr.SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  } else {
    attr.SetItalic(true);
    attr.SetColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
  }
  return true;
}

// The check-box column is inactive on header and footer rows.
bool AnalysisDataViewModel::IsEnabledByRow(unsigned row, unsigned col) const {
  return col != 0 || PlaceOf(row).kind == RowKind::kItem;
}

bool AnalysisDataViewModel::HasValue(const wxDataViewItem& item, unsigned col) const {
  return col != 0 || PlaceOf(GetRow(item)).kind == RowKind::kItem;
}

}  // namespace bw::builder::ui
