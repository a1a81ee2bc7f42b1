// Match lengths in the lengths stream: length - 6 in one byte, or behind a
// 0xFE or 0xFF tag in two or three bytes, low byte first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "archiver/format_constants.h"

namespace bw::archiver {

// Writes the code of `length` (kMinMatch to kMaxMatch) and returns its size.
inline size_t WriteLengthCode(uint32_t length, uint8_t* out) {
  const uint32_t c = length - kMinMatch;
  if (c <= kLengthOneByteMax) {
    out[0] = static_cast<uint8_t>(c);
    return 1;
  }
  if (c < kLengthThreeByteBase) {
    const uint32_t v = c - kLengthTwoByteBase;
    out[0] = kLengthTwoByteTag;
    out[1] = static_cast<uint8_t>(v);
    out[2] = static_cast<uint8_t>(v >> 8);
    return 3;
  }
  const uint32_t v = c - kLengthThreeByteBase;
  out[0] = kLengthThreeByteTag;
  out[1] = static_cast<uint8_t>(v);
  out[2] = static_cast<uint8_t>(v >> 8);
  out[3] = static_cast<uint8_t>(v >> 16);
  return 4;
}

// Reads one code from `in` (with `available` bytes left). Returns the bytes
// used, 0 when the code is cut short.
inline size_t ReadLengthCode(const uint8_t* in, size_t available, uint32_t* length) {
  if (available == 0) return 0;
  const uint8_t tag = in[0];
  if (tag < kLengthTwoByteTag) {
    *length = tag + kMinMatch;
    return 1;
  }
  if (tag == kLengthTwoByteTag) {
    if (available < 3) return 0;
    *length = kMinMatch + kLengthTwoByteBase + (in[1] | (uint32_t{in[2]} << 8));
    return 3;
  }
  if (available < 4) return 0;
  *length = kMinMatch + kLengthThreeByteBase + (in[1] | (uint32_t{in[2]} << 8) | (uint32_t{in[3]} << 16));
  return 4;
}

}  // namespace bw::archiver
