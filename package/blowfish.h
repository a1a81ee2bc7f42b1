// The Blowfish block cipher on two 32-bit halves, as the package headers use
// it. Portable, so every system enciphers with the same code and no system
// library has to provide a cipher this old.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace bw::package {

inline constexpr size_t kBlowfishPiWordCount = 18 + 4 * 256;
extern const uint32_t kBlowfishPiWords[kBlowfishPiWordCount];

class Blowfish {
 public:
  // Key bytes past the 72nd are ignored, the cipher's own limit. An empty key
  // leaves the initial tables unkeyed.
  explicit Blowfish(std::span<const uint8_t> key);
  ~Blowfish();  // wipes the schedule
  Blowfish(const Blowfish&) = delete;
  Blowfish& operator=(const Blowfish&) = delete;

  void Encipher(uint32_t& left, uint32_t& right) const;
  void Decipher(uint32_t& left, uint32_t& right) const;

 private:
  uint32_t F(uint32_t x) const {
    return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
  }

  std::array<uint32_t, 18> p_;
  std::array<std::array<uint32_t, 256>, 4> s_;
};

}  // namespace bw::package
