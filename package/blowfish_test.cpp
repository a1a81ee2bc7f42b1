/*
 * Checks the Blowfish class two ways. First, fixed key, plaintext and ciphertext vectors must
 * encipher to the expected block and decipher back. Second, off Windows, random keys of many
 * lengths must encipher exactly as OpenSSL's Blowfish does.
 */
#include "package/blowfish.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#if !defined(_WIN32)
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>
#endif

namespace bw::package {
namespace {

// Splits a 64-bit block into its big-endian halves: `high` gives the left word.
uint32_t Word(uint64_t block, bool high) { return static_cast<uint32_t>(high ? block >> 32 : block); }

// The most significant byte comes first, matching how the vectors write keys.
std::vector<uint8_t> Bytes(uint64_t value) {
  std::vector<uint8_t> out(8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
  return out;
}

// Published vectors: key, plain block and cipher block, big-endian halves.
TEST(BlowfishTest, KnownVectorsRoundTrip) {
  struct Case {
    uint64_t key, plain, cipher;
  };
  const Case cases[] = {
      {0x0000000000000000, 0x0000000000000000, 0x4EF997456198DD78},
      {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0x51866FD5B85ECB8A},
      {0x3000000000000000, 0x1000000000000001, 0x7D856F9A613063F2},
      {0x0123456789ABCDEF, 0x1111111111111111, 0x61F9C3802281B096},
      {0xFEDCBA9876543210, 0x0123456789ABCDEF, 0x0ACEAB0FC6A0A28D},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> key = Bytes(c.key);
    // The 8-byte key is also the whole key, so none of these cases reach the 72-byte cap.
    const Blowfish cipher(key);
    uint32_t left = Word(c.plain, true), right = Word(c.plain, false);
    cipher.Encipher(left, right);
    EXPECT_EQ(left, Word(c.cipher, true)) << std::hex << c.key;
    EXPECT_EQ(right, Word(c.cipher, false)) << std::hex << c.key;
    cipher.Decipher(left, right);
    EXPECT_EQ(left, Word(c.plain, true));
    EXPECT_EQ(right, Word(c.plain, false));
  }
}

#if !defined(_WIN32)
// Keys of every length around the 72-byte limit give what the system's
// libcrypto gives, so packages written before keep their headers.
TEST(BlowfishTest, MatchesLibcryptoForEveryKeyLength) {
  // A fixed seed makes the keys and blocks the same on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  // Lengths below, at and above 72 check that bytes past the 72nd are ignored in the same way as
  // the reference.
  for (size_t length : {1, 8, 16, 49, 56, 71, 72, 73, 100, 200}) {
    std::vector<uint8_t> key(length);
    for (uint8_t& b : key) b = static_cast<uint8_t>(random());
    BF_KEY reference;
    BF_set_key(&reference, static_cast<int>(key.size()), key.data());
    const Blowfish cipher(key);
    for (int block = 0; block < 4; ++block) {
      // The reference enciphers this pair in place, so the same random words are copied into left
      // and right first.
      BF_LONG expected[2] = {static_cast<BF_LONG>(random()), static_cast<BF_LONG>(random())};
      uint32_t left = static_cast<uint32_t>(expected[0]), right = static_cast<uint32_t>(expected[1]);
      BF_encrypt(expected, &reference);
      cipher.Encipher(left, right);
      EXPECT_EQ(left, expected[0]) << "key length " << length;
      EXPECT_EQ(right, expected[1]) << "key length " << length;
    }
  }
}
#endif

}  // namespace
}  // namespace bw::package
