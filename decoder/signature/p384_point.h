// Points of the P-384 curve in the compressed form a key file carries, and
// back. The system's cryptography takes only whole points (Windows' CNG
// cannot decompress one), so y is found here: y² = x³ − 3x + b over the
// prime p, whose square roots are a power since p ≡ 3 (mod 4).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/platform/ecdsa.h"

namespace bw::signature {

inline constexpr size_t kCompressedPointSize = 1 + platform::kP384FieldSize;

// The point whose x follows the prefix byte (0x02: y even, 0x03: y odd).
// False for any other prefix, an x not below p, or an x with no point.
bool DecompressP384Point(const uint8_t compressed[kCompressedPointSize], platform::P384PublicKey& out);

// The prefix byte for y's parity, then x.
void CompressP384Point(const platform::P384PublicKey& point, uint8_t out[kCompressedPointSize]);

}  // namespace bw::signature
