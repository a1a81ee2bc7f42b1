#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include "core/text/utf16.h"
#include "decoder/decoder_constants.h"
#include "decoder/delta_decoder.h"
#include "decoder/disk.h"
#include "decoder/test_support/decoder_test_support.h"
#include "package/byte_io.h"
#include "package/test_support.h"
#if defined(BW_HAVE_SIGNATURE)
#include "signer/package_signer.h"
#endif

namespace bw::decoder::testing {
namespace {

constexpr uint32_t kSmallBlocks = 65536;

class DecodeTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeEveryActionTrees(old_, new_); }

  uint32_t Build(const std::function<void(OptionsRecord&)>& tune = {}) {
    return BuildPackage(old_, new_, package_, [&](OptionsRecord& o) {
      o.overrides_allowed = 1;
      if (tune) tune(o);
    }, kSmallBlocks);
  }

  // A copy of OLD to update in place.
  fs::path FreshWorkCopy() {
    fs::remove_all(work_);
    CopyTree(old_, work_);
    return work_;
  }

  Tree NewTree() const { return Snapshot(new_); }
  // NEW as an in-place update without legacy deletion leaves it: with the
  // files the new version dropped still there.
  Tree NewTreeWithLegacy() const {
    Tree tree = Snapshot(new_);
    const Tree old_tree = Snapshot(old_);
    for (const auto& name : kLegacyNames) tree[name] = old_tree.at(name);
    return tree;
  }
  static void ExpectSame(const Tree& expected, const Tree& actual) { ExpectSameTree(expected, actual); }

  void BuildSigningReadyWithKeys();

  ScratchDir scratch_;
  fs::path keys_ = scratch_ / "keys";
  fs::path private_key_ = scratch_ / "private.pem";
  fs::path old_ = scratch_ / "old";
  fs::path new_ = scratch_ / "new";
  fs::path work_ = scratch_ / "work";
  fs::path package_ = scratch_ / "update.bwp";
};

TEST_F(DecodeTest, BuildsNewIntoSeparateFolderAndInPlace) {
  ASSERT_EQ(Build(), 0u);
  const fs::path target = scratch_ / "target";
  std::vector<uint32_t> progress;
  ApplyOptions options;
  options.progress_codes = &progress;
  EXPECT_EQ(ApplyPackage(package_, old_, target, options), kOk);
  ExpectSame(NewTree(), Snapshot(target));
  EXPECT_EQ(progress.front(), kProgressStarting);
  EXPECT_EQ(progress.back(), kProgressFinished);

  FreshWorkCopy();
  EXPECT_EQ(ApplyPackage(package_, work_, work_), kOk);
  ExpectSame(NewTreeWithLegacy(), Snapshot(work_));
}

TEST_F(DecodeTest, SecondRunWritesNothing) {
  ASSERT_EQ(Build([](OptionsRecord& o) { o.always_verify_crc = 1; }), 0u);
  for (const int8_t rollback : {int8_t{0}, int8_t{1}}) {
    FreshWorkCopy();
    ApplyOptions options;
    options.rollback = rollback;
    ASSERT_EQ(ApplyPackage(package_, work_, work_, options), kOk);
    const Tree first = Snapshot(work_);
    // Second names for every file show whether one was replaced.
    const fs::path witnesses = scratch_ / "witnesses";
    fs::remove_all(witnesses);
    for (const auto& [path, item] : first) {
      if (item.is_folder) continue;
      fs::create_directories((witnesses / path).parent_path());
      fs::create_hard_link(work_ / path, witnesses / path);
    }
    disk::SetFaultHook({});
    EXPECT_EQ(ApplyPackage(package_, work_, work_, options), kOk);
    // With rollback the only changes are the rollback folder's, elsewhere.
    if (rollback == 0) {
      EXPECT_EQ(disk::StepsTaken(), 0u);
    }
    ExpectSame(first, Snapshot(work_));
    for (const auto& [path, item] : first) {
      if (!item.is_folder) {
        EXPECT_EQ(fs::hard_link_count(work_ / path), 2u) << path;
      }
    }
  }
}

TEST_F(DecodeTest, FileSpanningBlocksThatIsAlreadyRightIsPassedOver) {
  ASSERT_EQ(Build(), 0u);
  const fs::path target = scratch_ / "target";
  CopyTree(new_ / "", target);
  fs::remove(target / "z_dup_of_new.bin");
  fs::remove(target / "script.sh");
  fs::remove(target / "changed.bin");
  // A second name for the file shows whether it was replaced.
  fs::create_hard_link(target / "a_new.bin", scratch_ / "witness");
  EXPECT_EQ(ApplyPackage(package_, old_, target), kOk);
  EXPECT_EQ(fs::hard_link_count(target / "a_new.bin"), 2u);
  ExpectSame(NewTree(), Snapshot(target));
}

TEST_F(DecodeTest, TwoFilesThatSwapContentsInPlace) {
  fs::remove_all(old_);
  fs::remove_all(new_);
  const std::string a = RandomBytes(5000, 7);
  const std::string b = RandomBytes(6000, 8);
  WriteFile(old_ / "a.bin", a);
  WriteFile(old_ / "b.bin", b);
  WriteFile(old_ / "c.bin", "third");
  WriteFile(new_ / "a.bin", b);
  WriteFile(new_ / "b.bin", a);
  WriteFile(new_ / "c.bin", a);  // the content of a, whose name is reused
  ASSERT_EQ(Build(), 0u);
  FreshWorkCopy();
  EXPECT_EQ(ApplyPackage(package_, work_, work_), kOk);
  ExpectSame(NewTree(), Snapshot(work_));
}

TEST_F(DecodeTest, BackupLeftByEarlierRunIsReusedAndNeverOverwrites) {
  ASSERT_EQ(Build([](OptionsRecord& o) {
    o.create_backups = 1;
    std::memcpy(o.backup_folder, u"bk", 6);
  }), 0u);
  FreshWorkCopy();
  // An interrupted run moved changed.bin into the backup; another update
  // left a backup of changed2.bin that does not match this one's OLD file.
  fs::create_directories(work_ / "bk/sub/deep");
  fs::rename(work_ / "changed.bin", work_ / "bk/changed.bin");
  WriteFile(work_ / "bk/sub/deep/changed2.bin", "a backup of some other version");
  const std::string stale = ReadFile(work_ / "bk/sub/deep/changed2.bin");

  EXPECT_EQ(ApplyPackage(package_, work_, work_), kOk);
  ExpectSame(NewTreeWithLegacy(), Snapshot(work_, {"bk"}));
  EXPECT_EQ(ReadFile(work_ / "bk/changed.bin"), ReadFile(old_ / "changed.bin"));
  EXPECT_EQ(ReadFile(work_ / "bk/sub/deep/changed2.bin"), stale);
}

TEST_F(DecodeTest, RollbackWithFailingDeltaLeavesTargetUnchanged) {
  ASSERT_EQ(Build(), 0u);
  FreshWorkCopy();
  // changed2.bin no longer is the OLD file its delta expects.
  WriteFile(work_ / "sub/deep/changed2.bin", RandomBytes(70000, 99));
  const Tree before = Snapshot(work_);
  const fs::path temp = scratch_ / "tmp";
  fs::create_directories(temp);
  ScopedEnvironment temp_folder("TMPDIR", temp.string());
  ApplyOptions options;
  options.rollback = 1;
  EXPECT_NE(ApplyPackage(package_, work_, work_, options), kOk);
  ExpectSame(before, Snapshot(work_));
  EXPECT_TRUE(fs::is_empty(temp));
}

TEST_F(DecodeTest, LegacyDeletionKeepsTouchedPathsAndTheFolder) {
  ASSERT_EQ(Build(), 0u);
  FreshWorkCopy();
  ApplyOptions options;
  options.rollback = 1;
  options.delete_legacy_files = 1;
  EXPECT_EQ(ApplyPackage(package_, work_, work_, options), kOk);
  ExpectSame(NewTree(), Snapshot(work_));

  // Everything legacy: the OLD folder itself stays.
  fs::remove_all(new_);
  WriteFile(new_ / "other.txt", "nothing in common");
  ASSERT_EQ(Build(), 0u);
  FreshWorkCopy();
  EXPECT_EQ(ApplyPackage(package_, work_, work_, options), kOk);
  EXPECT_TRUE(fs::is_directory(work_));
  ExpectSame(NewTree(), Snapshot(work_));
}

TEST_F(DecodeTest, PackageEmbeddedInAnotherFileBehavesTheSame) {
  ASSERT_EQ(Build(), 0u);
  const std::string junk = RandomBytes(12345, 5);
  const fs::path embedded = scratch_ / "installer.bin";
  WriteFile(embedded, junk + ReadFile(package_));
  // The in-place run finds one file already updated and must go on with the
  // right next block.
  FreshWorkCopy();
  WriteFile(work_ / "changed.bin", ReadFile(new_ / "changed.bin"));
  ApplyOptions options;
  options.package_start = static_cast<uint32_t>(junk.size());
  EXPECT_EQ(ApplyPackage(embedded, work_, work_, options), kOk);
  const Tree embedded_result = Snapshot(work_);
  FreshWorkCopy();
  WriteFile(work_ / "changed.bin", ReadFile(new_ / "changed.bin"));
  EXPECT_EQ(ApplyPackage(package_, work_, work_), kOk);
  ExpectSame(embedded_result, Snapshot(work_));
}

TEST_F(DecodeTest, DeltasThatCopyFromTheFileBeingBuilt) {
  // Repetition inside NEW lets deltas copy from what they already wrote,
  // including copies longer than one piece that overlap their own output;
  // the thorough method also copies from a few bytes behind and moves blocks
  // around. Each package is applied by the real decoder, into a new folder
  // and in place.
  const std::string unit = RandomBytes(70000, 11);
  const std::string base = RandomBytes(200000, 13);
  WriteFile(old_ / "repeat.bin", unit.substr(0, 100) + RandomBytes(1000, 12));
  WriteFile(new_ / "repeat.bin", unit + unit + unit.substr(0, 30000) + unit);
  WriteFile(old_ / "moved.bin", base);
  std::string moved = base.substr(150000) + RandomBytes(300, 14) + base.substr(0, 150000);
  moved.insert(1000, std::string(5000, 'z') + "ab" + std::string(3000, 'z'));
  WriteFile(new_ / "moved.bin", moved);
  // OLD mapped or read, its mapped pages kept or handed back every few
  // kilobytes; the file's own bytes from memory, or, with a window smaller
  // than the distance back (and than one checksummed span), read back from
  // what was written.
  const DeltaDecodeSettings standard;
  const DeltaDecodeSettings settings[] = {standard,
                                          {false, standard.self_copy_window, standard.old_resident_budget, {}},
                                          {true, 4000, 8192, {}},
                                          {false, 40000, standard.old_resident_budget, {}}};
  struct SettingsReset {
    ~SettingsReset() { SetDeltaDecodeSettings({}); }
  } reset_settings;
  struct Method {
    const char* name;
    bool sable;
    bool thorough;
  };
  for (const Method& m : {Method{"sable", true, false}, Method{"thorough", false, true}}) {
    SCOPED_TRACE(m.name);
    BuildChoices choices;
    choices.buffer_size = kSmallBlocks;
    choices.sable = m.sable;
    choices.thorough = m.thorough;
    ASSERT_EQ(BuildPackage(old_, new_, package_, {}, choices), 0u);
    for (const auto& c : settings) {
      SCOPED_TRACE(::testing::Message() << "mapped " << c.map_old_files << ", window " << c.self_copy_window
                                        << ", budget " << c.old_resident_budget);
      SetDeltaDecodeSettings(c);
      const fs::path target = scratch_ / "target";
      fs::remove_all(target);
      EXPECT_EQ(ApplyPackage(package_, old_, target), kOk);
      ExpectSame(NewTree(), Snapshot(target));
      FreshWorkCopy();
      EXPECT_EQ(ApplyPackage(package_, work_, work_), kOk);
      ExpectSame(NewTreeWithLegacy(), Snapshot(work_));
    }
  }
}

TEST_F(DecodeTest, AnOldFileChangedDuringItsDeltaFailsTheUpdateWithoutEndingTheProcess) {
  // Another process changes an OLD file after the checks before writing
  // passed: it cuts the file short while its pages are mapped (or while it is
  // read), or rewrites bytes the delta copies. The record fails cleanly.
  const std::string base = RandomBytes(400000, 21);
  WriteFile(old_ / "cut.bin", base);
  std::string changed = base;
  changed.replace(1000, 50, RandomBytes(50, 22));
  changed.replace(390000, 50, RandomBytes(50, 23));
  WriteFile(new_ / "cut.bin", changed);
  ASSERT_EQ(Build(), 0u);
  struct SettingsReset {
    ~SettingsReset() { SetDeltaDecodeSettings({}); }
  } reset_settings;
  const std::function<void(const fs::path&)> changes[] = {
      [](const fs::path& file) { fs::resize_file(file, 8192); },
      [](const fs::path& file) {
        std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(200000);
        f.write("rewritten", 9);
      }};
  for (const auto& change : changes) {
    for (const bool mapped : {true, false}) {
      SCOPED_TRACE(::testing::Message() << (&change == &changes[0] ? "cut short" : "rewritten") << ", "
                                        << (mapped ? "mapped" : "read"));
      const fs::path copy = FreshWorkCopy();
      DeltaDecodeSettings settings;
      settings.map_old_files = mapped;
      bool changed_it = false;
      settings.before_commands = [&](std::u16string_view path) {
        if (path.ends_with(u"cut.bin")) {
          change(copy / "cut.bin");
          changed_it = true;
        }
      };
      SetDeltaDecodeSettings(settings);
      const fs::path target = scratch_ / "target";
      fs::remove_all(target);
      EXPECT_NE(ApplyPackage(package_, copy, target), kOk);
      EXPECT_TRUE(changed_it);
      EXPECT_FALSE(fs::exists(target / "cut.bin"));
    }
  }
}

#if defined(BW_HAVE_SIGNATURE)
// A package laid out for signing, and a key pair: the private key at
// `private_key_`, the public key file in `keys_`.
void DecodeTest::BuildSigningReadyWithKeys() {
  BuildChoices choices;
  choices.signing_ready = true;
  ASSERT_EQ(BuildPackage(old_, new_, package_, {}, choices), 0u);
  fs::create_directories(keys_);
  ASSERT_EQ(signing::GenerateKeyPair(U16(private_key_), U16(keys_ / "Brambleworth_public_key.bin")).code, 0u);
}

TEST_F(DecodeTest, SignedPackageIsCheckedBeforeAnythingIsTouched) {
  ASSERT_NO_FATAL_FAILURE(BuildSigningReadyWithKeys());
  const fs::path keys = keys_;
  ASSERT_EQ(signing::SignPackageFile(U16(package_), 0, U16(private_key_), 17).code, 0u);

  ApplyOptions options;
  options.key_folder = keys;
  EXPECT_EQ(ApplyPackage(package_, old_, scratch_ / "signed", options), kOk);
  ExpectSame(NewTree(), Snapshot(scratch_ / "signed"));

  // A changed byte in the last block, or no key: refused, nothing created.
  std::string bytes = ReadFile(package_);
  bytes[bytes.size() - 20] = static_cast<char>(bytes[bytes.size() - 20] ^ 1);
  WriteFile(scratch_ / "tampered.bwp", bytes);
  EXPECT_EQ(ApplyPackage(scratch_ / "tampered.bwp", old_, scratch_ / "t1", options), kSignatureInvalid);
  EXPECT_FALSE(fs::exists(scratch_ / "t1"));
  EXPECT_EQ(ApplyPackage(package_, old_, scratch_ / "t2"), kSignatureInvalid);
  EXPECT_FALSE(fs::exists(scratch_ / "t2"));
}

TEST_F(DecodeTest, ARequiredSignatureMustBindTheOptionsAndIsCheckedBeforeAnythingIsTouched) {
  ASSERT_NO_FATAL_FAILURE(BuildSigningReadyWithKeys());
  const fs::path keys = keys_;
  const fs::path private_key = private_key_;
  const auto make = [&](const char* name, bool bind_front) {
    const fs::path path = scratch_ / name;
    fs::copy_file(package_, path);
    const auto sign = bind_front ? signing::SignPackageFile : signing::SignPackageFileWithoutFrontBindingForTesting;
    EXPECT_EQ(sign(U16(path), 0, U16(private_key), 17).code, 0u);
    return path;
  };
  const fs::path bound = make("bound.bwp", true);
  const fs::path unbound = make("unbound.bwp", false);
  // The options re-coded as an attacker would: rollback and legacy deletion
  // forced, the caller's overrides forbidden; the block itself stays valid.
  std::string bytes = ReadFile(bound);
  ASSERT_TRUE(package::testing_support::RecodeOptions(
      std::span(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()), 0, [](OptionsRecord& o) {
        o.rollback = 1;
        o.delete_legacy_files = 1;
        o.overrides_allowed = 0;
      }));
  const fs::path recoded = scratch_ / "recoded.bwp";
  WriteFile(recoded, bytes);

  constexpr uint8_t kRequire = BW_DECODE_FLAG_REQUIRE_SIGNATURE;
  struct Case {
    const fs::path* package;
    uint8_t flags;
    uint32_t expected;
  };
  const Case cases[] = {
      {&package_, kRequire, kUnsignedRefused}, {&package_, 0, kOk},
      {&unbound, kRequire, kSignatureInvalid}, {&unbound, 0, kOk},
      {&recoded, kRequire, kSignatureInvalid}, {&recoded, 0, kSignatureInvalid},
      {&bound, kRequire, kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package->filename().string() + (c.flags != 0 ? " required" : " not required"));
    FreshWorkCopy();
    const Tree before = Snapshot(work_);
    ApplyOptions options;
    options.key_folder = keys;
    options.flags = c.flags;
    EXPECT_EQ(ApplyPackage(*c.package, work_, work_, options), c.expected);
    ExpectSame(c.expected == kOk ? NewTreeWithLegacy() : before, Snapshot(work_));
  }
}
#endif  // BW_HAVE_SIGNATURE

TEST_F(DecodeTest, MetadataIsSavedAndForbiddenOverridesAreIgnored) {
  WriteFile(scratch_ / "notes.txt", "release notes\n");
  ASSERT_EQ(BuildPackage(old_, new_, package_, [&](OptionsRecord& o) {
    o.overrides_allowed = 0;
    o.metadata_present = 1;
    ToUnits(U16(scratch_ / "notes.txt"), o.metadata_file_name);
  }, kSmallBlocks), 0u);
  ApplyOptions options;
  options.metadata_out = scratch_ / "saved/notes.txt";
  options.create_empty_folders = 0;
  options.create_zero_sized_files = 0;
  std::vector<uint32_t> progress;
  options.progress_codes = &progress;
  const fs::path target = scratch_ / "target";
  EXPECT_EQ(ApplyPackage(package_, old_, target, options), kOk);
  EXPECT_EQ(ReadFile(scratch_ / "saved/notes.txt"), "release notes\n");
  EXPECT_NE(std::find(progress.begin(), progress.end(), kProgressMetadataRead), progress.end());
  ExpectSame(NewTree(), Snapshot(target));
}

TEST_F(DecodeTest, ARequestToCloseAnApplicationThatIsNotRunningLetsTheUpdateGoOn) {
  ASSERT_EQ(Build([](OptionsRecord& o) {
    o.close_application = 1;
    ToUnits(u"Sample Application Main Window", o.application_title);
  }), 0u);
  std::vector<uint32_t> progress;
  std::string narration;
  ApplyOptions options;
  options.progress_codes = &progress;
  options.narration = &narration;
  const fs::path target = scratch_ / "target";
  EXPECT_EQ(ApplyPackage(package_, old_, target, options), kOk);
  EXPECT_NE(narration.find("Requesting to close a process! Name: Sample Application Main Window"), std::string::npos)
      << narration.substr(0, 2000);
  EXPECT_NE(std::find(progress.begin(), progress.end(), kProgressMetadataOrClose), progress.end());
  ExpectSame(NewTree(), Snapshot(target));
}

}  // namespace
}  // namespace bw::decoder::testing
