// Every fixed number, tag and size of the update package, in one place.
// Positions are byte offsets from the package start P; integers are
// little-endian unless a name says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace bw::package {

// Four ASCII characters read as one little-endian u32, the way every tag is
// compared after a 4-byte read.
constexpr uint32_t TagValue(const char (&t)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24;
}

// ---- PreInitialHeader -------------------------------------------------------
inline constexpr std::string_view kMagicText = "Brambleworth 2.57.111   ";
inline constexpr size_t kMagicTextSize = 24;
inline constexpr size_t kPreInitialHeaderSize = 44;
inline constexpr uint8_t kFormatRevision = 1;
inline constexpr uint16_t kDefaultFolderVersion[4] = {1, 10, 100, 1000};
static_assert(kMagicText.size() == kMagicTextSize);

// ---- Options block (at P + 44) ----------------------------------------------
inline constexpr uint32_t kTagQuin = TagValue("QUIN");
inline constexpr uint32_t kTagTerb = TagValue("TERB");
inline constexpr size_t kOptionsBlockFixedSize = 25;
inline constexpr uint32_t kOptionsRecordSize = 6448;
inline constexpr uint32_t kMaxOptionsCodedSize = 10544;
// The largest coded options size that keeps the LanternhollowHeader in front
// of the signed byte range.
inline constexpr uint32_t kMaxSignableOptionsCodedSize = 6459;
inline constexpr uint32_t kDefaultBlockBufferSize = 655360;
inline constexpr uint32_t kBuilderBlockBufferSize = 1048576;
inline constexpr uint64_t kPreInitialPlusOptionsFixed =
    kPreInitialHeaderSize + kOptionsBlockFixedSize;  // 69

// Offsets inside OptionsRecord that the package format itself reads.
inline constexpr size_t kOptMetadataPresent = 5130;
inline constexpr size_t kOptMetadataCoded = 5131;
inline constexpr size_t kOptMetadataAdler = 5132;
inline constexpr size_t kOptMetadataSize = 5136;
inline constexpr size_t kOptMetadataStoredSize = 5140;

// Signed bytes start at P + kSignedRangeBase + M (M = unpacked metadata size).
inline constexpr uint64_t kSignedRangeBase = 6993;

// ---- Enciphered header pair --------------------------------------------------
inline constexpr uint32_t kTagUpdt = TagValue("UPDT");
inline constexpr uint32_t kTagUleb = TagValue("ULEB");
// "ULEB" as it reads when its bytes are reversed; refused like any other tag.
inline constexpr uint32_t kTagUlebReversed = TagValue("BELU");
inline constexpr size_t kDescriptorSize = 40;
inline constexpr size_t kPairPrefixSize = 5;  // mode byte + checksum
inline constexpr uint16_t kDescriptorVersion = 256;
inline constexpr uint8_t kCipherModePlain = 0;
inline constexpr uint8_t kCipherModeBuiltIn = 1;
inline constexpr uint8_t kCipherModeKeyFile = 2;
inline constexpr uint32_t kUnfilledPairChecksum = 0xFFFFFFFFu;
inline constexpr size_t kKeyFileKeySize = 49;
inline constexpr size_t kKeyFileBufferSize = 256;
inline constexpr uint8_t kDigestMd5 = 16;
inline constexpr uint8_t kDigestSha256 = 17;

// ---- LanternhollowHeader ------------------------------------------------------
inline constexpr size_t kLanternhollowRecordSize = 416;
inline constexpr size_t kLanternhollowHeaderSize =
    4 + kPairPrefixSize + kDescriptorSize + kLanternhollowRecordSize;  // 465
inline constexpr uint16_t kLanternhollowRecordVersion = 257;
inline constexpr uint32_t kFormatConstant = 145777;
// Offset 156 holds the position after the last QTB3 record minus this.
inline constexpr uint64_t kLastRecordPositionBias = 6984;
static_assert(kLanternhollowHeaderSize == 465);

// ---- ListsSection ----------------------------------------------------------------
inline constexpr uint32_t kListsMagic = 0xA1B2C3D4u;
inline constexpr size_t kListsSectionFixedSize = 28;

// ---- Path lists ------------------------------------------------------------------
inline constexpr uint16_t kOldListTag = 0xAB00;
inline constexpr uint16_t kNewListTag = 0xAB01;
inline constexpr uint16_t kEmptyFoldersSkippedTag = 0xDB00;
inline constexpr uint16_t kEmptyFoldersTag = 0xDB01;
inline constexpr uint16_t kZeroSizeFilesSkippedTag = 0xDBA0;
inline constexpr uint16_t kZeroSizeFilesTag = 0xDBA1;
inline constexpr uint32_t kMaxListRecords = 0x9FFFF;
inline constexpr size_t kFolderTableSpareSlots = 10;

// ---- Block stream ----------------------------------------------------------------
inline constexpr uint32_t kTagQtb0 = TagValue("QTB0");
inline constexpr uint32_t kTagQtb1 = TagValue("QTB1");
inline constexpr uint32_t kTagQtb3 = TagValue("QTB3");
inline constexpr uint32_t kTagQtbe = TagValue("QTBE");
inline constexpr uint8_t kStorageRaw = 0;
inline constexpr uint8_t kStorageZlib = 1;
inline constexpr int kDeflateLevel = 6;
inline constexpr size_t kTrailerSize = 8;

// ---- SmallNumber -----------------------------------------------------------------
inline constexpr uint32_t kSmallNumberEscape = 255;
inline constexpr uint32_t kSmallNumberMax = 65790;

// ---- Entropy coder ---------------------------------------------------------------
inline constexpr uint8_t kStreamStored = 16;
inline constexpr uint8_t kStreamHuffman = 19;
inline constexpr uint8_t kStreamRle8 = 20;
inline constexpr uint8_t kStreamRle32 = 21;
inline constexpr uint8_t kStreamRle64 = 22;
inline constexpr uint8_t kStreamTypeFirst = 16;
inline constexpr uint8_t kStreamTypeLast = 22;
inline constexpr size_t kStreamHeaderSize = 13;
inline constexpr unsigned kMaxCodeLength = 12;

// ---- Engine version carried in records -------------------------------------------
inline constexpr uint32_t kEngineVersionMajor = 2;
inline constexpr uint32_t kEngineVersionMinor = 57;
inline constexpr uint32_t kEngineBuild = 113;

}  // namespace bw::package
