// The apply command end to end, through the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/cli_test_support.h"

namespace {

namespace fs = std::filesystem;
using bw::cli::testing::FreshTestFolder;
using bw::cli::testing::MakeSampleTrees;
using bw::cli::testing::Outcome;
using bw::cli::testing::ReadAll;
using bw::cli::testing::RunTool;

// Each test gets its own folder, so one test's packages, keys and copied trees never reach
// another.
class ApplyCommand : public ::testing::Test {
 protected:
  // The order matters: the sample trees must exist before the build, and `work` is copied from
  // `old` only after the build, so `old` stays untouched as the reference the tests compare
  // against.
  void SetUp() override {
    dir_ = FreshTestFolder("bw_cli_apply_");
    MakeSampleTrees(dir_);
    // A fatal assertion in SetUp stops the set-up, and the test body does not run.
    ASSERT_EQ(Run("build old new -o update.bwp --threads 1").status, 0);
    fs::copy(dir_ / "old", dir_ / "work", fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome Run(const std::string& arguments) { return RunTool(dir_, arguments); }

  // Walks NEW's entries only. Each folder must exist as a folder under `folder`, and each file
  // must have the same bytes. A file that exists only under `folder` is not looked at.
  bool SameAsNew(const fs::path& folder) {
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "new")) {
      // The path relative to `new` is re-rooted under `folder`; for example, `new/sub/changed.txt`
      // is compared with `folder/sub/changed.txt`.
      const fs::path there = folder / fs::relative(e.path(), dir_ / "new");
      if (e.is_directory() ? !fs::is_directory(there) : ReadAll(e.path()) != ReadAll(there)) return false;
    }
    return true;
  }

  fs::path dir_;
};

TEST_F(ApplyCommand, UpdatesInPlaceIntoAnotherFolderAndFromAnOffset) {
  // Without --event-log the decode runs in the user's folder, and must leave
  // a log of the user's own there as it is, even when the package asks for one.
  ASSERT_EQ(Run("build old new -o logged.bwp --event-log").status, 0);
  // The file is named as the decoder's own log, and it sits in the tool's current folder, which is
  // `dir_`.
  std::ofstream(dir_ / "Brambleworth_logfile.log") << "the user's own";
  const auto in_place = Run("apply logged.bwp work --log apply.log");
  ASSERT_EQ(in_place.status, 0) << in_place.err;
  EXPECT_TRUE(SameAsNew(dir_ / "work"));
  EXPECT_EQ(ReadAll(dir_ / "Brambleworth_logfile.log"), "the user's own");
  EXPECT_NE(ReadAll(dir_ / "apply.log").find("Decoding Started!"), std::string::npos);
  EXPECT_EQ(in_place.out.find("Decoding"), std::string::npos) << "narration stays off standard output";

  // The three-folder form reads `old` as the source and writes `target`.
  const auto separate = Run("apply update.bwp old target --rollback --no-verify --follow-links --no-wait");
  ASSERT_EQ(separate.status, 0) << separate.err;
  EXPECT_TRUE(SameAsNew(dir_ / "target"));

  // 777 filler bytes are written before the package, and `--offset 777` tells apply where the
  // package starts.
  std::ofstream(dir_ / "installer.bin", std::ios::binary) << std::string(777, 'x') << ReadAll(dir_ / "update.bwp");
  const auto embedded = Run("apply installer.bin old embedded --offset 777");
  ASSERT_EQ(embedded.status, 0) << embedded.err;
  EXPECT_TRUE(SameAsNew(dir_ / "embedded"));
}

TEST_F(ApplyCommand, SummariesCountTheWorkAndASecondRunFindsNothingToDo) {
  const auto first = Run("apply update.bwp work");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("Updated 'work' with 'update.bwp' in "), std::string::npos) << first.out;
  // added.txt and sub/changed.txt are rebuilt, zero.txt created; kept.txt stays.
  EXPECT_NE(first.out.find(" s: 2 files written, 0 copied, 0 deleted, 1 unchanged.\n"), std::string::npos)
      << first.out;

  // A second apply of the same package to the now-updated `work` finds all three files unchanged.
  const auto second = Run("apply update.bwp work");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("'work' was already up to date (3 files unchanged)"), std::string::npos) << second.out;
  // With `-q`, a successful run prints nothing at all.
  EXPECT_EQ(Run("apply update.bwp work -q").out, "");
}

TEST_F(ApplyCommand, FailureGivesTheCodeAndASentence) {
  // Exit status 1 is paired with a single sentence on standard error that ends in the numeric
  // code.
  const auto missing = Run("apply nothing.bwp work");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "brambleworth: error: the package 'nothing.bwp' does not exist; name the package file (code 4128)\n");

  const auto not_a_package = Run("apply old/kept.txt work");
  EXPECT_EQ(not_a_package.status, 1);
  EXPECT_NE(not_a_package.err.find("(code 4146)\n"), std::string::npos) << not_a_package.err;
  // Refusing a file that is not a package must leave `work` exactly as it was copied from `old`.
  EXPECT_EQ(ReadAll(dir_ / "work/sub/changed.txt"), ReadAll(dir_ / "old/sub/changed.txt"));

  // The package ends inside its blocks: refused before anything is written,
  // naming the package and the block.
  const std::string whole = ReadAll(dir_ / "update.bwp");
  // Cutting the last 40 bytes makes the package end inside its block data.
  std::ofstream(dir_ / "cut.bwp", std::ios::binary) << whole.substr(0, whole.size() - 40);
  const auto cut = Run("apply cut.bwp work");
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.err.find("the package 'cut.bwp' is damaged at block "), std::string::npos) << cut.err;
  EXPECT_NE(cut.err.find("download it again"), std::string::npos) << cut.err;
  EXPECT_NE(cut.err.find("(code 4381)\n"), std::string::npos) << cut.err;
  EXPECT_EQ(ReadAll(dir_ / "work/sub/changed.txt"), ReadAll(dir_ / "old/sub/changed.txt"));
}

// Exit status 2 marks a usage error, as distinct from 1, which marks a failure.
TEST_F(ApplyCommand, DeleteLegacyWithoutRollbackIsAUsageError) {
  // The second command line shows that `--rollback` given to apply does not lift the refusal for a
  // package built without rollback.
  for (const char* arguments : {"apply update.bwp work --delete-legacy", "apply update.bwp old elsewhere --delete-legacy --rollback"}) {
    const auto refused = Run(arguments);
    EXPECT_EQ(refused.status, 2) << arguments;
    EXPECT_NE(refused.err.find("--delete-legacy needs --rollback"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("legacy files are deleted only as part of a rollback-protected update"),
              std::string::npos)
        << refused.err;
  }
  EXPECT_EQ(ReadAll(dir_ / "work/sub/changed.txt"), ReadAll(dir_ / "old/sub/changed.txt")) << "nothing was applied";
  // The package's own rollback is rollback enough.
  ASSERT_EQ(Run("build old new -o rollback.bwp --rollback").status, 0);
  // The same flag is accepted once the package itself was built with `--rollback`.
  const auto allowed = Run("apply rollback.bwp work --delete-legacy");
  EXPECT_EQ(allowed.status, 0) << allowed.err;
  EXPECT_TRUE(SameAsNew(dir_ / "work"));
}

// A signed package is checked with a key file; without --key-folder the key
// is looked for in the current folder, and the messages say which file.
TEST_F(ApplyCommand, ASignedPackageSaysWhereItsKeyWasLookedFor) {
  // The public key goes into `keys/`, so the current folder has no key file for the first attempt.
  ASSERT_EQ(Run("keygen private.pem keys/Brambleworth_public_key.bin").status, 0);
  ASSERT_EQ(Run("build old new -o signed.bwp --sign private.pem").status, 0);
  const auto no_key = Run("apply signed.bwp work");
  EXPECT_EQ(no_key.status, 1);
  EXPECT_NE(no_key.err.find("'signed.bwp' is signed, and no key file 'Brambleworth_public_key.bin' was found in '" +
                            dir_.string() + "'"),
            std::string::npos)
      << no_key.err;
  EXPECT_NE(no_key.err.find("pass --key-folder"), std::string::npos) << no_key.err;
  // A relative key folder is shown in the message as it was typed.
  const auto wrong_folder = Run("apply signed.bwp work --key-folder old");
  EXPECT_EQ(wrong_folder.status, 1);
  EXPECT_NE(wrong_folder.err.find("no key file 'Brambleworth_public_key.bin' was found in the key folder 'old'"),
            std::string::npos)
      << wrong_folder.err;
  EXPECT_EQ(ReadAll(dir_ / "work/sub/changed.txt"), ReadAll(dir_ / "old/sub/changed.txt")) << "nothing was applied";

  // Another publisher's key in the current folder: the error names it.
  ASSERT_EQ(Run("keygen other.pem Brambleworth_public_key.bin").status, 0);
  // Here the key is found in the current folder but belongs to another private key, so the error
  // names that file's full path.
  const auto other = Run("apply signed.bwp work");
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find("does not verify with the key file '" + (dir_ / "Brambleworth_public_key.bin").string() +
                           "' (from the current folder)"),
            std::string::npos)
      << other.err;

  // `--key-folder` is used even though a key file now sits in the current folder.
  const auto applied = Run("apply signed.bwp work --key-folder keys");
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_NE(applied.out.find("Signature checked with the key file '" +
                             (dir_ / "keys" / "Brambleworth_public_key.bin").string() + "'."),
            std::string::npos)
      << applied.out;
  EXPECT_TRUE(SameAsNew(dir_ / "work"));
}

}  // namespace
