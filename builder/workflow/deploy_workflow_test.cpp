/*
 * Checks the deploy rules against fixed strings, then runs DeployInstaller in a real temporary
 * folder. The fixture writes a 1000-byte archive and carries a stub of the writer's minimum size,
 * so a written installer has a known size. The failure cases cover a file standing where the
 * folder should be, a missing archive and an overlong file name.
 */
#include "builder/workflow/deploy_workflow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "builder/project/variable_names.h"
#include "builder/workflow/installer/installer_settings.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/platform/test_folder.h"
#include "core/text/utf16.h"

namespace bw::builder {
namespace {

TEST(DeployRules, RefusalsNamesAndTheTutorial) {
  // Both folders are set here, so this passes only if the build check comes before the folder
  // check.
  EXPECT_EQ(DeployRefusal(u"", u"\\s\\", u"\\t\\").text, kNoArchiveBuiltText) << "no build yet comes first";
  EXPECT_EQ(DeployRefusal(u"\\a.bwp", u"", u"\\t\\").text, kDeployFoldersNotSetText);
  EXPECT_EQ(DeployRefusal(u"\\a.bwp", u"\\s\\", u"").text, kDeployFoldersNotSetText);
  EXPECT_TRUE(DeployRefusal(u"\\a.bwp", u"\\s\\", u"\\t\\").empty());

  // The dots in the folder are ignored, and only the last dot of the name is cut.
  EXPECT_EQ(DefaultInstallerFileName(u"C:\\out.v2\\update.1.archive"), u"update.1.exe");
  // A forward slash also ends the folder part.
  EXPECT_EQ(DefaultInstallerFileName(u"\\out/plain"), u"plain.exe");
  EXPECT_TRUE(IsTutorialInstaller(u"my_tutorial_brambleworth.exe"));
  EXPECT_FALSE(IsTutorialInstaller(u"tutorial_brambleworth.exe.bak"));
}

TEST(DeployRules, PostBuildDialogSkippedWhenAskedOrForTheSampleFolders) {
  MemoryProfileStore profile;
  const std::u16string_view v7 = u"C:\\Docs\\Sample Data\\Application v7.0 (x64)\\";
  // Mixed case and no final backslash; it must still match.
  const std::u16string_view v8 = u"C:\\Docs\\sample data\\APPLICATION V8.0 (X64)";
  EXPECT_FALSE(SkipsPostBuildDialog(profile, u"C:\\a\\", u"C:\\b\\"));
  EXPECT_TRUE(SkipsPostBuildDialog(profile, v7, u"C:\\b\\"));
  EXPECT_TRUE(SkipsPostBuildDialog(profile, u"C:\\a\\", v8));
  // Each sample folder counts only in its own place.
  EXPECT_FALSE(SkipsPostBuildDialog(profile, v8, v7));
  ASSERT_TRUE(profile.WriteNumber(kPostBuildSection, kPostBuildKey, 1).ok());
  EXPECT_TRUE(SkipsPostBuildDialog(profile, u"C:\\a\\", u"C:\\b\\"));
}

class DeployInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    archive_ = folder_ / u"update.bwp";
    auto file = platform::OpenFile(archive_, platform::OpenMode::kCreate);
    ASSERT_TRUE(file.ok());
    // The 1000 bytes are counted in the expected installer size further down.
    const std::vector<uint8_t> bytes(1000, 0x5A);
    ASSERT_TRUE((*file)->WriteAll(bytes.data(), bytes.size()));
  }

  platform::TestFolder folder_;
  std::u16string archive_;
  std::vector<uint8_t> stub_ = std::vector<uint8_t>(BW_INSTALLER_MIN_STUB_SIZE, 0x90);
  ProjectVariables variables_;
};

TEST_F(DeployInstallerTest, CreatesTheFolderWritesTheInstallerAndRemembersWhere) {
  // Two levels that do not exist yet, so the whole path must be created.
  const std::u16string output = folder_ / u"new\\deep";
  const DeployResult result =
      DeployInstaller(variables_, DefaultInstallerSettings(), archive_, output, u"setup.exe", stub_);
  ASSERT_TRUE(result.ok()) << result.code;
  EXPECT_EQ(result.installer_path, output + u"\\setup.exe");
  uint64_t size = 0;
  auto written = platform::OpenFile(result.installer_path, platform::OpenMode::kRead);
  ASSERT_TRUE(written.ok());
  ASSERT_TRUE((*written)->Size(&size));
  // For example, the stub, one settings block and the 1000 archive bytes, in that order of terms.
  EXPECT_EQ(size, stub_.size() + BW_INSTALLER_BLOCK_SIZE + 1000);
  // The path variable keeps the folder's final backslash.
  EXPECT_EQ(variables_.ReadText(var::kDefaultInstallerPath), output + u"\\");
  EXPECT_EQ(variables_.ReadText(var::kDefaultInstallerName), u"setup.exe");
  EXPECT_TRUE(DeployMessage(result).empty());
}

TEST_F(DeployInstallerTest, FailuresGiveTheDialogsMessages) {
  // A file where the folder should be.
  const DeployResult blocked =
      DeployInstaller(variables_, DefaultInstallerSettings(), archive_, archive_ + u"\\sub", u"setup.exe", stub_);
  EXPECT_EQ(blocked.status, DeployStatus::kFolderNotCreated);
  EXPECT_EQ(blocked.code, kInstallerFolderNotCreated);
  EXPECT_FALSE(blocked.reason.empty());
  EXPECT_EQ(DeployMessage(blocked).text, kInstallerFolderText);
  // The name variable was never written, so it is not "setup.exe".
  EXPECT_NE(variables_.ReadText(var::kDefaultInstallerName), u"setup.exe")
      << "a deployment refused for its folder leaves the variables alone";

  // The archive file does not exist, so the writer fails and must leave no installer behind.
  const DeployResult missing = DeployInstaller(variables_, DefaultInstallerSettings(), folder_ / u"none.bwp",
                                               folder_.root(), u"setup.exe", stub_);
  EXPECT_EQ(missing.status, DeployStatus::kWriteFailed);
  EXPECT_EQ(missing.code, BW_INSTALLER_STUB_SHORT_OR_NO_ARCHIVE);
  EXPECT_EQ(DeployMessage(missing).text, kInstallerFailedText);
  EXPECT_FALSE(platform::Exists(folder_ / u"setup.exe"));

  const DeployResult too_long = DeployInstaller(variables_, DefaultInstallerSettings(), archive_, folder_.root(),
                                                std::u16string(300, u'x'), stub_);
  EXPECT_EQ(too_long.status, DeployStatus::kPathTooLong);
}

}  // namespace
}  // namespace bw::builder
