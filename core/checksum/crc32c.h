// CRC-32C (Castagnoli): identifies file contents in the lists, during
// classification and when the decoder verifies a rebuilt file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace bw {

// Continues a stored CRC-32C over `size` more bytes. A new computation starts
// from 0, and feeding data in pieces gives the value of feeding it whole.
uint32_t Crc32c(uint32_t crc, const void* data, size_t size);

inline uint32_t Crc32c(std::span<const uint8_t> bytes, uint32_t crc = 0) {
  return Crc32c(crc, bytes.data(), bytes.size());
}

// The two implementations behind Crc32c, exposed so they can be checked
// against each other. The hardware one must only be called when available.
uint32_t Crc32cPortable(uint32_t crc, const void* data, size_t size);
uint32_t Crc32cHardware(uint32_t crc, const void* data, size_t size);
bool Crc32cHardwareAvailable();

}  // namespace bw
