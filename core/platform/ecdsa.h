// ECDSA over the P-384 curve from the system's own cryptography: OpenSSL's
// libcrypto on POSIX, CNG (bcrypt.dll) on Windows. Keys and signatures are
// plain big-endian bytes here, so the formats of files and packages stay in
// portable code above this seam.
//
// The hash is always the 48-byte value e as given: no digest is applied, and
// a shorter digest must already be padded by the caller.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bw::platform {

inline constexpr size_t kP384FieldSize = 48;
inline constexpr size_t kP384SignatureSize = 2 * kP384FieldSize;  // r then s

// An affine point, x and y big-endian.
struct P384PublicKey {
  uint8_t x[kP384FieldSize] = {};
  uint8_t y[kP384FieldSize] = {};
};

struct P384PrivateKey {
  uint8_t d[kP384FieldSize] = {};
  P384PublicKey public_key;
};

// A fresh key pair; false when the system cannot make one.
bool GenerateP384Key(P384PrivateKey& out);

// Signs `hash` with `key`; `signature` receives r and s. False when the key
// is refused (d out of range, a public point that is not d's) or signing fails.
bool SignP384(const P384PrivateKey& key, const uint8_t hash[kP384FieldSize],
              uint8_t signature[kP384SignatureSize]);

// True only when `signature` (r then s) is valid for `hash` under `key`; a
// point off the curve, or r or s zero or not below the group order, is false.
bool VerifyP384(const P384PublicKey& key, const uint8_t hash[kP384FieldSize],
                const uint8_t signature[kP384SignatureSize]);

}  // namespace bw::platform
