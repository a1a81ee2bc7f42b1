// The workflow's questions as windows: a task dialog (main instruction,
// content, command links, an expandable area, a footer) or a Yes/No message
// box, and the library error dialog built on the task dialog.
#pragma once

#include <wx/collpane.h>  // not declared ahead: on Windows the name is the generic pane's alias
#include <wx/dialog.h>

#include <cstdint>
#include <map>

#include "builder/workflow/workflow_host.h"

class wxButton;

namespace bw::builder::ui {

// Modal. Returns the id of the chosen link, kAnswerYes or kAnswerNo for a
// Yes/No question, or kAnswerCancel when the dialog was cancelled or closed.
int32_t ShowTaskDialog(wxWindow* parent, const HostQuestion& question);

// The task dialog for a library that could not be loaded (Cancel only).
void ShowLibraryErrorDialog(wxWindow* parent, const LibraryErrorReport& report);

// The task dialog window itself (QuestionButtons::kCancel); ShowTaskDialog
// is what callers use, tests look inside.
class TaskDialog : public wxDialog {
 public:
  TaskDialog(wxWindow* parent, const HostQuestion& question);

  // The answer after ShowModal.
  int32_t answer() const { return answer_; }
  // The button of a link; null when the question has no such link.
  wxButton* link(int32_t id) const;
  wxCollapsiblePane* expander() const { return expander_; }
  // The expander's label as last set (the GTK control does not report it).
  const wxString& expander_label() const { return expander_label_; }

 private:
  void Finish(int32_t answer);

  int32_t answer_ = kAnswerCancel;
  std::map<int32_t, wxButton*> links_;
  wxCollapsiblePane* expander_ = nullptr;
  wxString expander_label_;
};

}  // namespace bw::builder::ui
