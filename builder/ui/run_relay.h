// What a run's worker thread tells the window, held until the window's own
// thread takes it. The encoder reports every file, thousands a second; one
// wake-up per report would flood the window's event queue and freeze it, so
// reports gather here and the window is woken once per batch: Push says when
// a wake-up is due, Take empties the batch and re-arms it.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "builder/workflow/workflow_host.h"

namespace bw::builder::ui {

struct RelayBatch {
  std::vector<ProgressReport> reports;  // in the order they came
  std::optional<RunKind> started;       // a run started since the last batch
  std::optional<RunOutcome> finished;   // the run ended; comes after its reports
};

class RunRelay {
 public:
  // Any thread. True when the caller must wake the window's thread (which
  // then calls Take); false when a wake-up is already on its way.
  bool PushStarted(RunKind run);
  bool PushProgress(const ProgressReport& report);
  bool PushFinished(const RunOutcome& outcome);

  // The window's thread: everything since the last Take.
  RelayBatch Take();

 private:
  bool ArmLocked();

  std::mutex mutex_;
  RelayBatch pending_;
  bool woken_ = false;
};

}  // namespace bw::builder::ui
