// An update either ends with the folder exactly at the new version, or says
// it failed and names why; it never harms a folder it does not update, never
// takes a user's file for its own, and never reaches outside the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "brambleworth_decoder.h"
#include "core/platform/folder_lock.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "decoder/decoder_constants.h"
#include "decoder/disk.h"
#include "decoder/test_support/decoder_test_support.h"

namespace bw::decoder::testing {
namespace {

constexpr uint32_t kSmallBlocks = 65536;

class ApplySafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeEveryActionTrees(old_, new_);
    fs::create_directories(temp_);
  }

  uint32_t Build() {
    return BuildPackage(old_, new_, package_, [](OptionsRecord& o) { o.overrides_allowed = 1; }, kSmallBlocks);
  }

  fs::path FreshWorkCopy() {
    fs::remove_all(work_);
    CopyTree(old_, work_);
    return work_;
  }

  // NEW as an in-place update without legacy deletion leaves it.
  Tree NewWithLegacy() const {
    Tree tree = Snapshot(new_);
    const Tree old_tree = Snapshot(old_);
    for (const auto& name : kLegacyNames) tree[name] = old_tree.at(name);
    return tree;
  }

  ScratchDir scratch_;
  fs::path old_ = scratch_ / "old";
  fs::path new_ = scratch_ / "new";
  fs::path work_ = scratch_ / "work";
  fs::path outside_ = scratch_ / "outside";
  fs::path temp_ = scratch_ / "tmp";
  fs::path package_ = scratch_ / "update.bwp";
  // Rollback folders land here, where the test can see them.
  ScopedEnvironment temp_folder_{"TMPDIR", temp_.string()};
};

// Folder states against outcomes, for an in-place update.
TEST_F(ApplySafetyTest, FolderStatesAndTheirOutcomes) {
  ASSERT_EQ(Build(), 0u);
  enum class Expect { kUnchanged, kNewWithLegacy };
  struct Case {
    const char* name;
    std::function<void(const fs::path& work, const fs::path& outside)> prepare;
    uint8_t flags;
    uint32_t result;
    Expect expect;
    const char* named;  // the message names this
  };
  const Case cases[] = {
      {"another application's folder",
       [](const fs::path& w, const fs::path&) {
         fs::remove_all(w);
         WriteFile(w / "app.exe", "another program");
         WriteFile(w / "data/readme.txt", "its data");
       },
       0, kWrongFolder, Expect::kUnchanged, "does not hold the version"},
      {"unchanged file deleted", [](const fs::path& w, const fs::path&) { fs::remove(w / "same.txt"); }, 0,
       kWrongFolder, Expect::kUnchanged, "cannot restore it"},
      {"copy source edited",
       [](const fs::path& w, const fs::path&) { WriteFile(w / "moved_from.txt", "content that moves ELSEWHERE\n"); },
       0, kWrongFolder, Expect::kUnchanged, "moved_from.txt"},
      {"delta source replaced",
       [](const fs::path& w, const fs::path&) { WriteFile(w / "changed.bin", RandomBytes(300000, 77)); }, 0,
       kWrongFolder, Expect::kUnchanged, "changed.bin"},
      {"user files named like work files",
       [](const fs::path& w, const fs::path&) {
         WriteFile(w / "r.dat", "mine");
         WriteFile(w / "r.dat.brambleworth.rollback", "also mine");
         WriteFile(w / "k.dat.brambleworth.part", "mine too");
         WriteFile(w / "sub/.bwabcdefghijkl.tmp", "a name like ours");
         WriteFile(w / ".brambleworth-journal", "not a journal");
       },
       0, kOk, Expect::kNewWithLegacy, ""},
      {"a sub-folder that is a link elsewhere",
       [](const fs::path& w, const fs::path& outside) {
         fs::rename(w / "sub", outside);
         fs::create_directory_symlink(outside, w / "sub");
       },
       0, kLinkInPath, Expect::kUnchanged, "is a link"},
      {"a linked sub-folder, links allowed",
       [](const fs::path& w, const fs::path& outside) {
         fs::rename(w / "sub", outside);
         fs::create_directory_symlink(outside, w / "sub");
       },
       BW_DECODE_FLAG_FOLLOW_LINKS, kOk, Expect::kNewWithLegacy, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshWorkCopy();
    fs::remove_all(outside_);
    c.prepare(work_, outside_);
    const Tree before = Snapshot(work_);
    const Tree outside_before = fs::exists(outside_) ? Snapshot(outside_) : Tree{};
    std::string said;
    ApplyOptions options;
    options.flags = c.flags;
    options.narration = &said;
    EXPECT_EQ(ApplyPackage(package_, work_, work_, options), c.result) << said;
    EXPECT_NE(said.find(c.named), std::string::npos) << said;
    if (c.expect == Expect::kUnchanged) {
      ExpectSameTree(before, Snapshot(work_));
      if (fs::exists(outside_)) ExpectSameTree(outside_before, Snapshot(outside_));
    } else if (fs::is_symlink(work_ / "sub")) {
      // Through the link: the files below it were updated where it points.
      EXPECT_EQ(ReadFile(outside_ / "deep/changed2.bin"), ReadFile(new_ / "sub/deep/changed2.bin"));
    } else {
      Tree expected = NewWithLegacy();
      for (const auto& [path, item] : before)
        if (!Snapshot(old_).contains(path)) expected[path] = item;  // the user's own files stay as they were
      ExpectSameTree(expected, Snapshot(work_));
    }
    EXPECT_TRUE(fs::is_empty(temp_));
  }
}

// A damaged new-file block: whichever block it is, the decode says it
// failed, and the good package then finishes the job.
TEST_F(ApplySafetyTest, DamagedNewFileBlockNeverEndsInSuccess) {
  ASSERT_EQ(Build(), 0u);
  const std::string good = ReadFile(package_);
  const std::vector<size_t> blocks = FindTag(good, "QTB1");
  ASSERT_GE(blocks.size(), 2u);
  for (const size_t block : blocks) {
    SCOPED_TRACE("block at " + std::to_string(block));
    std::string bytes = good;
    bytes[block + 40] = static_cast<char>(bytes[block + 40] ^ 0x5A);
    const fs::path damaged = scratch_ / "damaged.bwp";
    WriteFile(damaged, bytes);
    for (const int8_t rollback : {int8_t{0}, int8_t{1}}) {
      FreshWorkCopy();
      ApplyOptions options;
      options.rollback = rollback;
      EXPECT_NE(ApplyPackage(damaged, work_, work_, options), kOk);
      // With rollback the folder keeps the previous version exactly: no
      // journal, no folder the swap made.
      if (rollback) ExpectSameTree(Snapshot(old_), Snapshot(work_));
      EXPECT_EQ(ApplyPackage(package_, work_, work_, options), kOk);
      ExpectSameTree(NewWithLegacy(), Snapshot(work_));
    }
  }
}

// The disk fills up at each change in turn and stays full: the decode either
// ends with the folder at NEW or reports a failure, and once space is back
// the next run finishes.
TEST_F(ApplySafetyTest, FullDiskAtEveryStepIsReportedAndRecovered) {
  ASSERT_EQ(Build(), 0u);
  struct Mode {
    const char* name;
    int8_t rollback;
    int8_t legacy;
  };
  for (const Mode mode : {Mode{"plain", 0, 0}, Mode{"rollback", 1, 1}}) {
    Tree expected = mode.legacy ? Snapshot(new_) : NewWithLegacy();
    ApplyOptions options;
    options.rollback = mode.rollback;
    options.delete_legacy_files = mode.legacy;
    options.always_verify_crc = 0;
    FreshWorkCopy();
    disk::SetFaultHook([](uint64_t) { return false; });
    ASSERT_EQ(ApplyPackage(package_, work_, work_, options), kOk);
    const uint64_t steps = disk::StepsTaken();
    for (uint64_t full_from = 1; full_from <= steps; ++full_from) {
      SCOPED_TRACE(std::string(mode.name) + ", disk full from step " + std::to_string(full_from));
      FreshWorkCopy();
      disk::SetFaultHook([full_from](uint64_t step) { return step >= full_from; });
      const uint32_t result = ApplyPackage(package_, work_, work_, options);
      disk::SetFaultHook({});
      if (result == kOk) ExpectSameTree(expected, Snapshot(work_));
      ASSERT_EQ(ApplyPackage(package_, work_, work_, options), kOk);
      ExpectSameTree(expected, Snapshot(work_));
      if (::testing::Test::HasFailure()) break;
    }
  }
}

// Written bytes are made durable before they take their final names, and
// the renames are made durable after them, whichever way the update runs.
TEST_F(ApplySafetyTest, SyncsComeBeforeRenamesAndAfterThem) {
  ASSERT_EQ(Build(), 0u);
  struct Event {
    disk::DurableCall call;
    std::u16string path;
    std::u16string to;
  };
  std::vector<Event> events;
  disk::SetCallObserver([&events](disk::DurableCall call, std::u16string_view path, std::u16string_view to) {
    events.push_back({call, std::u16string(path), std::u16string(to)});
  });
  // Gone with the test even when an assertion ends it early.
  struct ObserverReset {
    ~ObserverReset() { disk::SetCallObserver({}); }
  } reset_observer;
  struct Mode {
    const char* name;
    bool in_place;
    int8_t rollback;
  };
  for (const Mode mode : {Mode{"fresh folder", false, 0}, Mode{"in place", true, 0}, Mode{"rollback", true, 1}}) {
    SCOPED_TRACE(mode.name);
    events.clear();
    ApplyOptions options;
    options.rollback = mode.rollback;
    const fs::path target = mode.in_place ? FreshWorkCopy() : scratch_ / "fresh";
    ASSERT_EQ(ApplyPackage(package_, mode.in_place ? work_ : old_, target, options), kOk);
    size_t checked = 0;
    for (size_t i = 0; i < events.size(); ++i) {
      const Event& rename = events[i];
      if (rename.call != disk::DurableCall::kRename) continue;
      // Only a work file's rename publishes new bytes; setting an old file
      // aside publishes nothing. A built file the rollback swap moves on
      // holds the bytes of the work file that first took its name.
      std::u16string source = rename.path;
      for (size_t j = i; j-- > 0;) {
        if (events[j].call == disk::DurableCall::kRename && events[j].to == source) {
          source = events[j].path;
          break;
        }
      }
      size_t closed = i;
      for (size_t j = 0; j < i; ++j)
        if (events[j].call == disk::DurableCall::kCloseWork && events[j].path == source) closed = j;
      if (closed == i) continue;
      ++checked;
      bool synced_before = false;
      for (size_t j = closed + 1; j < i; ++j)
        synced_before |= events[j].call == disk::DurableCall::kSyncFileSystem ||
                         (events[j].call == disk::DurableCall::kSyncFile && events[j].path == rename.path);
      bool synced_after = false;
      for (size_t j = i + 1; j < events.size(); ++j)
        synced_after |= events[j].call == disk::DurableCall::kSyncFileSystem ||
                        (events[j].call == disk::DurableCall::kSyncFolder && events[j].path == ParentPath(rename.to));
      EXPECT_TRUE(synced_before) << "renamed before its bytes were synced: " << Utf16ToUtf8(rename.to);
      EXPECT_TRUE(synced_after) << "rename never made durable: " << Utf16ToUtf8(rename.to);
    }
    EXPECT_GT(checked, 3u);
    // The swap moves the built files in: nothing is written in the target.
    if (mode.rollback == 1) {
      for (const Event& e : events)
        EXPECT_FALSE(e.call == disk::DurableCall::kCloseWork &&
                     e.path.find(kRollbackFolderPrefix) == std::u16string::npos)
            << "written in the target: " << Utf16ToUtf8(e.path);
    }
    // Into a fresh folder, the files the blocks carry and the copies land
    // together: one sync of their bytes, one of the folders.
    if (!mode.in_place) {
      EXPECT_EQ(std::count_if(events.begin(), events.end(),
                              [](const Event& e) { return e.call == disk::DurableCall::kSyncFileSystem; }),
                2);
    }
  }
}

TEST_F(ApplySafetyTest, OneUpdateOfAFolderAtATime) {
  ASSERT_EQ(Build(), 0u);
  FreshWorkCopy();
  const Tree before = Snapshot(work_);
  auto held = platform::FolderLock::Acquire(U16(work_), false);
  ASSERT_TRUE(held.ok());

  ApplyOptions refuse;
  refuse.flags = BW_DECODE_FLAG_NO_WAIT;
  std::string said;
  refuse.narration = &said;
  EXPECT_EQ(ApplyPackage(package_, work_, work_, refuse), kTargetBusy);
  EXPECT_NE(said.find("another update is working on"), std::string::npos) << said;
  ExpectSameTree(before, Snapshot(work_));

  // Without it, the second update waits for the first and then runs.
  std::thread release([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    held->Release();
  });
  ApplyOptions wait;
  said.clear();
  wait.narration = &said;
  EXPECT_EQ(ApplyPackage(package_, work_, work_, wait), kOk);
  release.join();
  EXPECT_NE(said.find("waiting for it to finish"), std::string::npos) << said;
  ExpectSameTree(NewWithLegacy(), Snapshot(work_));
}

// Names the package itself lists are never taken for work files, and work
// names stay short whatever the final name's length.
TEST(ApplySafetyNames, NamesLikeWorkFilesAndNamesNearTheLimit) {
  ScratchDir scratch;
  const fs::path old_dir = scratch / "old";
  const fs::path new_dir = scratch / "new";
  const std::string long_name(250, 'n');
  const std::string big = RandomBytes(100000, 5);
  std::string changed = big;
  changed.replace(5000, 20, std::string(20, 'z'));
  WriteFile(old_dir / long_name, big);
  WriteFile(old_dir / "y.brambleworth.rollback", "listed by the old version\n");
  WriteFile(old_dir / "gone.brambleworth.part", "dropped\n");
  WriteFile(new_dir / long_name, changed);
  WriteFile(new_dir / "y.brambleworth.rollback", "listed by the old version\n");
  WriteFile(new_dir / "x.brambleworth.part", "a new file with a work-like name\n");
  WriteFile(new_dir / ".brambleworth-journal", "the new version's own file\n");
  WriteFile(new_dir / ".bwaaaaaaaaaaaa.tmp", "looks like ours\n");
  WriteFile(new_dir / (std::string(240, 'm') + ".bin"), RandomBytes(5000, 6));
  const fs::path package = scratch / "update.bwp";
  ASSERT_EQ(BuildPackage(old_dir, new_dir, package, [](OptionsRecord& o) { o.overrides_allowed = 1; }), 0u);
  const fs::path temp = scratch / "tmp";
  fs::create_directories(temp);
  ScopedEnvironment temp_folder("TMPDIR", temp.string());
  for (const int8_t rollback : {int8_t{0}, int8_t{1}}) {
    SCOPED_TRACE(rollback ? "rollback" : "plain");
    const fs::path work = scratch / "work";
    fs::remove_all(work);
    CopyTree(old_dir, work);
    ApplyOptions options;
    options.rollback = rollback;
    options.delete_legacy_files = 1;
    ASSERT_EQ(ApplyPackage(package, work, work, options), kOk);
    Tree expected = Snapshot(new_dir);
    if (!rollback) expected["gone.brambleworth.part"] = Snapshot(old_dir).at("gone.brambleworth.part");
    ExpectSameTree(expected, Snapshot(work));
  }
}

// A path that is a file in one version and a folder in the other.
TEST(ApplySafetyKinds, FilesThatBecomeFoldersAndBackInPlace) {
  ScratchDir scratch;
  const fs::path old_dir = scratch / "old";
  const fs::path new_dir = scratch / "new";
  const fs::path work = scratch / "work";
  const fs::path package = scratch / "update.bwp";
  MakeKindChangeTrees(old_dir, new_dir);
  ASSERT_EQ(BuildPackage(old_dir, new_dir, package, [](OptionsRecord& o) { o.overrides_allowed = 1; }), 0u);
  const fs::path temp = scratch / "tmp";
  fs::create_directories(temp);
  ScopedEnvironment temp_folder("TMPDIR", temp.string());
  enum class Expect { kNew, kUnchanged };
  struct Case {
    const char* name;
    int8_t rollback;
    int8_t legacy;
    int8_t backup;
    std::function<void(const fs::path&)> prepare;
    uint32_t result;
    Expect expect;
    const char* named;
  };
  const auto nothing = [](const fs::path&) {};
  const Case cases[] = {
      {"legacy deletion, no rollback", 0, 1, 0, nothing, kOk, Expect::kNew, ""},
      {"legacy deletion and rollback", 1, 1, 0, nothing, kOk, Expect::kNew, ""},
      {"legacy deletion and backups", 0, 1, 1, nothing, kOk, Expect::kNew, ""},
      {"without legacy deletion", 0, 0, 0, nothing, kNeedsLegacyDeletion, Expect::kUnchanged, "legacy deletion"},
      {"without legacy deletion, rollback", 1, 0, 0, nothing, kNeedsLegacyDeletion, Expect::kUnchanged,
       "is a file in the installed version and a folder in the new one"},
      {"a user's file in the folder that becomes a file", 1, 1, 0,
       [](const fs::path& w) { WriteFile(w / "y/inner/mine.txt", "the user's"); }, kWrongFolder, Expect::kUnchanged,
       "mine.txt"},
      {"a user's file where the new version needs a folder", 0, 1, 0,
       [](const fs::path& w) { WriteFile(w / "x2", "unrelated"); fs::remove(w / "x"); WriteFile(w / "x", "edited"); },
       kOk, Expect::kNew, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(work);
    CopyTree(old_dir, work);
    c.prepare(work);
    const Tree before = Snapshot(work);
    std::string said;
    ApplyOptions options;
    options.rollback = c.rollback;
    options.delete_legacy_files = c.legacy;
    options.backup = c.backup;
    options.narration = &said;
    EXPECT_EQ(ApplyPackage(package, work, work, options), c.result) << said;
    EXPECT_NE(said.find(c.named), std::string::npos) << said;
    if (c.expect == Expect::kUnchanged) {
      ExpectSameTree(before, Snapshot(work));
      continue;
    }
    Tree expected = Snapshot(new_dir);
    for (const auto& [path, item] : before)
      if (path == "x2") expected[path] = item;  // not the package's: stays
    // Backups keep what was removed.
    ExpectSameTree(expected, Snapshot(work, {"Brambleworth_Backup_"}));
    // A second run finds nothing to do.
    EXPECT_EQ(ApplyPackage(package, work, work, options), kOk);
    ExpectSameTree(expected, Snapshot(work, {"Brambleworth_Backup_"}));
    EXPECT_TRUE(fs::is_empty(temp));
  }
}

}  // namespace
}  // namespace bw::decoder::testing
