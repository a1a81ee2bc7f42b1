/*
 * Builds the 256-entry table at compile time and runs the table-driven, low-bit-first CRC step
 * over each stream.
 */
#include "archiver/block_checksum.h"

namespace bw::archiver {
namespace {

constexpr std::array<uint32_t, 256> BuildTable() {
  std::array<uint32_t, 256> table{};
  // Runs the bitwise division in a 64-bit register with the sign-extended polynomial and keeps the
  // low 32 bits. Entry 0 stays zero.
  for (uint32_t j = 1; j < 256; ++j) {
    uint64_t r = j;
    for (int bit = 0; bit < 8; ++bit)
      r = (r & 1) ? (r >> 1) ^ 0xFFFFFFFFEDB88320ull : r >> 1;
    table[j] = static_cast<uint32_t>(r);
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = BuildTable();

}  // namespace

const std::array<uint32_t, 256>& BlockChecksumTable() { return kTable; }

// Starts from the stored value, which is already complemented after an earlier stream, so each
// complement chains into the next stream. Empty streams return early and skip the complement.
void BlockChecksum::AddStream(const uint8_t* data, size_t size) {
  if (size == 0) return;
  uint32_t c = value_;
  for (size_t i = 0; i < size; ++i) c = (c >> 8) ^ kTable[(c ^ data[i]) & 0xFF];
  value_ = ~c;
}

}  // namespace bw::archiver
