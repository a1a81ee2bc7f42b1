#include "core/checksum/crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(_M_X64)
#include <nmmintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#else
#include <cpuid.h>
#endif
#define BW_HAVE_X86_CRC 1
#endif

namespace bw {
namespace {

constexpr uint32_t kReflectedPolynomial = 0x82F63B78u;

// Slicing-by-8 tables: table[k][b] is the CRC of byte b followed by k zero bytes.
struct Tables {
  std::array<std::array<uint32_t, 256>, 8> t{};
  constexpr Tables() {
    for (uint32_t b = 0; b < 256; ++b) {
      uint32_t c = b;
      for (int i = 0; i < 8; ++i) c = (c >> 1) ^ ((c & 1u) ? kReflectedPolynomial : 0u);
      t[0][b] = c;
    }
    for (uint32_t b = 0; b < 256; ++b)
      for (size_t k = 1; k < 8; ++k) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFFu];
  }
};
constexpr Tables kTables;

uint64_t LoadLe64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

uint32_t Crc32cPortable(uint32_t crc, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t c = ~crc;
  const auto& t = kTables.t;
  while (size >= 8) {
    const uint64_t w = LoadLe64(p) ^ c;
    c = t[7][w & 0xFF] ^ t[6][(w >> 8) & 0xFF] ^ t[5][(w >> 16) & 0xFF] ^ t[4][(w >> 24) & 0xFF] ^
        t[3][(w >> 32) & 0xFF] ^ t[2][(w >> 40) & 0xFF] ^ t[1][(w >> 48) & 0xFF] ^ t[0][w >> 56];
    p += 8;
    size -= 8;
  }
  while (size--) c = (c >> 8) ^ t[0][(c ^ *p++) & 0xFFu];
  return ~c;
}

#if BW_HAVE_X86_CRC
namespace {

// The instruction takes three cycles but can start one every cycle, so one
// chain of it runs at a third of its speed. Three chains run over three
// neighbouring blocks, and the first two are then moved past the bytes that
// follow them ("shifted" over that many zero bytes, a linear map of the
// register held as four 256-entry tables) and folded into the third.
constexpr size_t kShortBlock = 256;
constexpr size_t kLongBlock = 8192;

struct ShiftTables {
  std::array<std::array<uint32_t, 256>, 4> t{};
};

__attribute__((target("sse4.2"))) uint32_t OverZeros(uint32_t reg, size_t bytes) {
  uint64_t c = reg;
  for (size_t i = 0; i < bytes; i += 8) c = _mm_crc32_u64(c, 0);
  return static_cast<uint32_t>(c);
}

ShiftTables MakeShiftTables(size_t bytes) {
  uint32_t bit_image[32];
  for (int b = 0; b < 32; ++b) bit_image[b] = OverZeros(uint32_t{1} << b, bytes);
  ShiftTables tables;
  for (int k = 0; k < 4; ++k) {
    for (uint32_t v = 0; v < 256; ++v) {
      uint32_t image = 0;
      for (int b = 0; b < 8; ++b)
        if ((v >> b) & 1u) image ^= bit_image[8 * k + b];
      tables.t[static_cast<size_t>(k)][v] = image;
    }
  }
  return tables;
}

uint32_t Shift(const ShiftTables& tables, uint32_t reg) {
  const auto& t = tables.t;
  return t[0][reg & 0xFF] ^ t[1][(reg >> 8) & 0xFF] ^ t[2][(reg >> 16) & 0xFF] ^ t[3][reg >> 24];
}

// Runs `block`-byte blocks three at a time while at least three remain.
template <size_t kBlock>
__attribute__((target("sse4.2"))) uint64_t ThreeChains(uint64_t c, const uint8_t*& p, size_t& size,
                                                        const ShiftTables& tables) {
  while (size >= 3 * kBlock) {
    uint64_t c1 = 0;
    uint64_t c2 = 0;
    for (size_t i = 0; i < kBlock; i += 8) {
      uint64_t w[3];
      std::memcpy(&w[0], p + i, 8);
      std::memcpy(&w[1], p + kBlock + i, 8);
      std::memcpy(&w[2], p + 2 * kBlock + i, 8);
      c = _mm_crc32_u64(c, w[0]);
      c1 = _mm_crc32_u64(c1, w[1]);
      c2 = _mm_crc32_u64(c2, w[2]);
    }
    c = Shift(tables, static_cast<uint32_t>(c)) ^ c1;
    c = Shift(tables, static_cast<uint32_t>(c)) ^ c2;
    p += 3 * kBlock;
    size -= 3 * kBlock;
  }
  return c;
}

}  // namespace

__attribute__((target("sse4.2"))) uint32_t Crc32cHardware(uint32_t crc, const void* data, size_t size) {
  static const ShiftTables long_shift = MakeShiftTables(kLongBlock);
  static const ShiftTables short_shift = MakeShiftTables(kShortBlock);
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t c = ~crc;
  c = ThreeChains<kLongBlock>(c, p, size, long_shift);
  c = ThreeChains<kShortBlock>(c, p, size, short_shift);
  while (size >= 8) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    c = _mm_crc32_u64(c, w);
    p += 8;
    size -= 8;
  }
  auto c32 = static_cast<uint32_t>(c);
  while (size--) c32 = _mm_crc32_u8(c32, *p++);
  return ~c32;
}

bool Crc32cHardwareAvailable() {
  // Asked directly, once: __builtin_cpu_supports would link the compiler's
  // processor survey into every library, each running it at load, and
  // every question it asks the processor is a costly exit on a virtual machine.
  static const bool available = [] {
    constexpr unsigned kSse42 = 1u << 20;  // leaf 1, ECX
#if defined(_MSC_VER)
    int regs[4] = {};
    __cpuid(regs, 1);
    return (static_cast<unsigned>(regs[2]) & kSse42) != 0;
#else
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & kSse42) != 0;
#endif
  }();
  return available;
}
#else
uint32_t Crc32cHardware(uint32_t crc, const void* data, size_t size) { return Crc32cPortable(crc, data, size); }
bool Crc32cHardwareAvailable() { return false; }
#endif

uint32_t Crc32c(uint32_t crc, const void* data, size_t size) {
  return Crc32cHardwareAvailable() ? Crc32cHardware(crc, data, size) : Crc32cPortable(crc, data, size);
}

}  // namespace bw
