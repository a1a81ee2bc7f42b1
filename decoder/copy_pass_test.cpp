// The copy passes of a decode: files the package carries as list entries only
// are copied on two threads unless a fault hook is set, and either way give
// the same folder, counts and narration.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <string>

#include "decoder/decoder_constants.h"
#include "decoder/delta_decoder.h"
#include "decoder/disk.h"
#include "decoder/test_support/decoder_test_support.h"

namespace bw::decoder::testing {
namespace {

// Narration without what differs from run to run: the clock and the
// random names of work files.
std::string Plain(const std::string& narration) {
  static const std::regex clock(R"(\[\d\d\.\d\d\.\d\d \d\d:\d\d:\d\d [AP]M\])");
  static const std::regex work(R"(\.bw[0-9a-z]{12}\.tmp)");
  return std::regex_replace(std::regex_replace(narration, clock, "[clock]"), work, ".bw-work.tmp");
}

class CopyPassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int seed = 0;
    const fs::file_time_type long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    const auto put = [&](const fs::path& root, const std::string& name, const std::string& bytes) {
      WriteFile(root / name, bytes);
      // Times apart, so a time from the wrong entry shows.
      fs::last_write_time(root / name, long_ago + std::chrono::hours(seed++));
    };
    // Unchanged: small and large, in nested folders, one read-only.
    for (int i = 0; i < 30; ++i) {
      const std::string name = "same/d" + std::to_string(i % 4) + "/e" + std::to_string(i % 2) + "/f" +
                               std::to_string(i) + ".bin";
      const std::string bytes = RandomBytes(i % 10 == 9 ? 1536 * 1024 + i : 50 + 1733 * i, 100 + i);
      put(old_, name, bytes);
      put(new_, name, bytes);
    }
    fs::permissions(old_ / "same/d0/e0/f0.bin", fs::perms(0444));
    fs::permissions(new_ / "same/d0/e0/f0.bin", fs::perms(0444));
    // Moved: copied from an OLD file of another name.
    for (int i = 0; i < 9; ++i) {
      const std::string bytes = RandomBytes(900 + 311 * i, 200 + i);
      put(old_, "moved_from/m" + std::to_string(i) + ".bin", bytes);
      put(new_, "moved_to/n" + std::to_string(i) + "/m.bin", bytes);
    }
    // New content, then copies of it.
    const std::string fresh = RandomBytes(40000, 300);
    put(new_, "fresh/base.bin", fresh);
    for (int i = 0; i < 9; ++i) put(new_, "fresh/copies/c" + std::to_string(i) + ".bin", fresh);
    put(old_, "upd.bin", RandomBytes(30000, 400));
    put(new_, "upd.bin", RandomBytes(30000, 401));
    ASSERT_EQ(BuildPackage(old_, new_, package_, [](OptionsRecord& o) { o.overrides_allowed = 1; }), 0u);
  }

  struct Outcome {
    uint32_t result = 0;
    std::string narration;
    std::map<std::string, int64_t> counts;
    Tree tree;
  };

  // One apply into a fresh folder, on one thread (a fault hook that never
  // fails anything) or on two.
  Outcome Apply(bool one_thread, ApplyOptions options) {
    RemoveTreeWithReadOnly(target_);
    Outcome outcome;
    options.narration = &outcome.narration;
    options.counts = &outcome.counts;
    if (one_thread) disk::SetFaultHook([](uint64_t) { return false; });
    outcome.result = ApplyPackage(package_, old_, target_, options);
    disk::SetFaultHook({});
    // A failed update keeps its journal: random names, a time of its own.
    if (fs::exists(target_)) outcome.tree = Snapshot(target_, {".brambleworth-journal"});
    outcome.narration = Plain(outcome.narration);
    return outcome;
  }

  ScratchDir scratch_;
  fs::path old_ = scratch_ / "old";
  fs::path new_ = scratch_ / "new";
  fs::path target_ = scratch_ / "target";
  fs::path package_ = scratch_ / "update.pkg";
};

TEST_F(CopyPassTest, TwoThreadsGiveWhatOneGives) {
  struct Mode {
    const char* name;
    int8_t rollback;
    int8_t verify;
  };
  for (const Mode mode : {Mode{"journaled", 0, 0}, Mode{"journaled, verified", 0, 1}, Mode{"rollback", 1, 0}}) {
    SCOPED_TRACE(mode.name);
    ApplyOptions options;
    options.rollback = mode.rollback;
    options.always_verify_crc = mode.verify;
    const Outcome one = Apply(true, options);
    const Outcome two = Apply(false, options);
    EXPECT_EQ(one.result, kOk);
    EXPECT_EQ(two.result, kOk);
    ExpectSameTree(Snapshot(new_), two.tree);
    ExpectSameTree(one.tree, two.tree);
    EXPECT_EQ(one.counts, two.counts);
    EXPECT_EQ(two.counts.at("copied"), 30 + 9 + 9);
    EXPECT_EQ(one.narration, two.narration);
  }
}

TEST_F(CopyPassTest, ASourceChangedSinceTheBuildStopsTheUpdateBeforeAnythingLands) {
  // Same sizes, other bytes: only the CRC-32C tells (a small file and one
  // over a copy piece).
  const std::string changed[] = {"same/d1/e1/f5.bin", "same/d1/e1/f9.bin"};
  const auto change = [&] {
    for (const std::string& name : changed) {
      std::string bytes = ReadFile(old_ / name);
      bytes[bytes.size() - 1] ^= 0x40;
      WriteFile(old_ / name, bytes);
    }
  };

  // Changed before the update: the check before writing finds the first one
  // and nothing is made.
  change();
  for (const bool one_thread : {true, false}) {
    std::string detail;
    ApplyOptions options;
    options.error_detail = &detail;
    const Outcome outcome = Apply(one_thread, options);
    EXPECT_EQ(outcome.result, kWrongFolder);
    EXPECT_TRUE(outcome.tree.empty());
    EXPECT_NE(detail.find("'same\\d1\\e1\\f5.bin' was changed since the version this update applies to was "
                          "installed; restore it"),
              std::string::npos)
        << detail;
  }
  change();  // back as it was

  // Changed after that check, while the update runs (as the delta of upd.bin
  // starts): the copies find it, and nothing of the update lands.
  DeltaDecodeSettings settings;
  settings.before_commands = [&](std::u16string_view) { change(); };
  std::vector<Outcome> outcomes;
  for (const bool one_thread : {true, false}) {
    SetDeltaDecodeSettings(settings);
    outcomes.push_back(Apply(one_thread, {}));
    SetDeltaDecodeSettings({});
    change();
  }
  for (const Outcome& outcome : outcomes) {
    EXPECT_NE(outcome.result, kOk);
    EXPECT_TRUE(outcome.tree.empty());
  }
  EXPECT_EQ(outcomes[0].narration, outcomes[1].narration);
}

}  // namespace
}  // namespace bw::decoder::testing
