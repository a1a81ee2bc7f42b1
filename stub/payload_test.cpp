#include "stub/payload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/platform/file.h"
#include "core/platform/memory_file.h"
#include "core/platform/native_path.h"
#include "stub/installer_layout.h"

namespace bw::installer {
namespace {

std::vector<uint8_t> Random(size_t size, uint32_t seed) {
  std::mt19937 generator(seed);
  std::vector<uint8_t> bytes(size);
  for (auto& b : bytes) b = static_cast<uint8_t>(generator());
  return bytes;
}

// Stub, block and package as the builder writes them.
std::vector<uint8_t> Installer(const std::vector<uint8_t>& stub, size_t package_size) {
  InstallerSettingsRecord record{};
  std::memcpy(record.signature_sbsd, "SBSD", 4);
  std::memcpy(record.signature_sdop, "SDOP", 4);
  SealRecord(record, StubChecksum(stub), static_cast<uint32_t>(stub.size()));
  const Block block = BuildBlock(record, 37);
  std::vector<uint8_t> file = stub;
  file.insert(file.end(), block.begin(), block.end());
  const std::vector<uint8_t> package = Random(package_size, 99);
  file.insert(file.end(), package.begin(), package.end());
  return file;
}

TEST(PayloadTest, FoundByScanningWhenTheProgramIsNoElfImage) {
  const std::vector<uint8_t> stub = Random(70001, 1);
  platform::MemoryFile file(Installer(stub, 500));
  EXPECT_FALSE(ElfImageSize(file).has_value());
  const LocatedPayload located = LocatePayload(file);
  ASSERT_EQ(located.status, PayloadStatus::kOk);
  EXPECT_EQ(located.payload.stub_size, 70001u);
  EXPECT_EQ(located.payload.package_start, 70001u + 4580u);
  EXPECT_EQ(located.payload.package_size, 500u);
}

TEST(PayloadTest, DamageAnywhereBeforeThePackageIsNamed) {
  const std::vector<uint8_t> stub = Random(60000, 2);
  const std::vector<uint8_t> good = Installer(stub, 100);
  const struct {
    const char* what;
    size_t flip;  // offset of the flipped byte; SIZE_MAX: none
    size_t cut;   // bytes cut off the end
    PayloadStatus expected;
  } cases[] = {
      {"stub byte", 12345, 0, PayloadStatus::kDamagedStub},
      {"record byte", 60000 + 20 + 2000, 0, PayloadStatus::kDamagedRecord},
      {"path length", 60000 + 20, 0, PayloadStatus::kDamagedRecord},
      {"last record byte", 60000 + 4579, 0, PayloadStatus::kDamagedRecord},
      {"header", 60000 + 9, 0, PayloadStatus::kNotFound},
      {"no package", SIZE_MAX, 100, PayloadStatus::kNoPackage},
      {"cut into the record", SIZE_MAX, 200, PayloadStatus::kNotFound},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    if (c.flip != SIZE_MAX) bytes[c.flip] ^= 0x01;
    bytes.resize(bytes.size() - c.cut);
    platform::MemoryFile file(bytes);
    EXPECT_EQ(LocatePayload(file).status, c.expected) << c.what;
  }
}

#if defined(BW_STUB_PATH)
TEST(PayloadTest, TheStubsElfHeadersGiveItsLength) {
  auto file = platform::OpenFile(platform::FromNativePath(BW_STUB_PATH), platform::OpenMode::kRead);
  ASSERT_TRUE(file.ok());
  uint64_t size = 0;
  ASSERT_TRUE((*file)->Size(&size));
  EXPECT_EQ(ElfImageSize(**file), size);
}
#endif

}  // namespace
}  // namespace bw::installer
