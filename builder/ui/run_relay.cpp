/*
 * The push methods store under the mutex and report whether a wake-up is due; Take clears woken_
 * along with the batch, so the next push asks again.
 */
#include "builder/ui/run_relay.h"

#include <utility>

namespace bw::builder::ui {

// The caller holds mutex_; only the first push after a Take returns true.
bool RunRelay::ArmLocked() {
  if (woken_) return false;
  woken_ = true;
  return true;
}

bool RunRelay::PushStarted(RunKind run) {
  std::lock_guard lock(mutex_);
  pending_.started = run;
  return ArmLocked();
}

bool RunRelay::PushProgress(const ProgressReport& report) {
  std::lock_guard lock(mutex_);
  pending_.reports.push_back(report);
  return ArmLocked();
}

bool RunRelay::PushFinished(const RunOutcome& outcome) {
  std::lock_guard lock(mutex_);
  pending_.finished = outcome;
  return ArmLocked();
}

RelayBatch RunRelay::Take() {
  std::lock_guard lock(mutex_);
  woken_ = false;
  return std::exchange(pending_, RelayBatch{});
}

}  // namespace bw::builder::ui
