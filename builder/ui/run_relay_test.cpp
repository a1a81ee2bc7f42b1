#include "builder/ui/run_relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace bw::builder::ui {
namespace {

// Two scanning threads report at once while the window takes batches: every
// report arrives exactly once, in each thread's order, and a wake-up is asked
// for only when none is outstanding, so the window is never left unwoken.
TEST(RunRelay, EveryReportArrivesOnceWithOneWakeUpPerBatch) {
  RunRelay relay;
  std::atomic<int> wakeups{0};
  constexpr int kPerThread = 20000;
  auto report = [&](int thread) {
    for (int i = 0; i < kPerThread; ++i) {
      ProgressReport r;
      r.value = thread * kPerThread + i;
      if (relay.PushProgress(r)) wakeups.fetch_add(1);
    }
  };
  std::thread a(report, 0), b(report, 1);
  std::vector<int64_t> seen;
  int taken_wakeups = 0;
  auto drain = [&] {
    if (wakeups.load() > taken_wakeups) {
      ++taken_wakeups;
      for (const ProgressReport& r : relay.Take().reports) seen.push_back(r.value);
    }
  };
  while (seen.size() < 2u * kPerThread) {
    drain();
    if (a.joinable() && seen.size() >= kPerThread) a.join();
    if (b.joinable() && seen.size() >= kPerThread) b.join();
  }
  if (a.joinable()) a.join();
  if (b.joinable()) b.join();
  ASSERT_EQ(seen.size(), 2u * kPerThread);
  int64_t last[2] = {-1, kPerThread - 1};
  for (int64_t v : seen) {
    const int t = v < kPerThread ? 0 : 1;
    EXPECT_GT(v, last[t]);
    last[t] = v;
  }
  EXPECT_EQ(wakeups.load(), taken_wakeups);

  // The end of a run comes with the last reports and wakes the window once.
  EXPECT_TRUE(relay.PushStarted(RunKind::kBuild));
  ProgressReport r;
  EXPECT_FALSE(relay.PushProgress(r));
  RunOutcome end;
  end.run = RunKind::kBuild;
  EXPECT_FALSE(relay.PushFinished(end));
  const RelayBatch batch = relay.Take();
  EXPECT_EQ(batch.started, RunKind::kBuild);
  EXPECT_EQ(batch.reports.size(), 1u);
  ASSERT_TRUE(batch.finished.has_value());
  EXPECT_TRUE(relay.PushProgress(r));
}

}  // namespace
}  // namespace bw::builder::ui
