// An update killed at any moment and run again must end with the folder
// exactly equal to NEW. The decode runs in a child process that kills itself
// (SIGKILL, nothing flushed or cleaned up) at its Nth change to the disk, for
// every N, including inside the rollback swap between setting files aside and
// copying the new ones in, and between copying aside a CPY1 source and
// overwriting it (the trees hold two files that swap contents); then the
// decode is run again, sometimes killed again early, and finally to its end.
// The modes cover backup, rollback, verification on, and the event log on.
//
// What it does not cover: a kill is a process death, not a power loss, so
// whether synced data survives the machine is not tested here; and kills
// fall only at the interruption points of decoder/disk.h (before and after
// each change), never inside the event log's writes.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "decoder/decoder_constants.h"
#include "decoder/disk.h"
#include "decoder/test_support/decoder_test_support.h"

namespace bw::decoder::testing {
namespace {

struct Mode {
  const char* name;
  ApplyOptions options;
  bool legacy_kept;               // files only in OLD stay (no legacy deletion)
  std::vector<std::string> skip;  // backups live inside the folder by design
  // The trees to update: every action by default, or paths that change kind.
  void (*make_trees)(const fs::path& old_dir, const fs::path& new_dir) = MakeEveryActionTrees;
};

// Runs the decode in a child that dies at its `kill_at`th step (0: never).
// Returns true when the child was killed.
bool DecodeInChild(const fs::path& package, const fs::path& work, const ApplyOptions& options,
                   uint64_t kill_at) {
  const pid_t child = fork();
  if (child == 0) {
    disk::SetFaultHook([kill_at](uint64_t step) {
      if (step == kill_at) ::kill(::getpid(), SIGKILL);
      return false;
    });
    const uint32_t result = ApplyPackage(package, work, work, options);
    _exit(result == kOk ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class ConvergenceTest : public ::testing::TestWithParam<Mode> {};

TEST_P(ConvergenceTest, KilledAtEveryStepAndRunAgainEndsAsNew) {
  const Mode& mode = GetParam();
  ScratchDir scratch;
  const fs::path old_dir = scratch / "old";
  const fs::path new_dir = scratch / "new";
  const fs::path work = scratch / "work";
  const fs::path package = scratch / "update.bwp";
  const fs::path temp = scratch / "tmp";
  mode.make_trees(old_dir, new_dir);
  ASSERT_EQ(BuildPackage(old_dir, new_dir, package, [](OptionsRecord& o) {
    o.overrides_allowed = 1;
    std::memcpy(o.backup_folder, u"bk", 6);
  }, 65536), 0u);
  fs::create_directories(temp);
  // Rollback folders of killed runs land here, not in the real temporary folder.
  ScopedEnvironment temp_folder("TMPDIR", temp.string());
  // The event log goes to the current folder, the children's too: a scratch
  // one outside the target. Without logging, a log already there is left alone.
  const fs::path logs = scratch / "logs";
  const fs::path log = logs / "Brambleworth_logfile.log";
  fs::create_directories(logs);
  ScopedCurrentDirectory current_folder(logs);
  const bool logging = mode.options.event_log > 0;
  if (!logging) WriteFile(log, "a log of someone else's\n");

  Tree expected = Snapshot(new_dir);
  if (mode.legacy_kept && mode.make_trees == MakeEveryActionTrees) {
    const Tree old_tree = Snapshot(old_dir);
    for (const auto& name : kLegacyNames) expected[name] = old_tree.at(name);
  }

  // How many steps a whole decode takes.
  CopyTree(old_dir, work);
  disk::SetFaultHook([](uint64_t) { return false; });
  ASSERT_EQ(ApplyPackage(package, work, work, mode.options), kOk);
  const uint64_t steps = disk::StepsTaken();
  disk::SetFaultHook({});
  ASSERT_GT(steps, 20u);

  for (uint64_t n = 1; n <= steps; ++n) {
    SCOPED_TRACE(std::string(mode.name) + ", killed at step " + std::to_string(n));
    fs::remove_all(work);
    CopyTree(old_dir, work);
    EXPECT_TRUE(DecodeInChild(package, work, mode.options, n));
    // Every third time the second run is killed too, early in its recovery.
    if (n % 3 == 0) DecodeInChild(package, work, mode.options, 1 + n % 5);
    std::string said;
    ApplyOptions last = mode.options;
    last.narration = &said;
    ASSERT_EQ(ApplyPackage(package, work, work, last), kOk) << said;
    ExpectSameTree(expected, Snapshot(work, mode.skip));
    if (logging) {
      EXPECT_NE(ReadFile(log).find("Decoding Brambleworth archive complete!"), std::string::npos);
    } else {
      EXPECT_EQ(ReadFile(log), "a log of someone else's\n");
    }
    if (::testing::Test::HasFailure()) break;
  }
}

ApplyOptions InPlace(int8_t backup, int8_t rollback, int8_t legacy) {
  ApplyOptions options;
  options.backup = backup;
  options.rollback = rollback;
  options.delete_legacy_files = legacy;
  options.always_verify_crc = 0;
  return options;
}

ApplyOptions Verified(ApplyOptions options) {
  options.always_verify_crc = 1;
  return options;
}

ApplyOptions Logged(ApplyOptions options) {
  options.event_log = 1;
  return options;
}

INSTANTIATE_TEST_SUITE_P(
    InPlace, ConvergenceTest,
    ::testing::Values(Mode{"plain", InPlace(0, 0, 0), true, {}},
                      Mode{"backup", InPlace(1, 0, 0), true, {"bk"}},
                      Mode{"rollback", InPlace(0, 1, 1), false, {}},
                      Mode{"verify", Verified(InPlace(0, 0, 0)), true, {}},
                      Mode{"event_log", Logged(InPlace(0, 0, 0)), true, {}},
                      Mode{"kinds", InPlace(0, 0, 1), false, {}, MakeKindChangeTrees},
                      Mode{"kinds_rollback", InPlace(0, 1, 1), false, {}, MakeKindChangeTrees}),
    [](const ::testing::TestParamInfo<Mode>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace bw::decoder::testing
#endif
