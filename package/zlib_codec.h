// Whole-buffer zlib-format (RFC 1950) deflate and inflate, the storage of
// QTB1 block data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace bw::package {

// Deflates `input` at `level` (the package uses 6) into a zlib stream.
std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> input, int level = 6);

// Inflates a zlib stream that must produce exactly `output.size()` bytes into
// `output`; false for a damaged stream or any other length.
bool ZlibDecompress(std::span<const uint8_t> stream, std::span<uint8_t> output);

}  // namespace bw::package
