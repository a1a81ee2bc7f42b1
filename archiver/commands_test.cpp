// The program as a user runs it: whole command lines against real folders.
#include "archiver/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "archiver/test_support.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::archiver {
namespace {

namespace fs = std::filesystem;

// Each test works in its own temporary folder, named with a random number and the test's name, and
// TearDown removes the whole folder.
class ArchiverRun : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("harrowbox_test_" + std::to_string(std::random_device{}()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears any folder left with the same name by an earlier run before creating it again.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  // The platform's removal: it takes paths past the classic Windows limit,
  // which one case plants.
  void TearDown() override { bw::platform::RemoveTree(Utf8ToUtf16(root_.string())); }

  std::string Path(const std::string& rel) const { return (root_ / rel).string(); }

  // Through the platform layer, which takes paths past the classic Windows
  // limit (one case plants one); the run-time's streams do not.
  void WriteFile(const std::string& rel, const std::string& content) const {
    const std::u16string path = WithBackslashes(Utf8ToUtf16((root_ / rel).string()));
    ASSERT_TRUE(bw::platform::CreateDirectories(ParentPath(path)).ok());
    auto file = bw::platform::OpenFile(path, bw::platform::OpenMode::kCreate);
    ASSERT_TRUE(file.ok()) << file.status().message();
    ASSERT_TRUE((*file)->WriteAll(content.data(), content.size()));
  }

  // Returns an empty string when the file cannot be opened, so a missing file compares equal to
  // empty content.
  std::string ReadFile(const std::string& rel) const {
    std::string content;
    if (std::FILE* f = std::fopen((root_ / rel).string().c_str(), "rb")) {
      char buf[65536];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
      std::fclose(f);
    }
    return content;
  }

  std::vector<uint8_t> ReadBytes(const std::string& rel) const {
    const std::string s = ReadFile(rel);
    return {s.begin(), s.end()};
  }

  // Runs one command line; returns the exit status and keeps what it printed
  // on each stream.
  int Run(const std::vector<std::string>& args, bool terminal = false) {
    // The two streams are captured separately, so a test can check whether a message went to
    // standard output or to standard error.
    testing::CapturedOutput out;
    testing::CapturedOutput err;
    const int status = RunArchiver(args, {out.file(), err.file(), terminal});
    output_ = out.Text();
    errors_ = err.Text();
    return status;
  }

  // A plain substring search: an empty text is always found, so a step that expects "" on a stream
  // checks nothing there.
  bool Printed(const std::string& text) const { return output_.find(text) != std::string::npos; }
  bool Complained(const std::string& text) const { return errors_.find(text) != std::string::npos; }

  fs::path root_;
  std::string output_;
  std::string errors_;
};

TEST_F(ArchiverRun, CompressThenExtractReproducesEveryByte) {
  // Seeded with 1, so the noise is the same on every run; random bytes barely compress, unlike the
  // repeated text.
  std::mt19937 rng(1);
  std::string noise(70000, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "entry " + std::to_string(i % 37) + "\n";
  const std::vector<std::pair<std::string, std::string>> files = {
      {"readme.TXT", text},         {"bin/app.dll", noise},           {"bin/app2.dll", noise + "tail"},
      {"bin/deep/er/notes.txt", "x"}, {"data/table.csv", text + text}, {"Makefile", "all:\n\ttrue\n"},
  };
  for (const auto& [rel, content] : files) WriteFile("src/" + rel, content);
  // The empty file and the empty folders are left out of the archive, so the scan counts 6 and
  // neither appears after extraction.
  WriteFile("src/empty.txt", "");
  fs::create_directories(root_ / "src/nothing/here");

  // Absolute paths are passed, so nothing depends on the working folder.
  ASSERT_EQ(Run({"e", Path("a.hrwb"), Path("src")}), 0);
  EXPECT_TRUE(Printed("Scanning complete, 6 files and folders found")) << output_;
  EXPECT_TRUE(Printed("\n\n Done.\n\n")) << output_;

  ASSERT_EQ(Run({"d", Path("a.hrwb"), Path("out")}), 0);
  EXPECT_TRUE(Printed("\n\n Done.\n\n")) << output_;
  for (const auto& [rel, content] : files) EXPECT_EQ(ReadFile("out/" + rel), content) << rel;
  EXPECT_FALSE(fs::exists(root_ / "out/empty.txt"));
  EXPECT_FALSE(fs::exists(root_ / "out/nothing"));

  ASSERT_EQ(Run({"t", Path("a.hrwb")}), 0);
  EXPECT_TRUE(Printed("\n All OK!\n")) << output_;
  // Off a terminal no line redraws itself; with terminal set, the test progress line starts with a
  // carriage return.
  EXPECT_EQ(output_.find('\r'), std::string::npos) << "no line redraws itself off a terminal";
  ASSERT_EQ(Run({"t", Path("a.hrwb")}, true), 0);
  EXPECT_TRUE(Printed("\r Testing Block 0")) << output_;

  ASSERT_EQ(Run({"l", Path("a.hrwb")}), 0);
  // The listing shows folders with backslashes, the separator stored in the archive's paths.
  EXPECT_TRUE(Printed(" notes.txt                         bin\\deep\\er")) << output_;
  // Name and folder columns of 33 and 43, then the size right-aligned in 14 after two spaces.
  EXPECT_TRUE(Printed(" Makefile" + std::string(25, ' ') + " " + std::string(43, ' ') + " " + "  " +
                      std::string(12, ' ') + "11\n"))
      << output_;
  // readme.TXT and table.csv hold text three times between them, and app.dll and app2.dll hold the
  // noise twice; then come "tail" (4 bytes), "x" (1) and the Makefile's 11 bytes.
  const size_t original = text.size() * 3 + noise.size() * 2 + 4 + 1 + 11;
  EXPECT_TRUE(Printed(" 6 Files, Original " + std::to_string(original) + " bytes, Compressed " +
                      std::to_string(fs::file_size(root_ / "a.hrwb")) + " bytes, Ratio "))
      << output_;
}

TEST_F(ArchiverRun, MethodAndTableOptionsOnlyChangeTypeBytesAndTheStartLine) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "value=" + std::to_string(i * 7 % 1000) + ";";
  WriteFile("src/a.txt", text);
  WriteFile("src/b.txt", text.substr(500));

  ASSERT_EQ(Run({"e", Path("m1.hrwb"), Path("src")}), 0);
  // -t5 is shown as a 4 MB table, so the start line names only 4 or 8.
  ASSERT_EQ(Run({"e", "-m3", "-t5", Path("m3.hrwb"), Path("src")}), 0);
  EXPECT_TRUE(Printed("\n\n Using Compression Method 3 [ 4MB Table]!\n")) << output_;
  ASSERT_EQ(Run({"e", "-t8", Path("t8.hrwb"), Path("src")}), 0);
  EXPECT_TRUE(Printed("\n\n Using Compression Method 1 [ 8MB Table]!\n")) << output_;

  const auto m1 = ReadBytes("m1.hrwb");
  const auto m3 = ReadBytes("m3.hrwb");
  // The table size leaves the archive byte for byte the same as the default.
  EXPECT_EQ(ReadBytes("t8.hrwb"), m1);
  ASSERT_EQ(m3.size(), m1.size());
  size_t coded_streams = 0;
  // Each byte that differs must be a method type byte, 1 in m1 and 3 in m3, and at least one must
  // differ.
  for (size_t i = 0; i < m1.size(); ++i) {
    if (m1[i] == m3[i]) continue;
    EXPECT_EQ(m1[i], 1) << i;
    EXPECT_EQ(m3[i], 3) << i;
    ++coded_streams;
  }
  EXPECT_GT(coded_streams, 0u);
  ASSERT_EQ(Run({"d", Path("m3.hrwb"), Path("out")}), 0);
  EXPECT_EQ(ReadFile("out/a.txt"), text);
}

TEST_F(ArchiverRun, PathsLeavingTheExtractionFolderAreRefused) {
  fs::create_directories(root_ / "outside");
  fs::create_directories(root_ / "out");
  // Where a user may not make folder links (Windows without the privilege,
  // Wine), link\evil4.txt lands in an ordinary folder inside and the other
  // escapes are still refused.
  std::error_code no_link;
  // The error_code keeps a failed link from throwing; without the link, link\evil4.txt simply
  // lands in an ordinary folder inside out.
  fs::create_directory_symlink(root_ / "outside", root_ / "out" / "link", no_link);
  // The archive is built directly, with backslash paths: some climb out with "..", one is absolute
  // and one passes through the link.
  const auto archive = testing::MakeArchive({
      {"..\\evil.txt", "evil"},
      {"ok.txt", "fine"},
      {"sub\\..\\..\\evil2.txt", "evil"},
      {"/tmp/evil3.txt", "evil"},
      {"link\\evil4.txt", "evil"},
      {"sub\\good.txt", "good"},
  });
  std::ofstream(root_ / "bad.hrwb", std::ios::binary)
      .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));

  // The refused entries make the run end with status 1, while the entries that stay inside are
  // still written.
  ASSERT_EQ(Run({"d", Path("bad.hrwb"), Path("out"), "--force"}), 1);
  EXPECT_TRUE(Printed("\n\n Done with errors!\n\n")) << output_;
  EXPECT_TRUE(Complained("Refused")) << errors_;
  EXPECT_EQ(ReadFile("out/ok.txt"), "fine");
  EXPECT_EQ(ReadFile("out/sub/good.txt"), "good");
  EXPECT_FALSE(fs::exists(root_ / "evil.txt"));
  EXPECT_FALSE(fs::exists(root_ / "evil2.txt"));
  EXPECT_FALSE(fs::exists(root_ / "outside/evil4.txt"));
  EXPECT_TRUE(fs::is_empty(root_ / "outside"));
}

TEST_F(ArchiverRun, DamagedArchivesEndWithTheirMessages) {
  std::string text;
  for (uint32_t i = 0; i < 200000; ++i) text += static_cast<char>('a' + (i * i) % 23);
  WriteFile("src/one.txt", text);
  WriteFile("src/two.txt", text.substr(1000));
  ASSERT_EQ(Run({"e", Path("good.hrwb"), Path("src")}), 0);
  const auto good = ReadBytes("good.hrwb");
  auto save = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(root_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return Path(name);
  };

  // Each case damages the good archive in one way: a changed header byte, only its first 20 bytes,
  // the low bit of its last byte flipped, or its last 10 bytes cut off. Each case expects status 1
  // and its own message.
  const struct {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string message;
  } cases[] = {
      {"header", [&] { auto b = good; b[6] = 10; return b; }(), "\n  Error Retrieving Archive Header!"},
      {"list", std::vector<uint8_t>(good.begin(), good.begin() + 20),
       "\n Error on reading file name buffer...\n  Error Retrieving Solid Archive List of Files!"},
      {"checksum", [&] { auto b = good; b[b.size() - 1] ^= 1; return b; }(), "\n BAD Block CRC Detected!"},
      {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 10), "Archive ends before all files"},
  };
  // Each case extracts into its own folder, so the checks after the loop can see what each one
  // left.
  for (const auto& c : cases) {
    const std::string archive = save(c.name + ".hrwb", c.bytes);
    ASSERT_EQ(Run({"d", archive, Path("out_" + c.name)}), 1) << c.name;
    EXPECT_TRUE(Complained(c.message)) << c.name << errors_;
    EXPECT_TRUE(Printed("\n\n Done with errors!\n\n")) << c.name << output_;
  }
  // A mismatch is reported but the data is still written.
  EXPECT_EQ(ReadFile("out_checksum/one.txt"), text);
  // The file cut short is not left behind half written.
  EXPECT_FALSE(fs::exists(root_ / "out_truncated/one.txt"));

}

// Command lines one after another against the exit status and the files
// that exist afterwards: a failed run says so in its status, leaves no
// archive behind and overwrites nothing unasked.
// A folder that cannot be listed would leave an archive that looks complete
// but misses part of the tree, so the run stops and names it. A POSIX name
// with no UTF-16 form is the folder every user can plant.
TEST_F(ArchiverRun, AFolderTheScanCannotListStopsTheRun) {
#if defined(_WIN32)
  GTEST_SKIP() << "every Windows name has a UTF-16 form";
#else
  WriteFile("src/good.txt", "kept\n");
  fs::create_directories(root_ / "src/sub");
  // The byte 0xff makes this name invalid UTF-8, so listing src/sub fails during the scan.
  std::ofstream(root_ / "src/sub" / "bad\xffname") << "unnamed\n";
  ASSERT_TRUE(fs::exists(root_ / "src/sub" / "bad\xffname"));
  EXPECT_EQ(Run({"e", Path("a.hrwb"), Path("src")}), 1) << output_;
  EXPECT_TRUE(Complained(" Cannot read the folder " + Path("src/sub") + ": ")) << errors_;
  EXPECT_TRUE(Complained("is not valid UTF-8")) << errors_;
  // Neither the archive nor its partial file exists, because the scan fails before either is
  // created.
  EXPECT_FALSE(fs::exists(root_ / "a.hrwb"));
  EXPECT_FALSE(fs::exists(root_ / "a.hrwb.partial"));
#endif
}

TEST_F(ArchiverRun, ExitStatusAndFilesAfterEachCommand) {
  WriteFile("src/a.txt", "some text to keep\n");
  WriteFile("src/sub/b.bin", std::string(3000, 'b'));
  WriteFile("zeros/a.txt", "");
  // A 200-byte folder name and a 100-byte file name give a path the run refuses as longer than 255
  // bytes; it also goes past the classic Windows limit.
  WriteFile("long/" + std::string(200, 'd') + "/" + std::string(100, 'f'), "x");
  // A zero-byte archive, which fails the header check because its header read comes up short.
  WriteFile("empty.hrwb", "");
  fs::create_directories(root_ / "a_folder");

  // The steps depend on the ones before them: a.hrwb is made, refused a second time without
  // --force, then replaced with --force. z.hrwb is never made, because zeros holds only an empty
  // file, so the later t, d and l runs on it find nothing.
  const struct {
    std::vector<std::string> args;
    int status;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    std::string out;  // standard output holds this
    std::string err;  // standard error holds this
  } steps[] = {
      {{"--help"}, 0, {}, {}, "\n\n Comands: <e,d> archive_name.hrwb source_folder\n", ""},
      {{}, 1, {}, {}, "\n Harrowbox Ver 3.1 Beta\n", "\n\n Comands: <e,d>"},
      {{"e", "-m2"}, 1, {}, {}, "", "Comands:"},
      {{"e", "-m!", Path("a.hrwb"), Path("src")}, 1, {}, {"a.hrwb"}, "", "Method -15 cannot be used"},
      {{"--version"}, 0, {}, {}, "Harrowbox64 3.1 Beta\n", ""},
      {{"q", Path("a.hrwb")}, 1, {}, {}, "", "unknown command 'q'; use e, d, t or l"},
      {{"e", Path("n.hrwb"), Path("no_such_folder")}, 1, {}, {"n.hrwb", "n.hrwb.partial"}, "Done with errors!",
       "the folder '" + Path("no_such_folder") + "' does not exist"},
      {{"e", Path("n.hrwb")}, 1, {}, {"n.hrwb"}, "", "no folder to archive was named"},
      {{"e", Path("a.hrwb"), Path("src")}, 0, {"a.hrwb"}, {"a.hrwb.partial"}, " Archive size - ", ""},
      {{"e", Path("a.hrwb"), Path("src")}, 1, {"a.hrwb"}, {}, "Done with errors!", "already exists; add --force"},
      {{"e", Path("a.hrwb"), Path("src"), "--force"}, 0, {"a.hrwb"}, {"a.hrwb.partial"}, "\n\n Done.\n\n", ""},
      {{"e", Path("a_folder"), Path("src")}, 1, {}, {"a_folder.partial"}, "", "is not a file"},
      {{"e", Path("z.hrwb"), Path("zeros")}, 1, {}, {"z.hrwb", "z.hrwb.partial"},
       " Scanning complete, 0 files and folders found\n", ""},
      {{"e", Path("long.hrwb"), Path("long")}, 1, {}, {"long.hrwb", "long.hrwb.partial"}, "", "longer than 255 bytes"},
      {{"t", Path("z.hrwb")}, 1, {}, {}, "Done with errors!", "the archive '" + Path("z.hrwb") + "' does not exist"},
      {{"d", Path("z.hrwb"), Path("out_z")}, 1, {}, {"out_z"}, "", "the archive '" + Path("z.hrwb") + "' does not exist"},
      {{"l", Path("z.hrwb")}, 1, {}, {}, "", "the archive '" + Path("z.hrwb") + "' does not exist"},
      {{"l", Path("a_folder")}, 1, {}, {}, "", "is a folder, not an archive"},
      {{"t", Path("empty.hrwb")}, 1, {}, {}, "Done with errors!", "Error Retrieving Archive Header!"},
      {{"t", Path("a.hrwb")}, 0, {}, {}, "\n All OK!\n", ""},
      {{"l", Path("a.hrwb")}, 0, {}, {}, " 2 Files, Original 3018 bytes", ""},
      {{"d", Path("a.hrwb"), Path("out")}, 0, {"out/a.txt", "out/sub/b.bin"}, {}, "\n\n Done.\n\n", ""},
      {{"d", Path("a.hrwb"), Path("out")}, 1, {}, {}, "Done with errors!", "is not empty; add --force"},
      {{"d", "--force", Path("a.hrwb"), Path("out")}, 0, {"out/a.txt"}, {}, "\n\n Done.\n\n", ""},
  };
  for (const auto& step : steps) {
    std::string joined;
    for (const std::string& a : step.args) joined += a + " ";
    SCOPED_TRACE(joined);
    EXPECT_EQ(Run(step.args), step.status) << output_ << errors_;
    for (const std::string& p : step.present) EXPECT_TRUE(fs::exists(root_ / p)) << p;
    for (const std::string& p : step.absent) EXPECT_FALSE(fs::exists(root_ / p)) << p;
    EXPECT_TRUE(Printed(step.out)) << output_;
    EXPECT_TRUE(Complained(step.err)) << errors_;
    // Each failing step must also have written something to standard error.
    if (step.status != 0) {
      EXPECT_NE(errors_, "") << "a failure says why on standard error";
    }
  }
  // The archive size line follows the elapsed time, which keeps its form.
  Run({"l", Path("a.hrwb")});
  // List never sets the original total, so the elapsed line ends in " sec." and the archive size
  // follows it directly.
  EXPECT_TRUE(Printed("\n Elapsed - ")) << output_;
  EXPECT_TRUE(Printed(" sec.\n Archive size - " + std::to_string(fs::file_size(root_ / "a.hrwb")) + " bytes\n"))
      << output_;
}

}  // namespace
}  // namespace bw::archiver
