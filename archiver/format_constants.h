// Constants of the Harrowbox archive: the file layout, the block and stream
// framing, and the limits of the compression engine. Archives written by
// other builds depend on every value here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bw::archiver {

// Archive header: "ULEB", 0, version, table byte, 0xFA.
inline constexpr size_t kHeaderSize = 8;
inline constexpr uint8_t kMagic[4] = {0x55, 0x4C, 0x45, 0x42};
inline constexpr uint8_t kFormatVersion = 1;
inline constexpr uint8_t kTableByteWritten = 1;
inline constexpr uint8_t kTableByteLimit = 10;  // readers accept 0 to 9
inline constexpr uint8_t kHeaderEndByte = 0xFA;

// File list block: count and total (4 bytes each), then per entry a length
// byte, the path and a 4-byte size.
inline constexpr size_t kListFixedSize = 8;
inline constexpr size_t kListEntryOverhead = 5;
inline constexpr size_t kMaxStoredPathLength = 255;
inline constexpr char kStoredSeparator = '\\';

// Stream framing: the first byte of a stream says how the rest is held.
inline constexpr uint8_t kStreamEmpty = 0xF1;
inline constexpr uint8_t kStreamStored = 0xF0;
inline constexpr int kDefaultMethod = 1;

// The seven streams of a block, in the order they are written.
enum StreamId : int {
  kFlagsStream = 0,
  kDistance24Stream,
  kDistance16Stream,
  kDistance8Stream,
  kDistance0Stream,
  kLengthsStream,
  kLiteralsStream,
  kStreamCount
};

// A block is closed once a stream holds more than kBlockLimit bytes; a
// buffer also has room for the token that crossed it and the last flags byte.
inline constexpr size_t kBlockLimit = 524280;
inline constexpr size_t kStreamBufferSize = 655362;
inline constexpr size_t kCodingBufferSize = 786448;

// Literals that did not compress are stored without trying the coder: a full
// literals stream beside almost no matches.
inline constexpr size_t kStoreLiteralsAt = 524280;
inline constexpr size_t kFewLengthBytes = 5242;

// Dictionary parse.
inline constexpr uint32_t kWindowSize = 1u << 27;  // 128 MiB
inline constexpr uint32_t kSlideSize = 1u << 26;   // 64 MiB
inline constexpr size_t kWindowSlack = 10240;
inline constexpr uint32_t kGuardWord = 0xB1E2A5F0;
inline constexpr int kHashBits = 24;
inline constexpr uint32_t kHashMask = (1u << kHashBits) - 1;
inline constexpr uint32_t kHashMultiplier = 0x5BCD17;
inline constexpr int kChainBits = 27;
inline constexpr uint32_t kChainMask = (1u << kChainBits) - 1;
inline constexpr uint32_t kMinMatch = 6;
inline constexpr uint32_t kMaxMatch = 16843011;
inline constexpr int kMaxCandidates = 15;
inline constexpr int kLazySteps = 3;

// Length codes: c = length - kMinMatch in one, three or four bytes.
inline constexpr uint32_t kLengthOneByteMax = 253;
inline constexpr uint32_t kLengthTwoByteBase = 254;
inline constexpr uint32_t kLengthThreeByteBase = 65790;
inline constexpr uint8_t kLengthTwoByteTag = 0xFE;
inline constexpr uint8_t kLengthThreeByteTag = 0xFF;
inline constexpr size_t kMaxLengthCodeSize = 4;

// Decoder output ring; matches reach back less than its size.
inline constexpr int kRingBits = 27;

}  // namespace bw::archiver
