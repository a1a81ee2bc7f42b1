// Adler-32 as the package format uses it: guards headers, lists, options,
// metadata and entropy-coded streams, always started from 0xFFFFFFFF.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bw {

inline constexpr uint32_t kAdlerSeed = 0xFFFFFFFFu;

// Continues an Adler-32 from `adler` (low sum in the low half, high sum in the
// high half) over `size` more bytes; chaining two calls equals one call.
uint32_t Adler32(uint32_t adler, const void* data, size_t size);

}  // namespace bw
