// The build and analyze commands end to end, through the real program.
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

}  // namespace
