// The build and analyze commands end to end, through the real program.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "cli/cli_test_support.h"
#include "core/platform/test_special_files.h"
#include "core/text/utf16.h"

namespace {

namespace fs = std::filesystem;
using bw::cli::testing::FreshTestFolder;
using bw::cli::testing::Json;
using bw::cli::testing::MakeSampleTrees;
using bw::cli::testing::Outcome;
using bw::cli::testing::ReadAll;
using bw::cli::testing::RunTool;

// Each test gets a fresh folder holding the sample trees, and TearDown deletes it, so packages and
// planted files from one test never reach the next.
class EncoderCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshTestFolder("bw_cli_encoder_");
    MakeSampleTrees(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the program against the fixture's folder, so relative names such as old, new and
  // update.bwp resolve there, as the checks on dir_ / ... rely on.
  Outcome Run(const std::string& arguments) { return RunTool(dir_, arguments); }

  fs::path dir_;
};

TEST_F(EncoderCommands, BuildSummarisesThePackageAndAnalyzeNamesEveryAction) {
  const Outcome built = Run("build old new -o update.bwp --threads 1");
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_TRUE(fs::exists(dir_ / "update.bwp"));
  const std::string size = std::to_string(fs::file_size(dir_ / "update.bwp"));
  // The byte count is read back from the file on disk, so the summary must report the exact size;
  // the text between these fixed pieces is left unchecked.
  for (const std::string& expected : {std::string("Wrote 'update.bwp': "), "(" + size + " bytes), ",
                                      std::string("% of the "), std::string(" in NEW, in "),
                                      std::string("NEW 1, UPD 1, SAME 1")})
    EXPECT_NE(built.out.find(expected), std::string::npos) << expected << "\n" << built.out;
  // A successful build writes nothing to standard error.
  EXPECT_EQ(built.err, "");

  // With --list each file appears under its action heading; the sample trees give one added, one
  // changed and one kept file, plus zero.txt and the folder empty.
  const Outcome analyzed = Run("analyze old new --list");
  ASSERT_EQ(analyzed.status, 0) << analyzed.err;
  for (const char* expected : {"\nNEW:\n  added.txt\n", "\nUPD:\n  sub/changed.txt\n", "\nSAME:\n  kept.txt\n",
                               "zero-size files:\n  zero.txt\n", "empty folders:\n  empty\n",
                               "estimated package size: up to about "})
    EXPECT_NE(analyzed.out.find(expected), std::string::npos) << expected << "\n" << analyzed.out;
}

// The preview is the build's own classification: with the same options it
// counts what the package holds, an excluded file placed before the folders
// included; its JSON parses although the narration runs beside it, and names
// things as `info --json` does.
TEST_F(EncoderCommands, AnalyzeJsonPreviewsTheBuildExactly) {
  std::ofstream(dir_ / "new" / "copy.txt") << "unchanged content\n";  // CPY1 of kept.txt
  // Excluding the NEW and UPD files leaves only SAME, the copy and the zero-size file, so the
  // counts are known; the one option string goes to both analyze and build so both classify the
  // same input.
  const std::string options = "--exclude added.txt --exclude sub/changed.txt --no-empty-folders --threads 1 old new";
  const Outcome analyzed = Run("analyze --json -v " + options);
  ASSERT_EQ(analyzed.status, 0) << analyzed.err;
  // Narration on standard error is why standard output must still parse as JSON on its own.
  EXPECT_NE(analyzed.err.find("Scanning"), std::string::npos) << "-v narrates on standard error";
  Json preview;
  ASSERT_NO_THROW(preview = Json::Parse(analyzed.out)) << analyzed.out;

  ASSERT_EQ(Run("build -o update.bwp " + options).status, 0);
  const Outcome info = Run("info --json update.bwp");
  ASSERT_EQ(info.status, 0) << info.err;
  Json built;
  ASSERT_NO_THROW(built = Json::Parse(info.out)) << info.out;

  // Every action's file count and byte total must agree between preview and package, including
  // actions left empty by the exclusions.
  for (const char* action : {"NEW", "UPD", "SAME", "CPY1", "CPY2"}) {
    SCOPED_TRACE(action);
    EXPECT_EQ(preview["counts"][action]["files"].Count(), built["counts"][action]["files"].Count());
    EXPECT_EQ(preview["counts"][action]["bytes"].Count(), built["counts"][action]["bytes"].Count());
  }
  EXPECT_EQ(preview["counts"]["NEW"]["files"].Count(), 0u);
  EXPECT_EQ(preview["counts"]["UPD"]["files"].Count(), 0u);
  EXPECT_EQ(preview["counts"]["CPY1"]["files"].Count(), 1u);
  EXPECT_EQ(preview["counts"]["empty_folders"].Count(), built["counts"]["empty_folders"].Count());
  EXPECT_EQ(preview["counts"]["zero_size_files"].Count(), 1u);

  // One entry, one shape, in both.
  ASSERT_EQ(preview["new_files"].items.size(), built["new_files"].items.size());
  // Entries are compared by index, so both lists must list files in the same order.
  for (size_t i = 0; i < preview["new_files"].items.size(); ++i) {
    const Json& a = preview["new_files"].items[i];
    const Json& b = built["new_files"].items[i];
    for (const char* key : {"path", "action", "crc32c"}) EXPECT_EQ(a[key].text, b[key].text) << key;
    EXPECT_EQ(a["size"].Count(), b["size"].Count());
  }
  // copy.txt may come first or second, so it is found by path before its source is checked.
  const Json& copy = preview["new_files"].items[0]["path"].text == "copy.txt" ? preview["new_files"].items[0]
                                                                               : preview["new_files"].items[1];
  EXPECT_EQ(copy["source"].text, "kept.txt");
  EXPECT_EQ(preview["zero_size_files"].items.at(0).text, "zero.txt");
  EXPECT_GT(preview["estimated_package_size"].Count(), 0u);
  // ISO 8601, UTC.
  EXPECT_EQ(built["header"]["built"].text.size(), 20u);
  EXPECT_EQ(built["header"]["built"].text[10], 'T');
  EXPECT_EQ(built["header"]["built"].text.back(), 'Z');
}

TEST_F(EncoderCommands, ErrorsNameThePathTheNextStepAndTheCode) {
  // "./old/" names the same folder as "old"; the message prints the resolved path, so the two
  // spellings must be recognised as one folder.
  const Outcome same = Run("build old ./old/ -o update.bwp");
  EXPECT_EQ(same.status, 1);
  EXPECT_NE(same.err.find("brambleworth: error: OLD and NEW are the same folder '" + (dir_ / "old").string() +
                          "'; name two different folders (code 4098)\n"),
            std::string::npos)
      << same.err;

  const Outcome missing = Run("build old nowhere -o update.bwp");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("'" + (dir_ / "nowhere").string() + "' does not exist"), std::string::npos)
      << missing.err;
  EXPECT_NE(missing.err.find("(code 4097)\n"), std::string::npos) << missing.err;
  // A build that fails on its inputs leaves no unfinished file behind.
  EXPECT_FALSE(fs::exists(dir_ / "update.bwp.partial"));

  // The whole of standard error is compared, so this message carries no code number.
  EXPECT_EQ(Run("build old new -o update.bwp --metadata new").err,
            "brambleworth: error: the metadata file 'new' is a folder, not a file; name the file with --metadata\n");
}

// A NEW version below OLD's is most often two folders swapped: one warning
// line, and the package is still written. Versions compare as numbers, so
// 1.10 is above 1.9; a project's versions are compared as the build reads them.
TEST_F(EncoderCommands, ANewVersionBelowOldIsWarnedAbout) {
  ASSERT_EQ(Run("project new p.bwproj").status, 0);
  for (const char* set : {"'$USE_VERSIONING$' 1", "'$SOURCE_FOLDER_VERSION$' 2.0", "'$TARGET_FOLDER_VERSION$' 1.12"})
    ASSERT_EQ(Run(std::string("project set p.bwproj ") + set).status, 0) << set;
  const std::string warning = "brambleworth: warning: NEW's version ";
  const struct {
    std::string arguments;
    std::string said;  // the whole of standard error
  } cases[] = {
      {"--old-version 1.10.0.0 --new-version 1.9.0.0",
       warning + "1.9.0.0 is lower than OLD's 1.10.0.0; the package would take customers back to an older "
                 "version: check that the folders (and versions) are not swapped\n"},
      {"--old-version 1.9.0.0 --new-version 1.10.0.0", ""},
      {"--old-version 1.10.0.0 --new-version 1.9.0.0 -q", ""},
      {"--project p.bwproj", warning + "1.12.0.0 is lower than OLD's 2.0.0.0; the package would take customers "
                                       "back to an older version: check that the folders (and versions) are not "
                                       "swapped\n"},
      {"--project p.bwproj --new-version 2.0.0.1", ""},
  };
  for (const auto& c : cases) {
    // Removing the last case's package makes the existence check below prove that this run wrote
    // it.
    fs::remove(dir_ / "update.bwp");
    const Outcome built = Run("build old new -o update.bwp " + c.arguments);
    EXPECT_EQ(built.status, 0) << c.arguments << "\n" << built.err;
    EXPECT_EQ(built.err, c.said) << c.arguments;
    EXPECT_TRUE(fs::exists(dir_ / "update.bwp")) << c.arguments;
  }
}

// On a terminal each long step shows its share done against its total: the
// bytes of new files to pack, the deltas to compute; a step that packs bytes
// counts no files. The terminal is the one `script` gives the program.
TEST_F(EncoderCommands, TheProgressLineShowsTotalsAndShares) {
  // The util-linux script -V option only checks that the tool is there; the test is skipped rather
  // than failed where it is missing.
  if (std::system("script -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "no 'script' to give the program a terminal";
  // script -q hides its own banner, -e passes on the program's exit status, -c runs the command
  // and /dev/null discards the typescript, so terminal.txt holds only what the program drew.
  const std::string command = "cd '" + dir_.string() + "' && script -qec \"'" + BW_CLI_PATH +
                              "' build old new -o update.bwp\" /dev/null >terminal.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string shown = ReadAll(dir_ / "terminal.txt");
  // Each frame begins with ESC[K to clear the rest of the line and ends with a carriage return so
  // the next frame overwrites it; these are the 0% frames, drawn before any work is counted.
  for (const char* expected : {"\033[KChecksumming [............................] 0%  files 0/6\r",
                               "\033[KPacking new files [............................] 0%  0 B of 19 B\r",
                               "\033[KComputing deltas [............................] 0%  files 0/1\r"})
    EXPECT_NE(shown.find(expected), std::string::npos) << expected << "\n" << shown;
  // The packing step shows bytes only, never a file count.
  EXPECT_EQ(shown.find("Packing new files  files"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Wrote 'update.bwp'"), std::string::npos) << shown;
}

TEST_F(EncoderCommands, SkippedItemsAreWarnedAboutAndCounted) {
  using bw::platform::EntryKind;
  // An ASSERT inside the lambda only returns from the lambda, so a failed plant reports but the
  // test carries on.
  const auto plant = [&](const char* relative, EntryKind kind) {
    const bw::platform::Status made = bw::platform::MakeSpecialFile(bw::Utf8ToUtf16((dir_ / relative).string()), kind);
    ASSERT_TRUE(made.ok()) << made.message();
  };
  plant("new/pipe", EntryKind::kFifo);
  plant("old/sub/sock", EntryKind::kSocket);
  // The link target is relative, so it resolves to kept.txt beside the link in new.
  fs::create_symlink("kept.txt", dir_ / "new" / "link.txt");

  const Outcome built = Run("build old new -o update.bwp --threads 1");
  ASSERT_EQ(built.status, 0) << built.err;
  // FIFO and socket warnings are matched with their full paths; the link only by its prefix.
  for (const std::string& expected : {"warning: FIFO '" + (dir_ / "new" / "pipe").string() + "' was skipped",
                                     "warning: Socket '" + (dir_ / "old" / "sub" / "sock").string() + "' was skipped",
                                     std::string("warning: Symbolic link '")})
    EXPECT_NE(built.err.find(expected), std::string::npos) << expected << "\n" << built.err;
  // The total of 3 counts skipped items from both trees, since the socket sits in old.
  EXPECT_NE(built.out.find("Skipped items: 3 (symbolic links: 1; FIFOs, sockets and devices: 2;"), std::string::npos)
      << built.out;
  // With -q the same skipped items produce no warnings at all.
  EXPECT_EQ(Run("build old new -o quiet.bwp --force -q").err, "") << "-q leaves only errors";

  const Outcome analyzed = Run("analyze old new");
  ASSERT_EQ(analyzed.status, 0) << analyzed.err;
  EXPECT_NE(analyzed.out.find("skipped items:   3 ("), std::string::npos) << analyzed.out;
  const Outcome json = Run("analyze old new --json");
  ASSERT_EQ(json.status, 0) << json.err;
  // The JSON splits the same 3 items into one link and two special files.
  const Json skipped = Json::Parse(json.out)["skipped"];
  EXPECT_EQ(skipped["symbolic_links"].Count(), 1u);
  EXPECT_EQ(skipped["special_files"].Count(), 2u);
  EXPECT_EQ(skipped["unreadable_old_files"].Count(), 0u);
}

TEST_F(EncoderCommands, ABackupFolderTheDecoderWouldRefuseWritesNoPackage) {
  // A backup folder that climbs out with .. is refused with code 4189 before any package, final or
  // partial, is written.
  const Outcome refused = Run("build old new -o update.bwp --backup-folder ../backups");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("error: The backup folder '../backups'"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("(code 4189)"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(dir_ / "update.bwp"));
  EXPECT_FALSE(fs::exists(dir_ / "update.bwp.partial"));
  // A relative folder below the updated folder is accepted and named in the summary.
  const Outcome built = Run("build old new -o update.bwp --backup-folder backups/today");
  EXPECT_EQ(built.status, 0);
  EXPECT_NE(built.out.find("'backups/today' inside the updated folder"), std::string::npos) << built.out;
}

// Ctrl-C while the package is being written: the unfinished file goes, and
// the final name is never taken.
TEST_F(EncoderCommands, AnInterruptedBuildLeavesNothing) {
  // A fixed seed keeps the data repeatable; 1 << 17 words of 8 bytes make 1,048,576 bytes per
  // file, 24 files in all, so writing lasts long enough to catch the .partial file.
  std::mt19937_64 random(7);
  std::vector<uint64_t> noise(1 << 17);  // 1 MiB that does not compress
  for (int i = 0; i < 24; ++i) {
    for (uint64_t& word : noise) word = random();
    std::ofstream(dir_ / "new" / ("big" + std::to_string(i) + ".bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(noise.data()), static_cast<std::streamsize>(noise.size() * 8));
  }
  // The child moves into the test folder, sends its output to files and runs the program; exit
  // codes 99 and 98 mark a failed chdir or exec apart from the program's own statuses.
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(99);
    std::freopen("stdout.txt", "w", stdout);
    std::freopen("stderr.txt", "w", stderr);
    execl(BW_CLI_PATH, BW_CLI_PATH, "build", "old", "new", "-o", "big.bwp", "--threads", "1",
          static_cast<char*>(nullptr));
    _exit(98);
  }
  ASSERT_GT(child, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls every millisecond for up to 20 seconds until the package has started under its .partial
  // name.
  while (!fs::exists(dir_ / "big.bwp.partial") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(fs::exists(dir_ / "big.bwp.partial")) << "the build writes under the .partial name";
  // SIGINT is what Ctrl-C sends on a terminal.
  kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A normal exit rather than death by signal shows the program catches SIGINT and cleans up
  // itself; 130 is 128 plus SIGINT's number 2.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  EXPECT_NE(ReadAll(dir_ / "stderr.txt").find("brambleworth: interrupted; nothing written\n"), std::string::npos);
  // No summary reaches standard output when the build is interrupted.
  EXPECT_EQ(ReadAll(dir_ / "stdout.txt"), "");
  EXPECT_FALSE(fs::exists(dir_ / "big.bwp.partial"));
  EXPECT_FALSE(fs::exists(dir_ / "big.bwp"));
}

}  // namespace
