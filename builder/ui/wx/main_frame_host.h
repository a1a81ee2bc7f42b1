// The main window as the build workflow's host. Questions and messages come
// on the window's thread (from inside a workflow command) and become dialogs;
// a run's reports come on its worker thread and only go into the relay,
// which wakes the window. Private to the main window's two source files.
#pragma once

#include "builder/ui/wx/main_frame.h"
#include "builder/workflow/workflow_host.h"

namespace bw::builder::ui {

// The toolkit's message-box icon for a workflow message.
long IconStyle(MessageIcon icon);

class MainFrame::Host : public WorkflowHost {
 public:
  explicit Host(MainFrame& frame) : frame_(frame) {}

  void ShowMessage(std::u16string_view text, std::u16string_view caption, MessageIcon icon) override;
  void ShowLibraryError(const LibraryErrorReport& report) override;
  int32_t Ask(const HostQuestion& question) override;
  BuildPreparationAnswer PrepareBuild(const BuildPreparation& preparation) override;

  void OnRunStarted(RunKind run) override;
  void OnProgress(const ProgressReport& report) override;
  void OnRunFinished(const RunOutcome& outcome) override;

 private:
  void Wake();

  MainFrame& frame_;
};

}  // namespace bw::builder::ui
