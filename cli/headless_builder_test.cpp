// The headless builder through the real program: projects edited from a
// script, a build that takes its settings from a project, an installer that
// turns a copy of OLD into NEW, and file digests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <cstdlib>
#include <string>

#include "cli/cli_test_support.h"

namespace {

namespace fs = std::filesystem;
using bw::cli::testing::FreshTestFolder;
using bw::cli::testing::Json;
using bw::cli::testing::MakeSampleTrees;
using bw::cli::testing::Outcome;
using bw::cli::testing::ReadAll;
using bw::cli::testing::RunTool;

// Every file and folder under `root` by relative path; a folder maps to "/".
std::map<std::string, std::string> Tree(const fs::path& root, const std::string& leave_out = {}) {
  // A std::map keeps entries sorted by path, so two trees compare equal regardless of the order
  // the iterator visits them; `leave_out` matches one relative path exactly.
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    if (relative == leave_out) continue;
    // Marking folders with "/" instead of contents lets an empty folder on one side and a missing
    // one on the other show up as a difference.
    tree[relative] = entry.is_directory() ? "/" : ReadAll(entry.path());
  }
  return tree;
}

// The builder's form of a folder on this system: backslashes, one at the end.
std::string SystemFolder(const fs::path& p) {
  // For example, "/tmp/x/old" becomes "\tmp\x\old\", the form `project get` prints for a folder
  // variable.
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s + "\\";
}

// Each test gets a fresh folder holding the sample trees "old" and "new", and removes it
// afterwards, so tests share no files.
class HeadlessBuilder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = FreshTestFolder("bw_cli_headless_");
    MakeSampleTrees(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the tool with `dir_` as its folder, so every relative path in `arguments` resolves there.
  Outcome Run(const std::string& arguments) { return RunTool(dir_, arguments); }

  // A new project for the sample trees, its package named "update.bwp" in
  // "archives", with the given variables set.
  void MakeProject(const std::map<std::string, std::string>& values) {
    // The ASSERTs here end only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // the test as well.
    ASSERT_EQ(Run("project new app.bwproj").status, 0);
    std::map<std::string, std::string> all = {{"$SOURCE_FOLDER$", "old"},
                                              {"$TARGET_FOLDER$", "new"},
                                              {"$BRAMBLEWORTH_ARCHIVE_PATH$", "archives"},
                                              {"$BRAMBLEWORTH_ARCHIVE_NAME$", "update.bwp"}};
    // A caller's value replaces the default of the same name; the set commands then run in the
    // map's sorted name order.
    for (const auto& [name, value] : values) all[name] = value;
    for (const auto& [name, value] : all) {
      // Quoting keeps each name and value as one argument, including the dollar signs and an empty
      // value.
      const Outcome set = Run("project set app.bwproj '" + name + "' '" + value + "'");
      ASSERT_EQ(set.status, 0) << name << ": " << set.err;
    }
  }

  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
  // the "options" object of the brief JSON report is returned.
  Json Options(const std::string& package) {
    const Outcome info = Run("info --json --brief " + package);
    EXPECT_EQ(info.status, 0) << info.err;
    return Json::Parse(info.out)["options"];
  }

  fs::path dir_;
};

TEST_F(HeadlessBuilder, ProjectSetGetAndShow) {
  ASSERT_EQ(Run("project new app.bwproj").status, 0);
  // A second `project new` on the same path fails with 1 instead of replacing the file.
  EXPECT_EQ(Run("project new app.bwproj").status, 1) << "an existing project is kept";

  const struct {
    const char* name;
    std::string value;
    int status;
    // Status 2 is a usage error; for those cases `printed` need only appear somewhere in standard
    // error.
    std::string printed;  // get after a successful set; what the error names otherwise
  } cases[] = {
      {"$PRODUCT_NAME$", "Cartwheel Maps", 0, "Cartwheel Maps"},
      {"$COMPANY_NAME$", "", 0, ""},
      {"$ENABLE_ROOLBACK_SUPPORT$", "1", 0, "1"},
      {"$DELETE_LEGACY_FILES$", "0", 0, "0"},
      {"$INSTALL_REG_KEY_NAME_AND_VAL$", "3", 0, "3"},  // a choice by its number
      {"$SOURCE_FOLDER$", "old", 0, SystemFolder(dir_ / "old")},
      {"$TARGET_FOLDER_VERSION$", "2.0.0.7", 0, "2.0.0.7"},
      {"$NO_SUCH_VARIABLE$", "1", 2, "$NO_SUCH_VARIABLE$"},
      {"$product_name$", "x", 2, "$product_name$"},
      {"$ENABLE_ROOLBACK_SUPPORT$", "2", 2, "Enable (1)"},
      {"$ENABLE_ROOLBACK_SUPPORT$", "yes", 2, "$ENABLE_ROOLBACK_SUPPORT$"},
      {"$INSTALL_REG_KEY_NAME_AND_VAL$", "99", 2, "HKEY"},
      {"$UPDATER_WND_STYLE$", "1", 2, "not kept in a project file"},
      {"$CURRENT_PROJECT_NAME$", "other", 2, "own path"},
  };
  // All cases edit one project in order, so the failed sets of $ENABLE_ROOLBACK_SUPPORT$ leave its
  // earlier value 1 for `project show` to print.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " = " + c.value);
    const Outcome set = Run("project set app.bwproj '" + std::string(c.name) + "' '" + c.value + "'");
    EXPECT_EQ(set.status, c.status) << set.err;
    if (c.status != 0) {
      EXPECT_NE(set.err.find(c.printed), std::string::npos) << set.err;
      continue;
    }
    const Outcome got = Run("project get app.bwproj '" + std::string(c.name) + "'");
    EXPECT_EQ(got.status, 0) << got.err;
    // `get` prints the bare value and a newline; the empty company name prints just "\n".
    EXPECT_EQ(got.out, c.printed + "\n");
  }
  const Outcome unknown = Run("project get app.bwproj '$NOPE$'");
  // An unknown name on `get` is a usage error (2), while a missing project file is a failure (1).
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("'$NOPE$'"), std::string::npos) << unknown.err;
  EXPECT_EQ(Run("project get missing.bwproj '$PRODUCT_NAME$'").status, 1);

  const Outcome text = Run("project show app.bwproj");
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("[Company and Product]\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("  $PRODUCT_NAME$ = Cartwheel Maps\n"), std::string::npos) << text.out;
  // `show` groups variables under headings and follows a choice's number with its label.
  EXPECT_NE(text.out.find("  $ENABLE_ROOLBACK_SUPPORT$ = 1 (Enable (1))\n"), std::string::npos) << text.out;

  const Outcome json = Run("project show app.bwproj --json");
  ASSERT_EQ(json.status, 0) << json.err;
  Json shown;
  ASSERT_NO_THROW(shown = Json::Parse(json.out)) << json.out;
  EXPECT_EQ(shown["variables"]["$PRODUCT_NAME$"].text, "Cartwheel Maps");
  // In JSON a choice or flag is a number, and free text is a string.
  EXPECT_EQ(shown["variables"]["$DELETE_LEGACY_FILES$"].number, 0);
  EXPECT_EQ(shown["variables"]["$INSTALL_REG_KEY_NAME_AND_VAL$"].number, 3);
}

// The project's deployment settings reach the package, and options given on
// the command line win over them.
TEST_F(HeadlessBuilder, BuildTakesItsSettingsFromTheProject) {
  ASSERT_NO_FATAL_FAILURE(MakeProject({{"$ENABLE_ROOLBACK_SUPPORT$", "1"},
                                       {"$DELETE_LEGACY_FILES$", "0"},
                                       {"$USE_VERSIONING$", "1"},
                                       {"$TARGET_FOLDER_VERSION$", "2.3.4.5"}}));
  // The project alone supplies the folders and the package path "archives/update.bwp".
  const Outcome built = Run("build --project app.bwproj --threads 1");
  ASSERT_EQ(built.status, 0) << built.err;
  ASSERT_TRUE(fs::exists(dir_ / "archives" / "update.bwp")) << built.out;
  Json options = Options("archives/update.bwp");
  EXPECT_TRUE(options["rollback"].boolean);
  EXPECT_FALSE(options["delete_legacy_files"].boolean);
  const Outcome info = Run("info --json --brief archives/update.bwp");
  EXPECT_EQ(Json::Parse(info.out)["preamble"]["new_version"].text, "2.3.4.5");

  // Command-line flags beat the project's settings: rollback is turned off and legacy deletion
  // turned on, although the project says the opposite.
  const Outcome overridden = Run("build --project app.bwproj -o mine.bwp --no-rollback --delete-legacy new old");
  ASSERT_EQ(overridden.status, 0) << overridden.err;
  options = Options("mine.bwp");
  EXPECT_FALSE(options["rollback"].boolean);
  EXPECT_TRUE(options["delete_legacy_files"].boolean);

  // Without a project the folders and the package must be named.
  const Outcome bare = Run("build -o x.bwp");
  // With neither a project nor folders, the build is a usage error.
  EXPECT_EQ(bare.status, 2);
  EXPECT_NE(bare.err.find("OLD_DIR and NEW_DIR"), std::string::npos) << bare.err;
}

// What a publisher ships: built and deployed from the project, the installer
// alone in a copy of OLD turns it into NEW.
TEST_F(HeadlessBuilder, DeployedInstallerTurnsACopyOfOldIntoNew) {
  // Legacy deletion must be on, or files present only in OLD would remain and the trees would
  // differ.
  ASSERT_NO_FATAL_FAILURE(MakeProject({{"$DELETE_LEGACY_FILES$", "1"}, {"$PRODUCT_NAME$", "Cartwheel Maps"}}));
  ASSERT_EQ(Run("build --project app.bwproj").status, 0);
  const Outcome deployed = Run("deploy archives/update.bwp -o dist/setup --project app.bwproj");
  ASSERT_EQ(deployed.status, 0) << deployed.err;
  // Without --force the installer written a moment ago is not overwritten.
  EXPECT_EQ(Run("deploy archives/update.bwp -o dist/setup").status, 1) << "an existing installer is kept";

  const fs::path customer = dir_ / "customer";
  fs::create_directories(customer);
  fs::copy(dir_ / "old", customer / "app", fs::copy_options::recursive);
  fs::copy_file(dir_ / "dist" / "setup", customer / "app" / "setup");
  // Gives the owner read, write and execute permission so the copied installer can run.
  fs::permissions(customer / "app" / "setup", fs::perms::owner_all);
  // Standard input from /dev/null and --yes make sure no prompt can wait for an answer.
  const std::string command = "cd '" + customer.string() + "' && ./app/setup --yes </dev/null >out.txt 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << ReadAll(customer / "out.txt");
  EXPECT_NE(ReadAll(customer / "out.txt").find("Cartwheel Maps"), std::string::npos) << ReadAll(customer / "out.txt");
  // The installer is the only file in the copy that NEW lacks, so it is left out of the
  // comparison.
  EXPECT_EQ(Tree(customer / "app", "setup"), Tree(dir_ / "new"));
}

// The builder's placeholders and default versions are warned of, one line
// each, and refused with --strict; a project that sets them deploys quietly.
TEST_F(HeadlessBuilder, DeployWarnsOfPlaceholdersAndStrictRefusesThem) {
  // Built without a project, the package carries the builder's placeholder names and default
  // versions.
  ASSERT_EQ(Run("build old new -o update.bwp").status, 0);
  const Outcome warned = Run("deploy update.bwp -o setup");
  EXPECT_EQ(warned.status, 0) << warned.err;
  for (const char* item : {"'Product Name'", "'Company Name'", "'https://www.example.com/buy'", "--old-version",
                           "--new-version"}) {
    EXPECT_NE(warned.err.find(item), std::string::npos) << item << "\n" << warned.err;
  }
  // Five newlines for the five items above: one line of warning each, nothing more.
  EXPECT_EQ(std::count(warned.err.begin(), warned.err.end(), '\n'), 5) << warned.err;
  EXPECT_EQ(Run("deploy update.bwp -o quiet -q").err, "");

  // --strict turns those warnings into a failure, and no installer file is left behind.
  const Outcome strict = Run("deploy update.bwp -o strict --strict");
  EXPECT_EQ(strict.status, 1);
  EXPECT_NE(strict.err.find("--strict: 'strict' was not written"), std::string::npos) << strict.err;
  EXPECT_FALSE(fs::exists(dir_ / "strict"));

  ASSERT_NO_FATAL_FAILURE(MakeProject({{"$PRODUCT_NAME$", "Cartwheel Maps"},
                                       {"$COMPANY_NAME$", "Hedgerow Software"},
                                       {"$PURCHASE_LINK$", "https://hedgerow.example/buy"},
                                       {"$SOURCE_FOLDER_VERSION$", "1.0.0.0"},
                                       {"$TARGET_FOLDER_VERSION$", "1.1.0.0"}}));
  ASSERT_EQ(Run("build --project app.bwproj").status, 0);
  const Outcome clean = Run("deploy archives/update.bwp -o dist/setup --project app.bwproj --strict");
  EXPECT_EQ(clean.status, 0) << clean.err;
  // Once every placeholder and version is set, even --strict prints nothing.
  EXPECT_EQ(clean.err, "");
}

TEST_F(HeadlessBuilder, HashPrintsKnownDigests) {
  std::ofstream(dir_ / "abc.txt", std::ios::binary) << "abc";
  std::ofstream(dir_ / "empty.txt", std::ios::binary) << "";
  std::string big;
  // 30000 bytes read in pieces of 10240 take reads of 10240, 10240 and 9520 bytes before the empty
  // read that ends the loop.
  for (int i = 0; i < 30000; ++i) big += static_cast<char>('a' + (i * 7) % 26);
  std::ofstream(dir_ / "big.bin", std::ios::binary) << big;  // more than two reads

  // The well-known MD5 and SHA-256 digests of the three bytes "abc".
  const std::string md5 = "900150983cd24fb0d6963f7d28e17f72";
  const std::string sha256 = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const struct {
    const char* flags;
    std::string line;
  } cases[] = {
      {"", "File: abc.txt MD5: " + md5 + " SHA256: " + sha256 + "\n"},
      {"--md5 --sha256", "File: abc.txt MD5: " + md5 + " SHA256: " + sha256 + "\n"},
      {"--md5", "File: abc.txt MD5: " + md5 + "\n"},
      {"--sha256", "File: abc.txt SHA256: " + sha256 + "\n"},
  };
  for (const auto& c : cases) {
    // empty.txt gets a note on standard error but no line, and does not change the status.
    const Outcome hashed = Run(std::string("hash ") + c.flags + " abc.txt empty.txt");
    EXPECT_EQ(hashed.status, 0) << c.flags << hashed.err;
    EXPECT_EQ(hashed.out, c.line) << c.flags << ": an empty file has no line";
  }

  // Each sum line is 64 hex digits, two spaces, "big.bin" and a newline, so the MD5 line begins at
  // 64 + 2 + 7 + 1 = 74.
  const std::string sums = "cd '" + dir_.string() + "' && sha256sum big.bin >sums.txt && md5sum big.bin >>sums.txt";
  ASSERT_EQ(std::system(sums.c_str()), 0);
  const std::string expected = ReadAll(dir_ / "sums.txt");
  const Outcome big_hash = Run("hash big.bin missing.bin");
  // A file that cannot be hashed fails the run, but files before it still print their line.
  EXPECT_EQ(big_hash.status, 1) << "a missing file fails the run";
  EXPECT_NE(big_hash.err.find("'missing.bin'"), std::string::npos) << big_hash.err;
  EXPECT_EQ(big_hash.out, "File: big.bin MD5: " + expected.substr(74, 32) + " SHA256: " + expected.substr(0, 64) + "\n");
}

}  // namespace
