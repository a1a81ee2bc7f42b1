// Every fixed number of the block-matching delta engine in one place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bw::encoder {

// Blocks are keyed by the CRC-32C of 16 bytes; the copy length unit is the same.
inline constexpr size_t kBlockSize = 16;
// Files are read, indexed and (first method) deduplicated in pieces of this size.
inline constexpr size_t kChunkSize = 0x400000;

inline constexpr unsigned kOldTableBits = 21;
inline constexpr unsigned kNewTableBits = 20;

// Entries per bucket and candidates per lookup, by effort level.
inline constexpr uint32_t kBucketLimits[10] = {32, 64, 128, 512, 2048, 4096, 8192, 16384, 32767, 65530};
inline constexpr uint32_t kBucketLimitOtherLevels = 256;
// The encoder always works at this level: 2048 OLD and 1025 NEW entries per bucket.
inline constexpr int kEffortLevel = 4;

constexpr uint32_t OldBucketLimit(int level) {
  return level >= 0 && level < 10 ? kBucketLimits[level] : kBucketLimitOtherLevels;
}
constexpr uint32_t NewBucketLimit(int level) { return OldBucketLimit(level) / 2 + 1; }

// The longest literal command; longer runs are split.
inline constexpr uint32_t kMaxLiteralRun = 65520;
// Copies of this length or more carry their length in four extension bytes.
inline constexpr uint64_t kLongCopyLength = 0xFFF10;

// Copies from the NEW output (second method): the source lies more than this
// many bytes behind, so the decoder's pieces of at most 65520 bytes only ever
// read bytes already written.
inline constexpr uint64_t kSelfCopyDistance = 65520;
inline constexpr uint64_t kSelfSearchStart = 65521;
inline constexpr uint64_t kMaxOldMatchForSelfSearch = 0x1FFFFF;
inline constexpr uint32_t kMaxSelfCopy = 65534;

// Record header fields.
inline constexpr size_t kDeltaHeaderSize = 120;
inline constexpr uint16_t kDeltaHeaderVersion = 256;

}  // namespace bw::encoder
