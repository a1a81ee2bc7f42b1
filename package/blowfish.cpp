#include "package/blowfish.h"

#include <algorithm>
#include <utility>

namespace bw::package {

// Key schedule: P and S are first loaded from the constant table. The key is cycled over P, and
// then a zero block is enciphered again and again. Each result overwrites the next two P words,
// then all of S, so every table entry depends on the key. With an empty key the XOR step is
// skipped, but the expansion still runs.
Blowfish::Blowfish(std::span<const uint8_t> key) {
  std::copy_n(kBlowfishPiWords, p_.size(), p_.begin());
  for (size_t box = 0; box < s_.size(); ++box)
    std::copy_n(kBlowfishPiWords + p_.size() + box * 256, 256, s_[box].begin());
  key = key.first(std::min<size_t>(key.size(), 72));
  if (!key.empty()) {
    // The key, repeated as often as needed, is folded into the P-array four
    // bytes (big-endian) at a time.
    size_t at = 0;
    for (uint32_t& word : p_) {
      uint32_t k = 0;
      for (int i = 0; i < 4; ++i) {
        k = (k << 8) | key[at];
        at = (at + 1) % key.size();
      }
      word ^= k;
    }
  }
  uint32_t left = 0;
  uint32_t right = 0;
  for (size_t i = 0; i < p_.size(); i += 2) {
    Encipher(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (size_t i = 0; i < box.size(); i += 2) {
      Encipher(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

Blowfish::~Blowfish() {
  // Volatile stores, so the wipe of a schedule nobody reads again stays.
  volatile uint32_t* p = p_.data();
  for (size_t i = 0; i < p_.size(); ++i) p[i] = 0;
  for (auto& box : s_) {
    volatile uint32_t* s = box.data();
    for (size_t i = 0; i < box.size(); ++i) s[i] = 0;
  }
}

void Blowfish::Encipher(uint32_t& left, uint32_t& right) const {
  uint32_t l = left;
  uint32_t r = right;
  // Two rounds per pass, with the halves' roles swapped in the second, so no explicit swap is
  // needed between rounds.
  for (size_t i = 0; i < 16; i += 2) {
    l ^= p_[i];
    r ^= F(l);
    r ^= p_[i + 1];
    l ^= F(r);
  }
  // The final swap is undone and the last two P words are applied, P[17] to the left output and
  // P[16] to the right.
  left = r ^ p_[17];
  right = l ^ p_[16];
}

void Blowfish::Decipher(uint32_t& left, uint32_t& right) const {
  uint32_t l = left;
  uint32_t r = right;
  // The same rounds as Encipher with the P words taken in reverse, from P[17] down to P[2]; P[0]
  // and P[1] finish the block.
  for (size_t i = 17; i > 1; i -= 2) {
    l ^= p_[i];
    r ^= F(l);
    r ^= p_[i - 1];
    l ^= F(r);
  }
  left = r ^ p_[0];
  right = l ^ p_[1];
}

}  // namespace bw::package
