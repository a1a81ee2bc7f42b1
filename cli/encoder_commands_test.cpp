// The build and analyze commands end to end, through the real program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/cli_test_support.h"
#include "core/platform/test_special_files.h"
#include "core/text/utf16.h"

namespace {

namespace fs = std::filesystem;
using bw::cli::testing::FreshTestFolder;
using bw::cli::testing::MakeSampleTrees;
using bw::cli::testing::Outcome;
using bw::cli::testing::ReadAll;
using bw::cli::testing::RunTool;

class EncoderCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshTestFolder("bw_cli_encoder_");
    MakeSampleTrees(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }


  Outcome Run(const std::string& arguments) { return RunTool(dir_, arguments); }

  fs::path dir_;
};

TEST_F(EncoderCommands, BuildWritesAPackageAndAnalyzeNamesEveryAction) {
  const Outcome built = Run("build old new -o update.bwp --threads 1");
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_TRUE(fs::exists(dir_ / "update.bwp"));
  EXPECT_NE(ReadAll(dir_ / "update.bwp.log").find("Build Started!"), std::string::npos);  // narration went to the log
  EXPECT_NE(built.out.find("NEW 1, UPD 1, SAME 1"), std::string::npos) << built.out;

  const Outcome analyzed = Run("analyze old new --json");
  ASSERT_EQ(analyzed.status, 0) << analyzed.err;
  for (const char* expected : {R"({"path": "added.txt", "action": "NEW")", R"("action": "UPD")",
                               R"({"path": "kept.txt", "action": "SAME")", R"("zero_size_files": ["zero.txt"])",
                               R"("empty_folders": ["empty"])"})
    EXPECT_NE(analyzed.out.find(expected), std::string::npos) << expected << "\n" << analyzed.out;
  EXPECT_EQ(analyzed.out.find("Scanning of"), std::string::npos);  // no narration mixed into the JSON
}

TEST_F(EncoderCommands, ErrorsGiveTheCodeAndThePath) {
  const Outcome same = Run("build old ./old/ -o update.bwp");
  EXPECT_EQ(same.status, 1);
  EXPECT_NE(same.err.find("error 4098"), std::string::npos) << same.err;
  EXPECT_NE(same.err.find((dir_ / "old").string()), std::string::npos) << same.err;

  const Outcome missing = Run("build old nowhere -o update.bwp");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("error 4097"), std::string::npos) << missing.err;
  EXPECT_NE(missing.err.find("nowhere"), std::string::npos) << missing.err;
}

TEST_F(EncoderCommands, SkippedItemsAreWarnedAboutAndCounted) {
  using bw::platform::EntryKind;
  const auto plant = [&](const char* relative, EntryKind kind) {
    const bw::platform::Status made = bw::platform::MakeSpecialFile(bw::Utf8ToUtf16((dir_ / relative).string()), kind);
    ASSERT_TRUE(made.ok()) << made.message();
  };
  plant("new/pipe", EntryKind::kFifo);
  plant("old/sub/sock", EntryKind::kSocket);
  fs::create_symlink("kept.txt", dir_ / "new" / "link.txt");

  const Outcome built = Run("build old new -o update.bwp --threads 1");
  ASSERT_EQ(built.status, 0) << built.err;
  for (const std::string& expected : {"warning: FIFO '" + (dir_ / "new" / "pipe").string() + "' was skipped",
                                     "warning: Socket '" + (dir_ / "old" / "sub" / "sock").string() + "' was skipped",
                                     std::string("warning: Symbolic link '")})
    EXPECT_NE(built.err.find(expected), std::string::npos) << expected << "\n" << built.err;
  EXPECT_NE(built.out.find("Skipped items: 3 (symbolic links: 1; FIFOs, sockets and devices: 2;"), std::string::npos)
      << built.out;

  const Outcome analyzed = Run("analyze old new");
  ASSERT_EQ(analyzed.status, 0) << analyzed.err;
  EXPECT_NE(analyzed.out.find("skipped items:   3 ("), std::string::npos) << analyzed.out;
  const Outcome json = Run("analyze old new --json");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find(R"("skipped": {"symbolic_links": 1, "special_files": 2, "unreadable_old_files": 0})"),
            std::string::npos)
      << json.out;
}

TEST_F(EncoderCommands, ABackupFolderTheDecoderWouldRefuseWritesNoPackage) {
  const Outcome refused = Run("build old new -o update.bwp --backup-folder ../backups");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("error 4189: The backup folder '../backups'"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(dir_ / "update.bwp"));
  EXPECT_EQ(Run("build old new -o update.bwp --backup-folder backups/today").status, 0);
}

}  // namespace
