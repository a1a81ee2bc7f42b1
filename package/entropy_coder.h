// The byte-oriented entropy coder that packs the options record, the lists
// and the metadata: a 13-byte header, then the bytes stored as they are
// (type 16) or a canonical Huffman code of at most 12 bits (type 19).
//
// Stream header: type (1), uncompressed length n (4), payload length m (4),
// Adler-32 of the n bytes started from the caller's value (4), then m bytes.
// A stream occupies exactly 13 + m bytes; whatever follows it is not part of
// it, so callers may store a stream inside a larger, padded area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace bw::package {

struct EncodedStream {
  std::vector<uint8_t> bytes;  // the whole stream, header included
  uint32_t adler = 0;          // Adler-32 stored in the header (0 when the start value is 0)
};

// Codes `input`. The Adler-32 is continued from `adler_start` (the package
// always passes kAdlerSeed). An empty input yields the single byte 0; callers
// never store such a stream. Inputs of 4 GiB or more cannot be described by the
// header and come back as an empty `bytes` vector.
EncodedStream EntropyEncode(std::span<const uint8_t> input, uint32_t adler_start);

enum class EntropyStatus {
  kOk,
  kTruncated,     // header or payload runs past the given bytes
  kBadType,       // type outside 16..22, or 17/18 (never produced, refused)
  kCorrupt,       // payload does not decode
  kSizeMismatch,  // n differs from what the caller expects, or output length differs from n
};

struct DecodedStream {
  EntropyStatus status = EntropyStatus::kCorrupt;
  std::vector<uint8_t> bytes;  // n bytes on success
  uint32_t adler = 0;          // Adler-32 of the output continued from adler_start (0 when start is 0)
  size_t consumed = 0;         // 13 + m on success
};

// Decodes the stream at the front of `stream` (bytes after 13 + m are
// ignored). `expected_size` is the length the caller needs; a stream whose n
// differs is refused before anything is allocated, which also bounds the work
// an untrusted stream can cause. The caller compares `adler` with its own.
DecodedStream EntropyDecode(std::span<const uint8_t> stream, uint32_t adler_start,
                            size_t expected_size);

// The method byte of a stream lies in 16..22 (what readers test before they
// try to unpack a section).
bool IsStreamType(uint8_t first_byte);

}  // namespace bw::package
