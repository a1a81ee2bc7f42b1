// SmallNumber: the one-or-three-byte count and index of block headers.
// Below 255 it is one byte; otherwise 0xFF then (value - 255) as a 16-bit
// big-endian number, so 65790 is the largest value (FF FF FF).
#pragma once

#include <cstdint>
#include <vector>

#include "package/byte_io.h"

namespace bw::package {

// Appends `value`; returns false (appending nothing) above 65790.
bool AppendSmallNumber(std::vector<uint8_t>& out, uint32_t value);

// Reads one SmallNumber; false when the bytes end inside it.
bool ReadSmallNumber(ByteReader& in, uint32_t& value);

// 1 or 3.
constexpr size_t SmallNumberSize(uint32_t value) { return value < 255 ? 1 : 3; }

}  // namespace bw::package
