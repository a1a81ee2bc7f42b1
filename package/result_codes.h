// Result codes the package readers and writers return. They travel unchanged
// to the callers of the encoder and decoder, so the numbers are fixed.
#pragma once

#include <cstdint>

namespace bw::package {

inline constexpr uint32_t kOk = 0;

// PreInitialHeader and options block.
inline constexpr uint32_t kNoPackage = 311;              // no open package / nothing to read
inline constexpr uint32_t kNoPackageAlt = 310;           // no open package (pair reader)
inline constexpr uint32_t kPreInitialShort = 319;        // fewer than 44 bytes
inline constexpr uint32_t kOptionsShortOrBadTag = 322;   // short read or wrong "QUIN"/"TERB"
inline constexpr uint32_t kOptionsBadSize = 324;         // unpacked size not 6448 or coded size above 10544
inline constexpr uint32_t kOptionsBadChecksum = 325;     // record does not unpack or its Adler differs
inline constexpr uint32_t kMetadataShort = 326;
inline constexpr uint32_t kMetadataBad = 327;            // cannot be unpacked or checksum differs

// Enciphered header pair.
inline constexpr uint32_t kPairCipherFailed = 1;         // reader: no work buffer; writer: enciphering failed
inline constexpr uint32_t kPairWriteShortChecksum = 2;   // writer: short write of mode/checksum
inline constexpr uint32_t kPairWriteShortBody = 3;       // writer: short write of descriptor/record
inline constexpr uint32_t kPairBadModeOrShort = 312;     // mode above 2 or a short read
inline constexpr uint32_t kPairBadChecksum = 316;        // 0xFFFFFFFF or mismatch

// LanternhollowHeader tag (the pair's own codes come first).
inline constexpr uint32_t kHeaderNotFolderPackage = 4130;  // "ULEB" or unknown tag where "UPDT" belongs

// ListsSection. Two codes are negative numbers returned through a u32.
inline constexpr uint32_t kListsBadMagic = 2;
inline constexpr uint32_t kListsSizeShort = static_cast<uint32_t>(-7);
inline constexpr uint32_t kListsDataShort = 3;
inline constexpr uint32_t kListsStoredSizeZero = static_cast<uint32_t>(-4);
inline constexpr uint32_t kListsChecksum = 4149;
inline constexpr uint32_t kListsUnpackFailed = 4150;

// Path lists.
inline constexpr uint32_t kZeroSizeListResult = 1;        // zero-size buffer reached its estimate
inline constexpr uint32_t kZeroSizeBadTag = 4116;
inline constexpr uint32_t kEmptyFoldersBadTag = 4117;
inline constexpr uint32_t kEmptyFoldersAllocFailed = 4122;
inline constexpr uint32_t kZeroSizeAllocFailed = 4123;
inline constexpr uint32_t kFileListAllocFailed = 4124;
inline constexpr uint32_t kEmptyFoldersOverflow = 4125;
inline constexpr uint32_t kFileListOverflow = 4126;
inline constexpr uint32_t kFileListBadTag = 4171;
inline constexpr uint32_t kNoFileList = 4172;             // also: buffer ends inside a record
inline constexpr uint32_t kNoSmallList = 4175;            // also: buffer ends inside a record
inline constexpr uint32_t kListCoderNoRoot = 4177;
inline constexpr uint32_t kTooManyFolders = 4180;
inline constexpr uint32_t kTooManyFiles = 4181;

// Trailer.
inline constexpr uint32_t kTrailerShort = 4119;

}  // namespace bw::package
