// The build and analyze commands end to end, through the real program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class EncoderCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("bw_cli_encoder_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "old" / "sub");
    fs::create_directories(dir_ / "new" / "sub");
    fs::create_directories(dir_ / "new" / "empty");
    Write("old/kept.txt", "unchanged content\n");
    Write("new/kept.txt", "unchanged content\n");
    Write("old/sub/changed.txt", std::string(5000, 'a') + "old tail");
    Write("new/sub/changed.txt", std::string(5000, 'a') + "new tail, longer");
    Write("new/added.txt", "a file only NEW has");
    Write("new/zero.txt", "");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(dir_ / relative, std::ios::binary) << text;
  }

  Outcome Run(const std::string& arguments) {
    const fs::path out = dir_ / "stdout.txt";
    const fs::path err = dir_ / "stderr.txt";
    const std::string command = "cd '" + dir_.string() + "' && '" + BW_CLI_PATH + "' " + arguments + " >'" +
                                out.string() + "' 2>'" + err.string() + "'";
    Outcome o;
    const int raw = std::system(command.c_str());
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = Slurp(out);
    o.err = Slurp(err);
    return o;
  }

  fs::path dir_;
};

TEST_F(EncoderCommands, BuildWritesAPackageAndAnalyzeNamesEveryAction) {
  const Outcome built = Run("build old new -o update.bwp --threads 1");
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_TRUE(fs::exists(dir_ / "update.bwp"));
  EXPECT_NE(Slurp(dir_ / "update.bwp.log").find("Build Started!"), std::string::npos);  // narration went to the log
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
