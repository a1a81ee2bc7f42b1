// The package tools driven as a user runs them: packages made by `build`,
// then info, keygen, sign and verify on them.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/platform/native_path.h"
#include "package/test_support.h"
#include "signer/package_signer.h"

namespace {

// What verify says of the small package these tests build.
const std::string kIntactPlain =
    " is intact: 2 blocks (1 of new-file data, 1 delta record), each checked.\n"
    "The bytes the delta records add are proven against the installed version when the update is applied, which "
    "lands nothing unless every rebuilt file checks out.\n";

namespace fs = std::filesystem;

// status stays -1 when the pipe cannot be opened or the tool is ended by a signal, so a real exit
// code is never confused with those; out holds both streams in the order the shell delivered them.
struct ToolRun {
  int status = -1;
  std::string out;  // standard output and standard error together
};

// Runs the tool with `arguments`, or `command_line` as it stands when given.
ToolRun Tool(const std::string& arguments, const std::string& command_line = "") {
  ToolRun run;
  // The 2>&1 is appended after the whole command, even a caller's own command line, so a line that
  // wraps the tool in parentheses with its own 2>/dev/null keeps standard error out and leaves
  // only standard output in out.
  const std::string command =
      (command_line.empty() ? std::string(BW_CLI_PATH) + " " + arguments : command_line) + " 2>&1";
  // popen runs the command through the shell, which is why the paths made by P are single-quoted
  // and why a custom command line can use parentheses, unshare or sh -c.
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
  const int raw = pclose(pipe);
  // pclose returns the shell's wait status; only a normal exit is decoded, and anything else is
  // reported as -1.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

std::vector<char> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened yields an empty vector rather than an error, so a comparison with
  // a missing file fails as a plain mismatch.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& path, const std::vector<char>& bytes) {
  // Parent folders are created first so tests can write nested paths such as new/sub/added.bin in
  // one call.
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) { WriteAll(path, {text.begin(), text.end()}); }

// OLD and NEW trees with one file of each action, and a key pair.
class PackageTools : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name carries the test's name and a random number, so repeated or parallel runs of
    // the same test do not share files.
    dir_ = fs::absolute(fs::path(::testing::TempDir()) /
                        ("tools_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                         "_" + std::to_string(std::random_device{}())));
    // Anything left in the folder by an earlier run is removed before the trees are written.
    fs::remove_all(dir_);
    std::string body;
    for (int i = 0; i < 4000; ++i) body += "line " + std::to_string(i * 7919 % 1000) + "\n";
    // One file per action: same.txt is identical, changed.txt differs by one inserted line and
    // becomes the single delta record, gone.txt exists only in OLD, sub/added.bin exists only in
    // NEW as new-file data, and empty is a folder with no files.
    WriteText(dir_ / "old/same.txt", "unchanged\n");
    WriteText(dir_ / "old/changed.txt", body);
    WriteText(dir_ / "old/gone.txt", "removed in NEW\n");
    WriteText(dir_ / "new/same.txt", "unchanged\n");
    WriteText(dir_ / "new/changed.txt", body.substr(0, 9000) + "inserted\n" + body.substr(9000));
    WriteText(dir_ / "new/sub/added.bin", std::string(5000, 'a'));
    fs::create_directories(dir_ / "new/empty");
    // The key folder is created on the way; an existing private key is never replaced.
    const ToolRun keygen = Tool("keygen " + P("key.pem") + " " + P("keys/Brambleworth_public_key.bin"));
    ASSERT_EQ(keygen.status, 0) << keygen.out;
    // A second keygen that names the existing key.pem must exit 1 even with a fresh public-key
    // path, so every test signs with the key whose public half is in keys/.
    ASSERT_EQ(Tool("keygen " + P("key.pem") + " " + P("keys/other.bin")).status, 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The single quotes make the shell pass the path as one argument; a path that itself holds a
  // single quote cannot be passed this way.
  std::string P(const std::string& name) const { return "'" + (dir_ / name).string() + "'"; }

  // Every package is built from the same old/ and new/ trees; extra goes last on the command line,
  // as in '--sign key.pem'.
  ToolRun Build(const std::string& package, const std::string& extra = "") {
    return Tool("build " + P("old") + " " + P("new") + " -o " + P(package) + " " + extra);
  }

  // Absolute folder of this test's files; removed again in TearDown.
  fs::path dir_;
};

TEST_F(PackageTools, InfoReportsVersionsCountsListsAndBlocks) {
  ASSERT_EQ(Build("plain.bwp").status, 0);
  const ToolRun text = Tool("info " + P("plain.bwp"));
  ASSERT_EQ(text.status, 0) << text.out;
  // The counts follow the trees from SetUp: one updated, one unchanged and one new file, and one
  // delta record for changed.txt.
  for (const char* expected : {"NEW version:", "counts:", "UPD: 1 file,", "SAME: 1 file,", "NEW: 1 file,",
                               "QTB3 records: 1", "sub/added.bin", "changed.txt", "signed: no",
                               "front binding: absent"}) {
    EXPECT_NE(text.out.find(expected), std::string::npos) << expected << "\n" << text.out;
  }
  const ToolRun json = Tool("info --json --brief " + P("plain.bwp"));
  ASSERT_EQ(json.status, 0) << json.out;
  EXPECT_EQ(json.out.front(), '{');
  // The search includes the newline and six-space indent, so this also pins the JSON layout, not
  // just the value.
  EXPECT_NE(json.out.find("\"UPD\": {\n      \"files\": 1,"), std::string::npos) << json.out;
  // A package built without --sign is not laid out for signing; the signed build later reports
  // true here.
  EXPECT_NE(json.out.find("\"signing_ready_layout\": false"), std::string::npos);
  EXPECT_EQ(json.out.find("\"new_files\": ["), std::string::npos) << "--brief leaves the lists out";

  // The same package behind other bytes reads the same with its offset.
  std::vector<char> embedded(777, 'S');
  const std::vector<char> package = ReadAll(dir_ / "plain.bwp");
  // The 777 filler bytes put the package's first byte at offset 777, which --offset below names.
  embedded.insert(embedded.end(), package.begin(), package.end());
  WriteAll(dir_ / "embedded.bin", embedded);
  const ToolRun at_offset = Tool("info --json --brief --offset 777 " + P("embedded.bin"));
  ASSERT_EQ(at_offset.status, 0) << at_offset.out;
  EXPECT_NE(at_offset.out.find("\"UPD\": {\n      \"files\": 1,"), std::string::npos) << at_offset.out;

  // Without --offset the tool reads from byte 0, meets the filler and must fail with the code
  // below and the file's name in the message.
  const ToolRun wrong = Tool("info " + P("embedded.bin"));
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.out.find("(code 4144)"), std::string::npos) << wrong.out;
  EXPECT_NE(wrong.out.find("embedded.bin"), std::string::npos);
}

// Without a key folder verify reads every block; info reads the block
// headers, and shows what it could read of a package it cannot read whole.
TEST_F(PackageTools, VerifyNamesTheDamagedBlockAndInfoFailsOnAPackageItCannotReadWhole) {
  ASSERT_EQ(Build("plain.bwp").status, 0);
  const ToolRun intact = Tool("verify " + P("plain.bwp"));
  EXPECT_EQ(intact.status, 0) << intact.out;
  // The output begins with the path in single quotes exactly as P builds it, followed by the fixed
  // text in kIntactPlain.
  EXPECT_EQ(intact.out, P("plain.bwp") + kIntactPlain);
  // With -q an intact package prints nothing at all.
  EXPECT_EQ(Tool("verify -q " + P("plain.bwp")).out, "");

  const std::vector<char> good = ReadAll(dir_ / "plain.bwp");
  const ToolRun json = Tool("info --json --brief " + P("plain.bwp"));
  ASSERT_EQ(json.status, 0) << json.out;
  // The data block comes first: its zlib stream, whose last four bytes are
  // the stream's own checksum, ends where the delta record's tag starts.
  const size_t delta = std::string(good.begin(), good.end()).rfind("QTB3");
  ASSERT_NE(delta, std::string::npos);
  // damage edits a copy of the good bytes; verify_says is the text expected after the package's
  // name, and info_fails says whether info must exit 1.
  struct Case {
    const char* name;
    std::function<void(std::vector<char>&)> damage;
    const char* verify_says;
    bool info_fails;
  };
  // Cutting at delta + 200 ends the file inside the delta record; flipping 0x40 at delta - 3
  // changes the data block's zlib checksum, which only inflating reveals, so info still exits 0;
  // writing 7 four bytes from the end changes the count the trailer gives.
  const Case cases[] = {
      {"cut inside the delta record", [&](std::vector<char>& b) { b.resize(delta + 200); },
       "is damaged at block 2 (the delta record's end lies outside the package)", true},
      {"byte changed in the data block", [&](std::vector<char>& b) { b[delta - 3] ^= 0x40; },
       "is damaged at block 1 (the block's data does not inflate to its length)", false},
      {"trailer count changed", [](std::vector<char>& b) { b[b.size() - 4] = 7; },
       "is damaged at block 3 (the trailer counts 7 blocks but the package has 2)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy of the good package so damages never add up.
    std::vector<char> bytes = good;
    c.damage(bytes);
    WriteAll(dir_ / "damaged.bwp", bytes);
    const ToolRun verify = Tool("verify " + P("damaged.bwp"));
    EXPECT_EQ(verify.status, 1);
    EXPECT_NE(verify.out.find("the package " + P("damaged.bwp") + " " + c.verify_says + "; download it again"),
              std::string::npos)
        << verify.out;
    const ToolRun info = Tool("info " + P("damaged.bwp"));
    EXPECT_EQ(info.status, c.info_fails ? 1 : 0) << info.out;
    EXPECT_NE(info.out.find("NEW version:"), std::string::npos) << info.out;
    if (c.info_fails) {
      EXPECT_NE(info.out.find("cannot be read whole"), std::string::npos) << info.out;
    }
  }
  // Lists that cannot be read: the front is still reported, as JSON too.
  std::vector<char> bytes = good;
  // The first occurrence of this four-byte sequence is taken as where the lists begin; keeping 30
  // bytes past it leaves the front whole and the lists unreadable.
  const size_t lists = std::string(good.begin(), good.end()).find("\xD4\xC3\xB2\xA1");
  ASSERT_NE(lists, std::string::npos);
  bytes.resize(lists + 30);
  WriteAll(dir_ / "damaged.bwp", bytes);
  // The inner 2>/dev/null drops the tool's standard error, so out holds only the JSON and its
  // first character must be the opening brace.
  const ToolRun front_only =
      Tool("", "(" + std::string(BW_CLI_PATH) + " info --json " + P("damaged.bwp") + " 2>/dev/null)");
  EXPECT_EQ(front_only.status, 1);
  EXPECT_EQ(front_only.out.front(), '{') << front_only.out;
  EXPECT_NE(front_only.out.find("\"new_version\""), std::string::npos) << front_only.out;
  // The blocks come after the lists, so the JSON must stop before any blocks key.
  EXPECT_EQ(front_only.out.find("\"blocks\""), std::string::npos) << front_only.out;
  const ToolRun verify_lists = Tool("verify " + P("damaged.bwp"));
  EXPECT_EQ(verify_lists.status, 1);
  EXPECT_NE(verify_lists.out.find("is damaged in its lists"), std::string::npos) << verify_lists.out;
}

// An installer written by deploy is taken as the package it carries by info,
// verify and apply; --offset still says where to read when given.
TEST_F(PackageTools, InstallersAreReadAsThePackageTheyCarry) {
  ASSERT_EQ(Build("plain.bwp").status, 0);
  const ToolRun deployed = Tool("deploy " + P("plain.bwp") + " -o " + P("setup"));
  ASSERT_EQ(deployed.status, 0) << deployed.out;
  // Both sizes are read to compute where the package sits inside the installer.
  const uint64_t package_size = fs::file_size(dir_ / "plain.bwp");
  const uint64_t installer_size = fs::file_size(dir_ / "setup");

  const ToolRun info = Tool("info --json --brief " + P("setup"));
  ASSERT_EQ(info.status, 0) << info.out;
  // The package is expected at the installer's end: with an installer of 150000 bytes and a
  // package of 20000, info must report offset 130000.
  EXPECT_NE(info.out.find("\"offset\": " + std::to_string(installer_size - package_size) + ","), std::string::npos)
      << info.out;
  EXPECT_NE(info.out.find("\"installer\": true"), std::string::npos) << info.out;
  const ToolRun verify = Tool("verify " + P("setup"));
  EXPECT_EQ(verify.status, 0) << verify.out;
  EXPECT_NE(verify.out.find("is intact"), std::string::npos) << verify.out;

  fs::copy(dir_ / "old", dir_ / "target", fs::copy_options::recursive);
  // --offset 0 makes apply read the installer from its first byte instead of finding the package,
  // so it must fail and leave target/changed.txt as in OLD.
  const ToolRun at_zero = Tool("apply " + P("setup") + " " + P("target") + " --offset 0");
  EXPECT_EQ(at_zero.status, 1) << "an explicit offset wins";
  EXPECT_EQ(ReadAll(dir_ / "target/changed.txt"), ReadAll(dir_ / "old/changed.txt"));
  // Without --offset the same installer applies, and target ends up with NEW's changed and added
  // files.
  const ToolRun applied = Tool("apply " + P("setup") + " " + P("target"));
  EXPECT_EQ(applied.status, 0) << applied.out;
  EXPECT_EQ(ReadAll(dir_ / "target/changed.txt"), ReadAll(dir_ / "new/changed.txt"));
  EXPECT_EQ(ReadAll(dir_ / "target/sub/added.bin"), ReadAll(dir_ / "new/sub/added.bin"));

  // A changed byte in the stub: the installer is refused by name, and so is
  // its package (nothing vouches for where it starts).
  std::vector<char> bytes = ReadAll(dir_ / "setup");
  // Flipping the low bit of byte 4096 must land in the installer's program part, since both
  // commands are expected to name the program's bytes as not matching.
  bytes[4096] = static_cast<char>(bytes[4096] ^ 0x01);
  WriteAll(dir_ / "damaged_setup", bytes);
  for (const char* command : {"info", "verify"}) {
    const ToolRun run = Tool(std::string(command) + " " + P("damaged_setup"));
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_NE(run.out.find("the installer " + P("damaged_setup") + " is damaged: its program's bytes do not match"),
              std::string::npos)
        << run.out;
  }
}

TEST_F(PackageTools, SignedPackagesVerifyAndAnyChangeToListsOrBlocksIsCaught) {
  // The package is signed once by build, then signed again by each digest in the loop; verify
  // after each run must name the digest just used.
  ASSERT_EQ(Build("signed.bwp", "--sign " + P("key.pem")).status, 0);
  for (const char* digest : {"sha256", "md5"}) {
    SCOPED_TRACE(digest);
    const ToolRun sign = Tool("sign " + P("signed.bwp") + " --key " + P("key.pem") + " --digest " + digest);
    ASSERT_EQ(sign.status, 0) << sign.out;
    const ToolRun verify = Tool("verify " + P("signed.bwp") + " --key-folder " + P("keys"));
    // The expected text names md5 as MD5 and anything else as SHA-256.
    EXPECT_EQ(verify.status, 0) << verify.out;
    // The two verdicts and nothing else.
    EXPECT_EQ(verify.out, P("signed.bwp") +
                              kIntactPlain +
                              "Signature of " + P("signed.bwp") + " is valid (" +
                              (std::string(digest) == "md5" ? "MD5" : "SHA-256") +
                              "), and it binds the options and header.\n");
  }

  // The first byte after the header belongs to the lists.
  const ToolRun json = Tool("info --json --brief " + P("signed.bwp"));
  const size_t at = json.out.find("\"signed_range_start\": ");
  ASSERT_NE(at, std::string::npos) << json.out;
  // 22 is the length of the searched key with its quotes, colon and space; stoul reads the digits
  // and stops at the following comma.
  const size_t signed_start = std::stoul(json.out.substr(at + 22));
  EXPECT_NE(json.out.find("\"signing_ready_layout\": true"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"front_binding\": \"present\""), std::string::npos) << json.out;
  std::vector<char> bytes = ReadAll(dir_ / "signed.bwp");
  // The signed range must start inside the file for the byte flip below to be possible.
  ASSERT_GT(bytes.size(), signed_start);
  // A damaged list is named as damage before the signature is checked; a
  // change the package's own checks cannot see is caught by the signature.
  struct Change {
    size_t offset;
    const char* says;
  };
  // Flipping 0x20 at the signed range's first byte hits the lists and must be reported as damage;
  // flipping the file's last byte is only caught by the signature and must give code 700.
  for (const Change& c : {Change{signed_start, "is damaged in its lists"}, Change{bytes.size() - 1, "(code 700)"}}) {
    // Each change is made on a fresh copy; after the loop changed.bwp holds the last-byte change.
    std::vector<char> changed = bytes;
    changed[c.offset] = static_cast<char>(changed[c.offset] ^ 0x20);
    WriteAll(dir_ / "changed.bwp", changed);
    const ToolRun verify = Tool("verify " + P("changed.bwp") + " --key-folder " + P("keys"));
    EXPECT_EQ(verify.status, 1) << c.offset;
    EXPECT_NE(verify.out.find(c.says), std::string::npos) << verify.out;
  }

  // The decoder refuses the changed package before it touches the folder, and
  // applies the signed one.
  fs::copy(dir_ / "old", dir_ / "target", fs::copy_options::recursive);
  const ToolRun refused = Tool("apply " + P("changed.bwp") + " " + P("target") + " --key-folder " + P("keys"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("(code 700)"), std::string::npos) << refused.out;
  // gone.txt still present and no sub folder show that nothing of the refused package reached
  // target.
  EXPECT_TRUE(fs::exists(dir_ / "target/gone.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "target/sub"));
  const ToolRun applied = Tool("apply " + P("signed.bwp") + " " + P("target") + " --key-folder " + P("keys"));
  EXPECT_EQ(applied.status, 0) << applied.out;
  EXPECT_EQ(ReadAll(dir_ / "target/changed.txt"), ReadAll(dir_ / "new/changed.txt"));

  // old/ holds no public key, so verify must fail and name the key file it looked for.
  const ToolRun no_key = Tool("verify " + P("signed.bwp") + " --key-folder " + P("old"));
  EXPECT_EQ(no_key.status, 1);
  EXPECT_NE(no_key.out.find("Brambleworth_public_key.bin"), std::string::npos) << no_key.out;
}

TEST_F(PackageTools, AKeyFolderTakesOnlySignedPackagesWhoseOptionsAreAsSigned) {
  ASSERT_EQ(Build("signed.bwp", "--sign " + P("key.pem")).status, 0);
  ASSERT_EQ(Build("plain.bwp").status, 0);
  // Rollback and legacy deletion forced on the signed package, its block
  // re-coded with the package's own writer so that it stays valid.
  std::vector<char> bytes = ReadAll(dir_ / "signed.bwp");
  // The options record of the package starting at offset 0 is rewritten in place in memory, with
  // rollback and legacy deletion both set.
  ASSERT_TRUE(bw::package::testing_support::RecodeOptions(
      std::span(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()), 0, [](OptionsRecord& o) {
        o.rollback = 1;
        o.delete_legacy_files = 1;
      }));
  WriteAll(dir_ / "recoded.bwp", bytes);
  // Signed as before the front binding existed.
  fs::copy_file(dir_ / "signed.bwp", dir_ / "unbound.bwp");
  // The copy is re-signed by the testing entry point that leaves out the front binding; a code of
  // 0 means it succeeded.
  ASSERT_EQ(bw::signing::SignPackageFileWithoutFrontBindingForTesting(
                bw::platform::FromNativePath((dir_ / "unbound.bwp").string()), 0,
                bw::platform::FromNativePath((dir_ / "key.pem").string()), 17)
                .code,
            0u);

  // verify_says null means verify must pass; apply_says null means apply must succeed and change
  // target to NEW.
  struct Case {
    const char* package;
    const char* verify_says;
    const char* apply_options;
    const char* apply_says;  // nullptr: applied
  };
  const Case cases[] = {
      {"recoded.bwp", "options or header changed after signing", "", "(code 700)"},
      {"unbound.bwp", "signed by an older signer without a front binding", "", "(code 700)"},
      {"plain.bwp", "is not signed", "", "(code 4377)"},
      {"plain.bwp", "is not signed", "--allow-unsigned", nullptr},
      {"signed.bwp", nullptr, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.package) + " " + c.apply_options);
    const ToolRun verify = Tool("verify " + P(c.package) + " --key-folder " + P("keys"));
    if (c.verify_says != nullptr) {
      EXPECT_EQ(verify.status, 1);
      // Every verify failure in these cases must carry code 700 along with its own phrase, the
      // unsigned package included.
      EXPECT_NE(verify.out.find("(code 700)"), std::string::npos) << verify.out;
      EXPECT_NE(verify.out.find(c.verify_says), std::string::npos) << verify.out;
    } else {
      EXPECT_EQ(verify.status, 0) << verify.out;
    }

    // target is rebuilt from OLD for each case, since a successful apply changes it.
    fs::remove_all(dir_ / "target");
    fs::copy(dir_ / "old", dir_ / "target", fs::copy_options::recursive);
    const ToolRun apply = Tool("apply " + P(c.package) + " " + P("target") + " --key-folder " + P("keys") + " " +
                               c.apply_options);
    if (c.apply_says != nullptr) {
      EXPECT_EQ(apply.status, 1);
      EXPECT_NE(apply.out.find(c.apply_says), std::string::npos) << apply.out;
      // A refused apply must leave target exactly as OLD: gone.txt kept, no sub folder,
      // changed.txt unchanged.
      EXPECT_TRUE(fs::exists(dir_ / "target/gone.txt"));
      EXPECT_FALSE(fs::exists(dir_ / "target/sub"));
      EXPECT_EQ(ReadAll(dir_ / "target/changed.txt"), ReadAll(dir_ / "old/changed.txt"));
    } else {
      EXPECT_EQ(apply.status, 0) << apply.out;
      EXPECT_EQ(ReadAll(dir_ / "target/changed.txt"), ReadAll(dir_ / "new/changed.txt"));
    }
  }
}

// A package built without --sign must be refused by sign, left byte for byte as it was, and
// reported as unsigned by verify.
TEST_F(PackageTools, SignRefusesAPackageWhoseListsWouldStayUnsigned) {
  ASSERT_EQ(Build("plain.bwp").status, 0);
  const std::vector<char> before = ReadAll(dir_ / "plain.bwp");
  const ToolRun sign = Tool("sign " + P("plain.bwp") + " --key " + P("key.pem"));
  EXPECT_EQ(sign.status, 1);
  EXPECT_NE(sign.out.find("not laid out for signing"), std::string::npos) << sign.out;
  EXPECT_NE(sign.out.find("plain.bwp"), std::string::npos);
  EXPECT_EQ(ReadAll(dir_ / "plain.bwp"), before);

  const ToolRun unsigned_verify = Tool("verify " + P("plain.bwp") + " --key-folder " + P("keys"));
  EXPECT_EQ(unsigned_verify.status, 1);
  EXPECT_NE(unsigned_verify.out.find("is not signed"), std::string::npos) << unsigned_verify.out;

  const ToolRun help = Tool("sign --help");
  // The help must name each part of the package the signature covers.
  for (const char* covered : {"preamble", "options block", "metadata", "front binding"}) {
    EXPECT_NE(help.out.find(covered), std::string::npos) << covered;
  }
}

// libcrypto is loaded only when a digest or a signature needs it: without it
// an unsigned package still applies, and every command that needs it names
// the missing library instead of blaming the package or printing nothing.
TEST_F(PackageTools, WithoutLibcryptoUnsignedPackagesApplyAndCryptoCommandsNameTheLibrary) {
  // RTLD_NOLOAD first returns a copy already loaded in this process; only when there is none is
  // the library loaded.
  void* library = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) library = dlopen("libcrypto.so.3", RTLD_NOW);
  Dl_info where{};
  // dladdr on EVP_sha256 gives the path of the file that actually provides the library, which is
  // the file to be hidden.
  if (library == nullptr || dladdr(dlsym(library, "EVP_sha256"), &where) == 0 || where.dli_fname == nullptr)
    GTEST_SKIP() << "libcrypto.so.3 is not installed here";
  // The library is hidden behind an empty file in a mount namespace of the tool's own.
  WriteText(dir_ / "empty", "");
  // The bind mount exists only in the new mount namespace made by unshare, so this test process
  // and the rest of the system still see the real library; the closing double quote is added by
  // each caller.
  const std::string mount = "unshare -m sh -c \"mount --bind " + P("empty") + " '" + where.dli_fname + "' && exec ";
  // The mount is tried once with true as the program; if that fails the test is skipped rather
  // than failed.
  if (std::system((mount + "true\" >/dev/null 2>&1").c_str()) != 0)
    GTEST_SKIP() << "cannot bind-mount in a mount namespace here (needs root and mount)";
  const std::string hide = mount + std::string(BW_CLI_PATH);
  // arguments go inside the sh -c double quotes, where the single quotes from P still reach the
  // inner shell intact.
  auto hidden = [&](const std::string& arguments) { return Tool("", hide + " " + arguments + "\""); };

  ASSERT_EQ(Build("plain.bwp").status, 0);
  ASSERT_EQ(Build("signed.bwp", "--sign " + P("key.pem")).status, 0);
  fs::copy(dir_ / "old", dir_ / "target", fs::copy_options::recursive);
  // The signed package must be refused with a message naming the library, and target must keep
  // OLD's changed.txt.
  const ToolRun refused = hidden("apply " + P("signed.bwp") + " " + P("target") + " --key-folder " + P("keys"));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.out.find("cannot be checked: libcrypto.so.3"), std::string::npos) << refused.out;
  EXPECT_EQ(ReadAll(dir_ / "target/changed.txt"), ReadAll(dir_ / "old/changed.txt"));
  // target is still OLD after the refusal, so this apply of the unsigned package runs on the same
  // tree and must reach NEW.
  const ToolRun plain = hidden("apply " + P("plain.bwp") + " " + P("target"));
  EXPECT_EQ(plain.status, 0) << plain.out;
  EXPECT_EQ(ReadAll(dir_ / "target/changed.txt"), ReadAll(dir_ / "new/changed.txt"));

  // Each of these four commands needs the library and must exit 1 with the sentence naming it.
  for (const std::string& command :
       {"verify " + P("signed.bwp") + " --key-folder " + P("keys"), "hash " + P("plain.bwp"),
        "keygen " + P("other.pem") + " " + P("other.bin"), "sign " + P("signed.bwp") + " --key " + P("key.pem")}) {
    const ToolRun run = hidden(command);
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_NE(run.out.find("libcrypto.so.3 (OpenSSL 3) could not be loaded"), std::string::npos)
        << command << "\n" << run.out;
  }
  // The keygen above must fail before writing its private key file.
  EXPECT_FALSE(fs::exists(dir_ / "other.pem"));
}

}  // namespace
