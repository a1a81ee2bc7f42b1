// The check value that closes every block: a CRC-32 shaped sum whose table
// was built from the polynomial sign-extended to 64 bits. The odd table is
// what existing archives carry, so it is reproduced exactly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace bw::archiver {

const std::array<uint32_t, 256>& BlockChecksumTable();

// Accumulates over the raw bytes of a block's streams in stream order.
// Every non-empty stream ends with a complement; empty ones leave it as is.
class BlockChecksum {
 public:
  void AddStream(const uint8_t* data, size_t size);
  uint32_t value() const { return value_; }

 private:
  uint32_t value_ = 0xFFFFFFFFu;
};

}  // namespace bw::archiver
