#include "core/checksum/adler32.h"

#include <libdeflate.h>

namespace bw {

uint32_t Adler32(uint32_t adler, const void* data, size_t size) {
  constexpr uint32_t kModulus = 65521;
  // The seed 0xFFFFFFFF starts both sums at 0xFFFF, above the modulus. They
  // are reduced before any byte, so even zero bytes give 0x000E000E (libdeflate
  // would hand the seed back unreduced), and the vectorised sum only ever
  // starts from sums below the modulus, as it was written for.
  const uint32_t a = (adler & 0xFFFFu) % kModulus;
  const uint32_t b = (adler >> 16) % kModulus;
  const uint32_t reduced = b << 16 | a;
  if (size == 0) return reduced;
  return libdeflate_adler32(reduced, data, size);
}

}  // namespace bw
