/*
 * Builds a real installer from a random 120000-byte stub and a 5000-byte package, and checks that
 * the reader finds the package after the stub and settings block. It then damages one place at a
 * time and expects each damage to be reported with its own status.
 */
#include "builder/workflow/installer/installer_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "builder/workflow/installer/installer_settings.h"
#include "builder/workflow/installer/installer_writer.h"
#include "decoder/test_support/decoder_test_support.h"

namespace bw::builder {
namespace {

using decoder::testing::RandomBytes;
using decoder::testing::ReadFile;
using decoder::testing::ScratchDir;
using decoder::testing::U16;
using decoder::testing::WriteFile;
namespace fs = std::filesystem;

// Opens the file for reading and hands it to the reader; a failed open is recorded as a test
// failure.
InstallerPackage Find(const fs::path& path) {
  auto file = platform::OpenFile(U16(path), platform::OpenMode::kRead);
  EXPECT_TRUE(file.ok());
  return FindInstallerPackage(**file);
}

// An installer written by the writer, then changed in one place at a time.
TEST(InstallerReaderTest, FindsThePackageOnlyBehindASoundStubAndRecord) {
  ScratchDir scratch;
  const fs::path installer = scratch / "setup.bin";
  const fs::path archive = scratch / "update.bwp";
  const std::string stub = RandomBytes(120000, 3);
  WriteFile(archive, RandomBytes(5000, 4));
  InstallerSettingsRecord record = DefaultInstallerSettings();
  ASSERT_TRUE(SetInstallerPaths(record, U16(installer), U16(archive)));
  ASSERT_EQ(WriteInstaller(record, {reinterpret_cast<const uint8_t*>(stub.data()), stub.size()}), BW_INSTALLER_OK);
  const std::string good = ReadFile(installer);

  const InstallerPackage found = Find(installer);
  EXPECT_EQ(found.status, InstallerStatus::kFound);
  EXPECT_EQ(found.stub_size, 120000u);
  EXPECT_EQ(found.package_start, 120000u + 4580u);

  struct Case {
    const char* name;
    size_t at;  // byte changed; npos: the package cut off
    InstallerStatus status;
  };
  const Case cases[] = {
      {"stub byte", 100, InstallerStatus::kDamagedStub},
      {"record byte", 120000 + 20 + 600, InstallerStatus::kDamagedRecord},
      {"header byte", 120000 + 9, InstallerStatus::kNotInstaller},
      {"no package", std::string::npos, InstallerStatus::kNoPackage},
  };
  // Each case starts from the sound bytes and either flips one bit or truncates the file right
  // after the block, which leaves nothing after it and so gives kNoPackage.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    if (c.at == std::string::npos)
      bytes.resize(120000 + 4580);
    else
      bytes[c.at] = static_cast<char>(bytes[c.at] ^ 0x04);
    WriteFile(scratch / "changed.bin", bytes);
    // A flipped header byte hides the only header, so the reader reports kNotInstaller rather than
    // damage.
    EXPECT_EQ(Find(scratch / "changed.bin").status, c.status);
  }
  // A package file of its own is no installer, however large.
  WriteFile(scratch / "plain.bwp", RandomBytes(600000, 5));
  // Random bytes hold no header that the reader accepts, so the result stays kNotInstaller.
  EXPECT_EQ(Find(scratch / "plain.bwp").status, InstallerStatus::kNotInstaller);
}

}  // namespace
}  // namespace bw::builder
