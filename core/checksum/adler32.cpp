#include "core/checksum/adler32.h"

namespace bw {

uint32_t Adler32(uint32_t adler, const void* data, size_t size) {
  constexpr uint32_t kModulus = 65521;
  constexpr size_t kMaxRun = 5552;  // largest run before the sums can overflow 32 bits
  const auto* p = static_cast<const uint8_t*>(data);
  // A seed of 0xFFFFFFFF starts both sums at 0xFFFF, above the modulus; they are
  // reduced first, so even zero bytes give 0x000E000E.
  uint32_t a = (adler & 0xFFFFu) % kModulus;
  uint32_t b = (adler >> 16) % kModulus;
  while (size > 0) {
    size_t run = size < kMaxRun ? size : kMaxRun;
    size -= run;
    while (run--) {
      a += *p++;
      b += a;
    }
    a %= kModulus;
    b %= kModulus;
  }
  return (b << 16) | a;
}

}  // namespace bw
