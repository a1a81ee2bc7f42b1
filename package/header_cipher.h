// The enciphered header pair: mode byte, Adler-32/FF checksum of the
// plaintext, a 40-byte descriptor and a fixed-length record, the last two
// enciphered with Blowfish (ECB, each 8-byte block taken as two LITTLE-endian
// words, left half first).
//
// Mode 0 stores plain, mode 1 uses the built-in keys of package/cipher_keys.h
// (A/B for per-file delta headers, C/D for the LanternhollowHeader), mode 2
// uses the 49 key bytes of a public-key file followed by zeros.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "package/byte_source.h"
#include "package/format_constants.h"

namespace bw::package {

enum class HeaderKind {
  kDelta,          // 120-byte record, keys A and B, signed/digest bytes at 22/23
  kLanternhollow,  // 416-byte record, keys C and D, signed/digest bytes at 14/15
};

size_t RecordSize(HeaderKind kind);  // 120 or 416

// The 49 key bytes read from a public-key file; a missing or short file leaves
// them (or the rest of them) zero.
using KeyFileKey = std::array<uint8_t, kKeyFileKeySize>;

// Blowfish with this format's word order, on whole 8-byte blocks (`data.size()`
// must be a multiple of 8). The key schedule is the standard one; key bytes
// beyond the 72nd have no effect.
void BlowfishEncipher(std::span<const uint8_t> key, std::span<uint8_t> data);
void BlowfishDecipher(std::span<const uint8_t> key, std::span<uint8_t> data);

// Builds the plaintext descriptor for `record`: version 256, mode, signed
// flag and digest byte taken from the record, record length twice.
std::array<uint8_t, kDescriptorSize> MakeDescriptor(HeaderKind kind, uint8_t mode,
                                                    std::span<const uint8_t> record);

// Appends mode byte, checksum, descriptor and record (1 + 4 + 40 + N bytes),
// enciphered for modes 1 and 2 and verified by deciphering again. `key_file`
// is used for mode 2 only (nullptr = all zero). Returns 0, or 1 when the
// record has the wrong size, the mode is above 2 or the verification fails.
uint32_t WriteHeaderPair(HeaderKind kind, uint8_t mode, std::span<const uint8_t> record,
                         const KeyFileKey* key_file, std::vector<uint8_t>& out);

// The placeholder the encoder writes before the real header: mode 0, checksum
// 0xFFFFFFFF, descriptor and record in plain. Readers always reject it.
void WriteHeaderPairPlaceholder(HeaderKind kind, std::span<const uint8_t> record,
                                std::vector<uint8_t>& out);

struct HeaderPair {
  uint8_t mode = 0;
  std::array<uint8_t, kDescriptorSize> descriptor{};
  std::vector<uint8_t> record;  // N plaintext bytes
};

// Reads a pair from `bytes` (starting at the mode byte; bytes after 45 + N are
// ignored) → 0; 312 (mode above 2, or fewer bytes than the pair needs); 316
// (checksum 0xFFFFFFFF, or the deciphered plaintext does not match it).
// `key_file` is used for mode 2 (nullptr = all-zero key). `out` is only
// filled on success.
uint32_t ParseHeaderPair(std::span<const uint8_t> bytes, HeaderKind kind,
                         const KeyFileKey* key_file, HeaderPair& out);

// Reads the 45 + N bytes of a pair at the current position (just after its
// tag) and parses them → 0; 311 (no open package); else as ParseHeaderPair.
uint32_t ReadHeaderPair(ByteSource& in, HeaderKind kind, const KeyFileKey* key_file,
                        HeaderPair& out);

}  // namespace bw::package
