// The analysis list model as the toolkit's virtual list: the rows of the
// shown groups, each group framed by a header row and a footer row. Nothing
// is stored per row: a row index is mapped to its group segment (at most
// seven) and read from the AnalysisListModel when the control asks for it.
#pragma once

#include <wx/dataview.h>

#include <cstddef>
#include <functional>
#include <vector>

#include "builder/workflow/analysis_list_model.h"

namespace bw::builder::ui {

class AnalysisDataViewModel : public wxDataViewVirtualListModel {
 public:
  enum class RowKind { kHeader, kItem, kFooter };
  struct Place {
    RowKind kind;
    AnalysisGroup group;
    size_t model_row;  // for items: the row of the AnalysisListModel
  };

  // Column 0 shows the check box and the row number; columns 1 to 8 the cells
  // of the same positions.
  static constexpr unsigned kColumnCount = 9;

  explicit AnalysisDataViewModel(AnalysisListModel& model);

  // After the model's rows changed (fill, clear, filter): lays out the
  // groups again and tells the control the new row count.
  void Rebuild();
  // No rows until the next Rebuild, and nothing read from the model.
  void Suspend();
  size_t group_count() const { return segments_.size(); }
  size_t row_count() const { return row_count_; }
  Place PlaceOf(unsigned row) const;
  // The control row of a model row.
  unsigned RowOfModelRow(size_t model_row) const;

  // Called after a check box changed an exclusion flag.
  void SetOnCheckChanged(std::function<void()> callback) { on_check_changed_ = std::move(callback); }

  unsigned GetColumnCount() const override { return kColumnCount; }
  wxString GetColumnType(unsigned col) const override;
  void GetValueByRow(wxVariant& variant, unsigned row, unsigned col) const override;
  bool SetValueByRow(const wxVariant& variant, unsigned row, unsigned col) override;
  bool GetAttrByRow(unsigned row, unsigned col, wxDataViewItemAttr& attr) const override;
  bool IsEnabledByRow(unsigned row, unsigned col) const override;
  bool HasValue(const wxDataViewItem& item, unsigned col) const override;

 private:
  struct Segment {
    AnalysisGroup group;
    size_t first_row;        // control row of the header
    size_t first_model_row;  // model row of the group's first item
    size_t items;
  };

  AnalysisListModel& model_;
  std::vector<Segment> segments_;
  size_t row_count_ = 0;
  std::function<void()> on_check_changed_;
};

}  // namespace bw::builder::ui
