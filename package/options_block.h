// The options block at P + 44: "QUIN" "TERB", block buffer size B, the coded
// OptionsRecord and the optional metadata file.
//
//   0 "QUIN" | 4 "TERB" | 8 u32 B | 12 u8 0 | 13 u32 6448 | 17 u32 coded size C
//   | 21 u32 Adler-32/FF of the record | 25 C bytes: coded stream (+ padding)
//   | 25+C M' metadata bytes when record byte 5130 is set
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "brambleworth_types.h"
#include "package/byte_source.h"

namespace bw::package {

struct OptionsBlock {
  uint32_t block_buffer_size = 0;  // B; readers check it is not 0 themselves
  OptionsRecord record{};
  std::vector<uint8_t> metadata;   // unpacked metadata; empty when none
  uint32_t coded_size = 0;         // C as stored
};

// Appends the options block. When `metadata` is not empty the writer sets
// record bytes 5130..5143 (present flag, Adler-32/FF, M, M'); the metadata is
// stored entropy-coded when record byte 5131 asks for it and the coded stream
// is shorter than M, else raw (M' = M). A coded size below `padded_coded_size`
// is padded with zero bytes up to it (a signing-ready package keeps C at
// kMaxSignableOptionsCodedSize). Returns 0, or 324 when the coded record would
// exceed 10544 bytes or `padded_coded_size` (nothing appended then).
uint32_t WriteOptionsBlock(uint32_t block_buffer_size, const OptionsRecord& record,
                           std::span<const uint8_t> metadata, std::vector<uint8_t>& out,
                           uint32_t padded_coded_size = 0);

// Reads the options block → 0; 311 (no open package); 322 (short read,
// wrong "QUIN"/"TERB", or fewer than C bytes left); 324 (unpacked size not
// 6448, coded size above 10544); 325 (record does not unpack or its Adler
// differs); 326 (fewer than M' metadata bytes left); 327 (metadata does not
// unpack or its checksum differs). Metadata with M' = M is taken raw without a
// checksum test. Bytes between the end of the coded stream and C are ignored.
// On success `in` is positioned after the metadata.
uint32_t ReadOptionsBlock(ByteSource& in, OptionsBlock& block);

}  // namespace bw::package
