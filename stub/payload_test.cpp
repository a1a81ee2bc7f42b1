/*
 * Tests LocatePayload and the image-size readers on in-memory files. Installer lays out a stub, a
 * 20-byte header plus record, and a random package, the way the builder does. The other tests
 * either damage that layout or build program headers by hand with Put, so every expected size can
 * be worked out from the bytes.
 */
#include "stub/payload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/platform/file.h"
#include "core/platform/memory_file.h"
#include "core/platform/native_path.h"
#include "core/text/utf16.h"
#include "stub/installer_layout.h"

namespace bw::installer {
namespace {

// Each byte is the low eight bits of one generator output, so a seed always rebuilds the same
// bytes.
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
  // Sealing with this exact stub's checksum and size lets LocatePayload match a scanned block to
  // its own position and notice a changed stub byte.
  SealRecord(record, StubChecksum(stub), static_cast<uint32_t>(stub.size()));
  const Block block = BuildBlock(record, 37);
  std::vector<uint8_t> file = stub;
  file.insert(file.end(), block.begin(), block.end());
  const std::vector<uint8_t> package = Random(package_size, 99);
  file.insert(file.end(), package.begin(), package.end());
  return file;
}

// Random bytes carry no ELF header, so only the scan can find the block; the package starts 4580
// bytes past the stub's 70001.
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
  // Offsets count from the 60000-byte stub: the header spans 60000 to 60019 and the record 60020
  // to 64579. A flipped header byte hides the block, while a flipped record byte fails its checks.
  // Cutting exactly the 100 package bytes leaves a whole block with nothing after it.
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

// Writes the low `width` bytes of `value` little-endian, the byte order of PE fields.
void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// The headers of a 64-bit Windows program whose two sections' raw data end
// at 0x1600, with a certificate table at 0x2000 when `certificates` is set.
std::vector<uint8_t> PeHeaders(bool certificates) {
  // The optional header starts at 0x98, and its 240 bytes end at 0x188, where the section table
  // begins.
  std::vector<uint8_t> bytes(0x400);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  Put(bytes, 0x3C, 0x80, 4);
  std::memcpy(bytes.data() + 0x80, "PE\0\0", 4);
  Put(bytes, 0x80 + 6, 2, 2);      // sections
  Put(bytes, 0x80 + 20, 240, 2);   // optional header size
  const size_t opt = 0x80 + 24;
  Put(bytes, opt, 0x20B, 2);       // 64-bit
  Put(bytes, opt + 60, 0x400, 4);  // headers
  Put(bytes, opt + 108, 16, 4);    // data directories
  if (certificates) {
    // Data directory 4, eight bytes of offset then size, ending at 0x2000 + 0x100 = 0x2100.
    Put(bytes, opt + 112 + 4 * 8, 0x2000, 4);
    Put(bytes, opt + 112 + 4 * 8 + 4, 0x100, 4);
  }
  const size_t table = opt + 240;
  // Section headers are 40 bytes each: the first ends at 0x400 + 0x200 = 0x600, the second at
  // 0x600 + 0x1000 = 0x1600.
  Put(bytes, table + 16, 0x200, 4);  // raw size
  Put(bytes, table + 20, 0x400, 4);  // raw offset
  Put(bytes, table + 40 + 16, 0x1000, 4);
  Put(bytes, table + 40 + 20, 0x600, 4);
  return bytes;
}

TEST(PayloadTest, PeHeadersGiveTheProgramsLength) {
  std::vector<uint8_t> cut = PeHeaders(false);
  // Leaves 8 of the section table's 80 bytes.
  cut.resize(0x190);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    std::optional<uint64_t> expected;
  } cases[] = {
      {"sections", PeHeaders(false), 0x1600},
      {"certificates last", PeHeaders(true), 0x2100},
      {"section table cut short", cut, std::nullopt},
      {"not a program", Random(0x400, 3), std::nullopt},
  };
  for (const auto& c : cases) {
    platform::MemoryFile file(c.bytes);
    EXPECT_EQ(PeImageSize(file), c.expected) << c.what;
  }
  // An installer whose stub is such a program is found without a scan.
  std::vector<uint8_t> stub = PeHeaders(false);
  // A stub of exactly 0x1600 bytes makes the headers' length equal the stub size.
  const std::vector<uint8_t> rest = Random(0x1600 - stub.size(), 4);
  stub.insert(stub.end(), rest.begin(), rest.end());
  platform::MemoryFile installer(Installer(stub, 10));
  const LocatedPayload located = LocatePayload(installer);
  ASSERT_EQ(located.status, PayloadStatus::kOk);
  EXPECT_EQ(located.payload.stub_size, 0x1600u);
}

#if defined(BW_STUB_PATH)
// The real stub's headers must account for every byte of its file.
TEST(PayloadTest, TheStubsHeadersGiveItsLength) {
  auto file = platform::OpenFile(Utf8ToUtf16(BW_STUB_PATH), platform::OpenMode::kRead);
  ASSERT_TRUE(file.ok());
  uint64_t size = 0;
  ASSERT_TRUE((*file)->Size(&size));
#if defined(_WIN32)
  EXPECT_EQ(PeImageSize(**file), size);
#else
  EXPECT_EQ(ElfImageSize(**file), size);
#endif
}
#endif

}  // namespace
}  // namespace bw::installer
