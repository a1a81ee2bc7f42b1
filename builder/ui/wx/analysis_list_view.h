// The analysis list view: the two folder links, the filter, the list of the
// seven groups with their check boxes, and the count and detail lines.
#pragma once

#include <wx/panel.h>

#include <functional>
#include <string>

#include "builder/ui/wx/analysis_data_view_model.h"
#include "builder/workflow/analysis_list_model.h"

class wxChoice;
class wxDataViewCtrl;
class wxHyperlinkCtrl;
class wxStaticText;

namespace bw::builder::ui {

class AnalysisListView : public wxPanel {
 public:
  AnalysisListView(wxWindow* parent, AnalysisListModel& model);
  ~AnalysisListView() override;

  // After the model was filled or cleared: shows it again.
  void ModelChanged();
  // Lets go of the model while another thread rewrites it: no rows, nothing
  // read from it, and no input, until ModelChanged.
  void Suspend();
  // Shows one filter entry's rows (an id of the model's filter list).
  void SelectFilter(int32_t id);
  // The folder links show the chosen folders (system paths).
  void SetFolders(const std::u16string& source, const std::u16string& target);

  // A click on a folder link: true for the source folder.
  void SetOnFolderLink(std::function<void(bool source)> callback) { on_folder_link_ = std::move(callback); }
  // A check box changed an exclusion flag: the project is modified.
  void SetOnListChanged(std::function<void()> callback) { on_list_changed_ = std::move(callback); }

  wxDataViewCtrl* list() const { return list_; }
  AnalysisDataViewModel* view_model() const { return view_model_.get(); }
  wxString CountLine(int which) const;  // 0 total, 1 selected, 2 filtered

 private:
  void UpdateCountLines();
  void UpdateDetails();

  AnalysisListModel& model_;
  wxObjectDataPtr<AnalysisDataViewModel> view_model_;
  wxHyperlinkCtrl* source_link_ = nullptr;
  wxHyperlinkCtrl* target_link_ = nullptr;
  wxChoice* filter_ = nullptr;
  wxStaticText* link_labels_[2] = {};  // beside the two links
  wxDataViewCtrl* list_ = nullptr;
  wxStaticText* counts_[3] = {};
  wxStaticText* details_[3] = {};
  std::u16string source_, target_;
  int shown_width_ = 0;
  std::function<void(bool)> on_folder_link_;
  std::function<void()> on_list_changed_;
};

}  // namespace bw::builder::ui
