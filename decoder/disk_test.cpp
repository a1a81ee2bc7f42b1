#include "decoder/disk.h"

#include <gtest/gtest.h>

#include "core/checksum/crc32c.h"
#include "decoder/decoder_constants.h"
#include "decoder/test_support/decoder_test_support.h"

namespace bw::decoder::testing {
namespace {

TEST(DiskTest, FileCrc32cIsTheSumOfTheWholeFileWhetherReadOrMapped) {
  // Small files are read in pieces, large ones summed from a mapping, and
  // one above the resident budget hands pages back between steps: each
  // must sum every byte once, in order.
  const fs::path dir = fs::temp_directory_path() / ("bw_disk_crc_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const size_t sizes[] = {0,
                          1,
                          kChecksumPiece + 1,
                          static_cast<size_t>(kMapChecksumAbove),
                          static_cast<size_t>(kMapChecksumAbove) + 1,
                          kChecksumResident + 4097};
  for (const size_t size : sizes) {
    SCOPED_TRACE(size);
    const std::string bytes = RandomBytes(size, static_cast<uint32_t>(size));
    const fs::path file = dir / "f.bin";
    WriteFile(file, bytes);
    uint32_t crc = 1;
    ASSERT_TRUE(disk::FileCrc32c(U16(file), &crc));
    EXPECT_EQ(crc, Crc32c(0, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  }
  uint32_t crc = 0;
  EXPECT_FALSE(disk::FileCrc32c(U16(dir / "missing.bin"), &crc));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace bw::decoder::testing
