// Command lines as a user types them, one after another in one folder, against
// the exit status and the files that exist afterwards: nothing appears that
// nobody asked for, and nothing is overwritten without --force.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_test_support.h"

namespace {

namespace fs = std::filesystem;
using bw::cli::testing::FreshTestFolder;
using bw::cli::testing::MakeSampleTrees;
using bw::cli::testing::Outcome;
using bw::cli::testing::RunTool;

struct Step {
  const char* command;
  int status;
  std::vector<const char*> present;  // paths that exist afterwards
  std::vector<const char*> absent;   // paths that do not
  const char* out = "";              // standard output holds this
  const char* err = "";              // standard error holds this
};

TEST(CommandLine, ExitStatusAndFilesAfterEachCommand) {
  const fs::path dir = FreshTestFolder("bw_cli_exit_");
  MakeSampleTrees(dir);
  fs::copy(dir / "old", dir / "work", fs::copy_options::recursive);
  fs::copy(dir / "old", dir / "again", fs::copy_options::recursive);
  fs::create_directories(dir / "a_folder");

  const Step steps[] = {
      {"--version", 0, {}, {}, "Brambleworth_Decoder_x64 2.57.113"},
      {"--help", 0, {}, {}, "build"},
      {"", 2, {}, {}, "", "A subcommand is required"},
      {"build old new", 2, {}, {}, "", "--output is required"},
      {"build old new -o p.bwp --frobnicate", 2, {}, {"p.bwp"}},
      {"build old new -o p.bwp --method fast", 2, {}, {"p.bwp"}, "", "--method must be"},
      {"analyze old new --exclude", 2, {}, {}},
      // A build writes the package and nothing beside it.
      {"build old new -o p.bwp", 0, {"p.bwp"}, {"p.bwp.log", "p.bwp.partial"}, "Wrote 'p.bwp'"},
      {"build old new -o p.bwp", 1, {"p.bwp"}, {"p.bwp.partial"}, "", "'p.bwp' already exists; add --force"},
      {"build old new -o p.bwp --force --log build.log --event-log --backup-folder bk", 0, {"p.bwp", "build.log"},
       {"p.bwp.partial"}},
      {"build old new -o a_folder", 1, {}, {"a_folder.partial"}, "", "'a_folder' is a folder, not a file"},
      {"build old nowhere -o q.bwp", 1, {}, {"q.bwp", "q.bwp.partial"}, "", "(code 4097)"},
      // The package asks for an event log and backups: the log is written
      // only where --event-log says, and the backup folder is named.
      {"apply p.bwp work", 0, {"work/bk"}, {"Brambleworth_logfile.log", "work/Brambleworth_logfile.log"},
       "Backups of the replaced files are in '", "--event-log FOLDER"},
      {"apply p.bwp again --event-log logs -q", 0, {"logs/Brambleworth_logfile.log"}, {"Brambleworth_logfile.log"}},
      {"apply p.bwp work", 0, {}, {}, "'work' was already up to date"},
      {"apply p.bwp a_folder/none", 1, {}, {}, "", "the folder 'a_folder/none' does not exist"},
      {"apply a_folder work", 1, {}, {}, "", "'a_folder' is a folder, not a file"},
      {"apply p.bwp work --offset 999999", 1, {}, {}, "", "past the end of 'p.bwp'"},
      {"info p.bwp --brief", 0, {}, {}, "counts:"},
      {"verify p.bwp --key-folder a_folder -q", 1, {}, {}, "", "is not signed"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.command);
    const Outcome o = RunTool(dir, step.command);
    EXPECT_EQ(o.status, step.status) << o.out << o.err;
    for (const char* p : step.present) EXPECT_TRUE(fs::exists(dir / p)) << p;
    for (const char* p : step.absent) EXPECT_FALSE(fs::exists(dir / p)) << p;
    EXPECT_NE(o.out.find(step.out), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(step.err), std::string::npos) << o.err;
    if (step.status != 0) {
      EXPECT_NE(o.err, "") << "a failure says why";
    }
  }
  // Only what the commands were asked to write.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a_folder", "again", "build.log", "logs", "new", "old", "p.bwp",
                                             "stderr.txt", "stdout.txt", "work"}));
  fs::remove_all(dir);
}

}  // namespace
