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

class ApplyCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshTestFolder("bw_cli_apply_");
    MakeSampleTrees(dir_);
    ASSERT_EQ(Run("build old new -o update.bwp --threads 1").status, 0);
    fs::copy(dir_ / "old", dir_ / "work", fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir_); }


  Outcome Run(const std::string& arguments) { return RunTool(dir_, arguments); }

  bool SameAsNew(const fs::path& folder) {
    for (const auto& e : fs::recursive_directory_iterator(dir_ / "new")) {
      const fs::path there = folder / fs::relative(e.path(), dir_ / "new");
      if (e.is_directory() ? !fs::is_directory(there) : ReadAll(e.path()) != ReadAll(there)) return false;
    }
    return true;
  }

  fs::path dir_;
};

TEST_F(ApplyCommand, UpdatesInPlaceIntoAnotherFolderAndFromAnOffset) {
  const auto in_place = Run("apply update.bwp work --log apply.log");
  ASSERT_EQ(in_place.status, 0) << in_place.err;
  EXPECT_TRUE(SameAsNew(dir_ / "work"));
  EXPECT_NE(ReadAll(dir_ / "apply.log").find("Decoding Started!"), std::string::npos);

  const auto separate = Run("apply update.bwp old target --rollback --no-verify --follow-links --no-wait");
  ASSERT_EQ(separate.status, 0) << separate.err;
  EXPECT_TRUE(SameAsNew(dir_ / "target"));

  std::ofstream(dir_ / "installer.bin", std::ios::binary) << std::string(777, 'x') << ReadAll(dir_ / "update.bwp");
  const auto embedded = Run("apply installer.bin old embedded --offset 777");
  ASSERT_EQ(embedded.status, 0) << embedded.err;
  EXPECT_TRUE(SameAsNew(dir_ / "embedded"));
}

TEST_F(ApplyCommand, FailureGivesTheCodeAndASentence) {
  const auto missing = Run("apply nothing.bwp work");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("error 4128"), std::string::npos) << missing.err;

  const auto not_a_package = Run("apply old/kept.txt work");
  EXPECT_EQ(not_a_package.status, 1);
  EXPECT_NE(not_a_package.err.find("error 4146: "), std::string::npos) << not_a_package.err;
  EXPECT_EQ(ReadAll(dir_ / "work/sub/changed.txt"), ReadAll(dir_ / "old/sub/changed.txt"));
}

}  // namespace
