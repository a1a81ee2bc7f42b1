#include "archiver/command_line.h"

#include <gtest/gtest.h>

namespace bw::archiver {
namespace {

// An absolute archive path of this system: it ends the options, and what
// follows is the folder even when it looks like an option. On Windows a
// leading '/' starts an option, as Windows programs take them.
#if defined(_WIN32)
const std::string kAbsolute = "C:\\abs\\a.hrwb";
#else
const std::string kAbsolute = "/abs/a.hrwb";
#endif

TEST(CommandLineParse, OptionsArchiveAndFolder) {
  const struct {
    std::vector<std::string> args;
    ParseStatus status;
    char command;
    int method;
    int table_mb;
    bool verbose;
    std::string archive;
    std::string folder;
    bool force = false;
  } cases[] = {
      {{"e", "-v1", "-m2", "a.hrwb", "src"}, ParseStatus::kOk, 'e', 2, 4, false, "a.hrwb", "src"},
      {{"e", "-m2", "-v1", "a.hrwb", "src"}, ParseStatus::kOk, 'e', 2, 4, true, "a.hrwb", "src"},
      {{"e", "-v1", "-v", "a.hrwb"}, ParseStatus::kOk, 'e', 1, 4, false, "a.hrwb", ""},
      {{"d", "-t5", "a.hrwb"}, ParseStatus::kOk, 'd', 1, 4, false, "a.hrwb", ""},
      {{"d", "-t8", "a.hrwb"}, ParseStatus::kOk, 'd', 1, 8, false, "a.hrwb", ""},
      {{"e", "-m3", "-f", "-fx", "-M7", "a.hrwb"}, ParseStatus::kOk, 'e', 3, 4, false, "a.hrwb", ""},
      {{"Extract", "a.hrwb", "out\""}, ParseStatus::kOk, 'e', 1, 4, false, "a.hrwb", "out"},
      // The first letter names the command; any other letter is refused.
      {{"x", "a.hrwb"}, ParseStatus::kUnknownCommand, 'x', 1, 4, false, "", ""},
      {{"", "a.hrwb"}, ParseStatus::kUnknownCommand, 0, 1, 4, false, "", ""},
      {{"l", kAbsolute, "-m2", "extra"}, ParseStatus::kOk, 'l', 1, 4, false, kAbsolute, "-m2"},
      {{"e", "-m9", "a.hrwb"}, ParseStatus::kOk, 'e', 9, 4, false, "a.hrwb", ""},
#if defined(_WIN32)
      {{"e", "/m2", "/v1", "a.hrwb"}, ParseStatus::kOk, 'e', 2, 4, true, "a.hrwb", ""},
#endif
      {{"e", "-m!", "a.hrwb"}, ParseStatus::kBadMethod, 'e', -15, 4, false, "a.hrwb", ""},
      {{"e", "-m ", "a.hrwb"}, ParseStatus::kBadMethod, 'e', -16, 4, false, "a.hrwb", ""},
      {{"e", "-m2"}, ParseStatus::kUsage, 'e', 2, 4, false, "", ""},
      // --force may stand anywhere and is no letter option: -m2 -v1 keeps the trace on.
      {{"e", "-m2", "-v1", "--force", "a.hrwb", "src"}, ParseStatus::kOk, 'e', 2, 4, true, "a.hrwb", "src", true},
      {{"d", "a.hrwb", "out", "--force"}, ParseStatus::kOk, 'd', 1, 4, false, "a.hrwb", "out", true},
      {{"--force"}, ParseStatus::kUsage, 0, 1, 4, false, "", ""},
      {{"--help"}, ParseStatus::kHelp, 0, 1, 4, false, "", ""},
      {{"e", "a.hrwb", "--help"}, ParseStatus::kHelp, 0, 1, 4, false, "", ""},
      {{"--version"}, ParseStatus::kVersion, 0, 1, 4, false, "", ""},
      {{"x", "--version"}, ParseStatus::kVersion, 0, 1, 4, false, "", ""},
      {{}, ParseStatus::kUsage, 0, 1, 4, false, "", ""},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    CommandLine cl;
    ASSERT_EQ(ParseCommandLine(c.args, &cl), c.status) << joined;
    if (c.status == ParseStatus::kUsage || c.status == ParseStatus::kHelp || c.status == ParseStatus::kVersion)
      continue;
    EXPECT_EQ(cl.command, c.command) << joined;
    EXPECT_EQ(cl.method, c.method) << joined;
    EXPECT_EQ(cl.table_mb, c.table_mb) << joined;
    EXPECT_EQ(cl.verbose, c.verbose) << joined;
    EXPECT_EQ(cl.archive, c.archive) << joined;
    EXPECT_EQ(cl.folder, c.folder) << joined;
    EXPECT_EQ(cl.force, c.force) << joined;
  }
}

}  // namespace
}  // namespace bw::archiver
