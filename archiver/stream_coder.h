// Adaptive arithmetic coding of one stream of a block. Each stream is coded
// on its own with fresh models, so the seven streams of a block (each at
// most one stream buffer) are coded in one pass into fixed buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bw::archiver {

// Codes `size` bytes. Returns the full coded size; only the first `capacity`
// bytes are stored in `out`, so a stream that does not shrink is still
// measured (the caller stores it raw then).
size_t EncodeStream(const uint8_t* in, size_t size, uint8_t* out, size_t capacity);

// Decodes exactly `raw_size` bytes from a payload of `coded_size` bytes.
// False when the payload runs out before that or names a class no encoder
// writes: the stream is corrupt.
bool DecodeStream(const uint8_t* in, size_t coded_size, uint8_t* out, size_t raw_size);

}  // namespace bw::archiver
