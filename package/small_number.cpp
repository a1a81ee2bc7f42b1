/*
 * Writes and reads the one-or-three-byte SmallNumber, and refuses values the three-byte form
 * cannot hold.
 */
#include "package/small_number.h"

#include "package/format_constants.h"

namespace bw::package {

bool AppendSmallNumber(std::vector<uint8_t>& out, uint32_t value) {
  if (value > kSmallNumberMax) return false;
  if (value < kSmallNumberEscape) {
    out.push_back(static_cast<uint8_t>(value));
  } else {
    out.push_back(0xFF);
    // With the escape at 255, as the tests' boundaries show, 300 is written as FF followed by 45
    // in big-endian: FF 00 2D.
    AppendU16BigEndian(out, static_cast<uint16_t>(value - kSmallNumberEscape));
  }
  return true;
}

bool ReadSmallNumber(ByteReader& in, uint32_t& value) {
  uint8_t first = 0;
  if (!in.ReadU8(first)) return false;
  if (first < kSmallNumberEscape) {
    value = first;
    return true;
  }
  uint16_t rest = 0;
  if (!in.ReadU16BigEndian(rest)) return false;
  value = kSmallNumberEscape + rest;
  return true;
}

}  // namespace bw::package
