#include "stub/installer_outcome.h"

#include <gtest/gtest.h>

#include "brambleworth_decoder.h"
#include "decoder/decoder_constants.h"

namespace bw::installer {
namespace {

// Every result that means the package inside the installer is damaged ends
// as a damaged installer does, and none of them sends the customer back to
// the same damaged file.
TEST(InstallerOutcomeTest, DamagedPackagesExitAsADamagedInstaller) {
  const uint32_t damaged[] = {
      BW_DECODE_BLOCK_COUNT_MISMATCH,    BW_DECODE_BLOCK_CRC_MISMATCH,   BW_DECODE_HEADER_FAILED,
      BW_DECODE_LISTS_SECTION_FAILED,    BW_DECODE_OLD_LIST_FAILED,      BW_DECODE_NEW_LIST_FAILED,
      BW_DECODE_EMPTY_FOLDER_LIST_FAILED, BW_DECODE_ZERO_SIZE_LIST_FAILED, BW_DECODE_PRE_INITIAL_FAILED,
      BW_DECODE_OPTIONS_FAILED,          BW_DECODE_PRE_READ_FAILED,      BW_DECODE_ZERO_BLOCK_BUFFER_SIZE,
      BW_DECODE_BAD_BLOCK_INDEX,         BW_DECODE_PACKAGE_ENDED_EARLY,  BW_DECODE_QTB0_BAD_LISTS,
      BW_DECODE_BLOCK_BUFFER_TOO_LARGE,  BW_DECODE_BLOCK_TOO_LARGE,      decoder::kDeltaStreamFailed,
      decoder::kDeltaBadHeader,
  };
  for (const uint32_t code : damaged) {
    for (const char* detail : {"", "the block for 'a.txt' fails its checksum."}) {
      const Outcome o = DescribeResult(code, {detail, "", false});
      EXPECT_EQ(o.status, kExitDamaged) << code;
      EXPECT_NE(o.sentence.find("download the installer again"), std::string::npos) << code << ": " << o.sentence;
      EXPECT_EQ(o.sentence.find("run the installer again"), std::string::npos) << code << ": " << o.sentence;
    }
  }
  EXPECT_NE(DescribeResult(BW_DECODE_BLOCK_CRC_MISMATCH, {"the block for 'a.txt' fails its checksum.", "", false})
                .sentence.find("(the block for 'a.txt' fails its checksum)"),
            std::string::npos);
}

TEST(InstallerOutcomeTest, OtherFailuresExitOneAndNameTheKeyFile) {
  for (const uint32_t code : {BW_DECODE_WRONG_FOLDER, BW_DECODE_NOT_ENOUGH_DISK_SPACE, BW_DECODE_TARGET_BUSY,
                              BW_DECODE_UNSAFE_PATH, BW_DECODE_SIGNATURE_INVALID, BW_RESULT_OUT_OF_MEMORY,
                              decoder::kDeltaOldAdlerMismatch}) {
    EXPECT_EQ(DescribeResult(code, {}).status, kExitFailed) << code;
  }
  const Outcome signature = DescribeResult(BW_DECODE_SIGNATURE_INVALID, {"", "/app/Brambleworth_public_key.bin", false});
  EXPECT_NE(signature.sentence.find("'/app/Brambleworth_public_key.bin'"), std::string::npos) << signature.sentence;
  // A header locked with the publisher's key that does not read with the key
  // found is more likely the wrong key than damage.
  const Outcome keyed = DescribeResult(BW_DECODE_HEADER_FAILED, {"", "/app/Brambleworth_public_key.bin", true});
  EXPECT_EQ(keyed.status, kExitFailed);
  EXPECT_NE(keyed.sentence.find("another publisher's"), std::string::npos) << keyed.sentence;
}

}  // namespace
}  // namespace bw::installer
