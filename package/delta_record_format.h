// Layout of one QTB3 delta record, shared by the encoder that writes it and
// the decoder that rebuilds a NEW file from it.
//
//   offset  size
//        0     4  "QTB3"
//        4     4  u32 NEW-list position << 16 | OLD-list position (16 bits each)
//        8     4  u32 end position: start of the next block's tag, relative to P
//                 (written 0 first, patched when the record is complete)
//       12     4  "ULEB" (four zero bytes in the placeholder)
//       16   165  enciphered header pair with the 120-byte DeltaHeader
//      181     4  u32 command count N (at least 1)
//      185     …  streams, each a u32 byte length and that many bytes, in
//                 DeltaStream order; kCopySourceBits only in Sable mode (not
//                 even its length word in Normal mode)
//
// Commands: a literal takes high*256+low bytes from the literal stream, each
// XORed with kLiteralScrambleByte; a copy has v = high*256+low, replaced by
// the next four extension bytes (big-endian) when v == 0xFFFF, then one more
// extension byte c, length = 16*v + c, source offset from the offset stream,
// source file from the copy-source bit (Sable) or OLD (Normal).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/pools/pool_constants.h"
#include "package/format_constants.h"

namespace bw::package {

// Offsets inside a QTB3 record, counted from its tag.
inline constexpr size_t kQtb3IndexesOffset = 4;
inline constexpr size_t kQtb3EndPositionOffset = 8;
inline constexpr size_t kQtb3UlebOffset = 12;
inline constexpr size_t kQtb3PairOffset = 16;
inline constexpr size_t kDeltaHeaderSize = 120;
inline constexpr size_t kDeltaPairSize = kPairPrefixSize + kDescriptorSize + kDeltaHeaderSize;  // 165
inline constexpr size_t kQtb3CommandCountOffset = kQtb3PairOffset + kDeltaPairSize;           // 181
inline constexpr size_t kQtb3StreamsOffset = kQtb3CommandCountOffset + 4;                     // 185
static_assert(kQtb3CommandCountOffset == 181);

inline constexpr uint16_t kDeltaHeaderVersion = 256;
inline constexpr uint32_t kCopyLengthUnit = 16;      // the decoder uses 16 whatever is stored
inline constexpr uint32_t kMaxLiteralRun = 65520;    // longest literal the encoder writes
inline constexpr uint32_t kCopyPieceSize = 65520;    // copies are moved in pieces of this size
inline constexpr uint16_t kLongCopyEscape = 0xFFFF;  // high/low bytes 255/255: long length follows
inline constexpr uint32_t kDictionaryReadPiece = 22208;  // OLD-file Adler pass read size

// Stream order after the command count.
enum class DeltaStream : int {
  kLiterals = 0,        // bytes, scrambled
  kCommandBits = 1,     // u64 words, MSB first: 1 copy, 0 literal
  kCopySourceBits = 2,  // u64 words, MSB first: 1 from NEW, 0 from OLD (Sable only)
  kCopyOffsets = 3,     // u32 per copy
  kLengthHigh = 4,      // byte per command
  kLengthLow = 5,       // byte per command
  kExtension = 6,       // copies: optional 4-byte BE long value, then the remainder byte
};
inline constexpr int kNormalStreamCount = 6;
inline constexpr int kSableStreamCount = 7;

// Byte value XORed into every literal byte; the read pools undo it with the
// same constant.
inline constexpr uint8_t kDeltaLiteralScramble = bw::kLiteralScrambleByte;

// The 120-byte delta header, plaintext. Fields the decoder reads: sable,
// map_old_file, old_size, old_adler, new_adler.
struct DeltaHeader {
  uint16_t version = kDeltaHeaderVersion;      // 4
  uint32_t engine_major = kEngineVersionMajor;  // 8
  uint32_t engine_minor = kEngineVersionMinor;  // 12
  uint32_t engine_build = kEngineBuild;         // 16
  uint8_t sable = 0;                  // 20: nonzero = copy-source bits present
  uint8_t map_old_file = 0;           // 21: the encoder writes 0
  uint8_t signed_flag = 0;            // 22: zero (feeds descriptor byte 4)
  uint8_t digest_kind = 0;            // 23: zero (feeds descriptor byte 5)
  uint64_t reserved = 0;              // 24
  uint32_t header_length = kDeltaHeaderSize;  // 32
  uint32_t copy_unit = kCopyLengthUnit;       // 36
  uint64_t all_ones = 0xFFFFFFFFFFFFFFFFull;  // 40
  uint32_t old_size = 0;              // 48
  uint32_t new_size = 0;              // 52
  uint32_t old_adler = 0;             // 56: Adler-32/FF of the whole OLD file
  uint32_t new_adler = 0;             // 60: Adler-32/FF of the whole NEW file
  uint64_t one = 1;                   // 64
  uint64_t uleb_position = 0;         // 72: position of the "ULEB" tag relative to P
  uint64_t zero_80 = 0;               // 80
  uint64_t literal_total = 0;         // 88: length of stream 1
  uint64_t command_count = 0;         // 96
  uint32_t delta_length = 0;          // 104: from the "ULEB" tag to the record's end
  uint32_t all_ones_32 = 0xFFFFFFFFu;  // 108
  uint32_t format_constant = kFormatConstant;  // 112
  uint32_t zero_116 = 0;              // 116
};

std::array<uint8_t, kDeltaHeaderSize> SerializeDeltaHeader(const DeltaHeader& header);
DeltaHeader ParseDeltaHeader(std::span<const uint8_t, kDeltaHeaderSize> bytes);

// Appends "QTB3", the packed indexes and a zero end position (12 bytes). The
// end-position word lies at kQtb3EndPositionOffset from the record start.
void WriteQtb3Prefix(uint16_t new_index, uint16_t old_index, std::vector<uint8_t>& out);

// Splits the indexes word: NEW position in the high half, OLD in the low.
constexpr uint16_t Qtb3NewIndex(uint32_t indexes) { return static_cast<uint16_t>(indexes >> 16); }
constexpr uint16_t Qtb3OldIndex(uint32_t indexes) { return static_cast<uint16_t>(indexes & 0xFFFF); }

// Copy length coding: 16 * v + c. The encoder uses the short form below
// 0xFFF10 bytes and the 255/255 escape with a 4-byte long value from there on.
struct CopyLengthCode {
  uint8_t high = 0;
  uint8_t low = 0;
  bool has_long = false;
  uint32_t long_value = 0;  // stored big-endian in the extension stream
  uint8_t remainder = 0;
};
CopyLengthCode EncodeCopyLength(uint64_t length);  // lengths up to 16 * 0xFFFFFFFF + 15
uint64_t DecodeCopyLength(uint8_t high, uint8_t low, uint32_t long_value, uint8_t remainder);

}  // namespace bw::package
