/*
 * Tests the Blowfish routines and the header-pair writer and reader. Blowfish is checked against
 * known vectors, with each data word's bytes reversed, and against the key-length limit. Pairs of
 * both kinds are round-tripped in modes 0 to 2, and descriptors are checked for the signed flag
 * and digest byte. Damaged pairs must be rejected with a specific code, and the output record must
 * stay empty. Each test builds its inputs from the deterministic helpers below, so tests do not
 * depend on one another.
 */
#include "package/header_cipher.h"

#include <gtest/gtest.h>

#include "core/checksum/adler32.h"
#include "package/byte_io.h"
#include "package/cipher_keys.h"
#include "package/result_codes.h"

namespace bw::package {
namespace {

// Takes two hex digits at a time; because the loop needs i + 1 < size, a trailing odd digit is
// dropped ("0A1" gives {0x0A}), and std::stoi throws on a non-hex pair.
std::vector<uint8_t> Hex(std::string_view hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Published vectors are written with big-endian words; this format loads them
// little-endian, so each 4-byte word of plaintext and ciphertext is reversed.
std::vector<uint8_t> SwapWords(std::vector<uint8_t> bytes) {
  // Reverses every complete 4-byte group in place and leaves a shorter tail alone:
  // {1,2,3,4,5,6,7,8} becomes {4,3,2,1,8,7,6,5}.
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) std::reverse(bytes.begin() + i, bytes.begin() + i + 4);
  return bytes;
}

// Views the string's characters as bytes without copying, so the span is only valid while that
// string's storage lives.
std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(Blowfish, PublishedVectorsWithLittleEndianWords) {
  const struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } vectors[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
  };
  // Only plaintext and ciphertext are word-swapped; the key bytes go in unchanged, and each vector
  // is enciphered and then deciphered in the same buffer.
  for (const auto& v : vectors) {
    const auto key = Hex(v.key);
    auto data = SwapWords(Hex(v.plain));
    BlowfishEncipher(key, data);
    EXPECT_EQ(data, SwapWords(Hex(v.cipher))) << v.key;
    BlowfishDecipher(key, data);
    EXPECT_EQ(data, SwapWords(Hex(v.plain))) << v.key;
  }
}

// Key bytes are i * 7 + 1 reduced to a byte (index 71 gives 498 mod 256 = 242). Flipping index 72
// must not change the ciphertext, while flipping index 71 must, which pins the 72-byte limit
// exactly.
TEST(Blowfish, KeyBytesUpToTheSeventySecondTakeEffect) {
  std::vector<uint8_t> key(90);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 7 + 1);
  auto encipher = [](const std::vector<uint8_t>& k) {
    std::vector<uint8_t> block = {1, 2, 3, 4, 5, 6, 7, 8};
    BlowfishEncipher(k, block);
    return block;
  };
  const auto base = encipher(key);
  auto changed_72 = key;
  changed_72[72] ^= 0xFF;
  EXPECT_EQ(encipher(changed_72), base);
  auto changed_71 = key;
  changed_71[71] ^= 0xFF;
  EXPECT_NE(encipher(changed_71), base);
}

// Fills the record with i * 13 + 5 reduced to a byte, so each kind's size comes from RecordSize
// and no byte pattern is special.
std::vector<uint8_t> SampleRecord(HeaderKind kind) {
  std::vector<uint8_t> record(RecordSize(kind));
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i * 13 + 5);
  return record;
}

TEST(HeaderPair, RoundTripsInEveryMode) {
  KeyFileKey key_file{};
  // Key bytes run from 0xA0 to 0xD0 across the 49 positions, so no key byte is zero.
  for (size_t i = 0; i < key_file.size(); ++i) key_file[i] = static_cast<uint8_t>(0xA0 + i);
  for (HeaderKind kind : {HeaderKind::kDelta, HeaderKind::kLanternhollow}) {
    const auto record = SampleRecord(kind);
    for (uint8_t mode : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
      // The two leading bytes check that WriteHeaderPair appends after existing content instead of
      // replacing it; the pair is viewed from offset 2.
      std::vector<uint8_t> bytes = {9, 9};  // the pair is appended after what is there
      ASSERT_EQ(WriteHeaderPair(kind, mode, record, &key_file, bytes), 0u);
      // 45 is 1 mode byte, 4 checksum bytes and the 40-byte descriptor ahead of the record.
      ASSERT_EQ(bytes.size(), 2 + 45 + record.size());
      const std::span<const uint8_t> pair(bytes.data() + 2, bytes.size() - 2);
      EXPECT_EQ(pair[0], mode);
      // Modes 1 and 2 must not leave the record readable at offset 45; mode 0 stores it plain, so
      // it is skipped.
      if (mode != 0) {
        EXPECT_FALSE(std::equal(record.begin(), record.end(), pair.begin() + 45));
      }
      HeaderPair read;
      ASSERT_EQ(ParseHeaderPair(pair, kind, &key_file, read), 0u) << int(mode);
      EXPECT_EQ(read.record, record);
      EXPECT_EQ(read.mode, mode);
      // The descriptor must hold version 256 in bytes 0 to 1, the mode in byte 3, and the record
      // length as a 64-bit value at both offset 8 and offset 16.
      EXPECT_EQ(LoadU16(read.descriptor.data()), 256);
      EXPECT_EQ(read.descriptor[3], mode);
      EXPECT_EQ(LoadU64(read.descriptor.data() + 8), record.size());
      EXPECT_EQ(LoadU64(read.descriptor.data() + 16), record.size());
      // Changing only the last key byte (index 48), or passing no key, must fail the checksum, so
      // every key-file byte affects deciphering.
      if (mode == 2) {
        KeyFileKey other = key_file;
        other[48] ^= 1;
        EXPECT_EQ(ParseHeaderPair(pair, kind, &other, read), kPairBadChecksum);
        EXPECT_EQ(ParseHeaderPair(pair, kind, nullptr, read), kPairBadChecksum);
      }
    }
  }
}

// Byte 4 is 1 only when the signed byte is 1 and the digest is 16 or 17: {1,18} and {0,17} give 0.
// Byte 5 copies the digest in every case.
TEST(HeaderPair, DescriptorCarriesSignedFlagAndDigest) {
  auto record = SampleRecord(HeaderKind::kLanternhollow);
  const struct {
    uint8_t signed_byte, digest, flag;
  } cases[] = {{1, 16, 1}, {1, 17, 1}, {1, 18, 0}, {0, 17, 0}};
  for (const auto& c : cases) {
    record[14] = c.signed_byte;
    record[15] = c.digest;
    const auto d = MakeDescriptor(HeaderKind::kLanternhollow, 1, record);
    EXPECT_EQ(d[4], c.flag);
    EXPECT_EQ(d[5], c.digest);
  }
  // Delta records take the signed and digest bytes from offsets 22 and 23 instead of 14 and 15.
  auto delta = SampleRecord(HeaderKind::kDelta);
  delta[22] = 0;
  delta[23] = 0;
  const auto d = MakeDescriptor(HeaderKind::kDelta, 1, delta);
  EXPECT_EQ(d[4], 0);
  EXPECT_EQ(d[5], 0);
}

TEST(HeaderPair, RejectsDamagedPairs) {
  const auto record = SampleRecord(HeaderKind::kDelta);
  std::vector<uint8_t> good;
  // Mode 1 uses the built-in keys, so passing no key file still yields a valid pair.
  ASSERT_EQ(WriteHeaderPair(HeaderKind::kDelta, 1, record, nullptr, good), 0u);

  // Keys A and B swapped: deciphers to garbage, caught by the checksum.
  const auto plain_descriptor = MakeDescriptor(HeaderKind::kDelta, 1, record);
  // The descriptor and record are enciphered with keys B and A, the opposite of the writer's
  // pairing.
  std::vector<uint8_t> swapped_descriptor(plain_descriptor.begin(), plain_descriptor.end());
  std::vector<uint8_t> swapped_record = record;
  BlowfishEncipher(Bytes(kBuiltInKeyB), swapped_descriptor);
  BlowfishEncipher(Bytes(kBuiltInKeyA), swapped_record);
  // Reusing the good pair's mode byte and checksum means only the swapped encipherment differs.
  std::vector<uint8_t> swapped(good.begin(), good.begin() + 5);
  AppendBytes(swapped, swapped_descriptor);
  AppendBytes(swapped, swapped_record);

  std::vector<uint8_t> placeholder;
  WriteHeaderPairPlaceholder(HeaderKind::kDelta, record, placeholder);
  // Copies the good pair and overwrites bytes starting at `at`; the caller must keep the patch
  // inside the pair.
  auto with = [&good](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> v = good;
    std::copy(bytes.begin(), bytes.end(), v.begin() + static_cast<std::ptrdiff_t>(at));
    return v;
  };
  // One byte short of 45 + 120 must count as short, not as a checksum failure.
  const std::vector<uint8_t> short_record(good.begin(), good.end() - 1);

  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t code;
  } cases[] = {
      {"swapped keys", swapped, kPairBadChecksum},
      {"placeholder", placeholder, kPairBadChecksum},
      {"checksum 0xFFFFFFFF", with(1, {0xFF, 0xFF, 0xFF, 0xFF}), kPairBadChecksum},
      {"mode 3", with(0, {3}), kPairBadModeOrShort},
      {"flipped record bit", with(100, {static_cast<uint8_t>(good[100] ^ 0x10)}), kPairBadChecksum},
      {"short record", short_record, kPairBadModeOrShort},
      {"empty", {}, kPairBadModeOrShort},
  };
  for (const auto& c : cases) {
    HeaderPair out;
    EXPECT_EQ(ParseHeaderPair(c.bytes, HeaderKind::kDelta, nullptr, out), c.code) << c.what;
    // `out` is only filled on success, so every rejected case must leave its record empty.
    EXPECT_TRUE(out.record.empty()) << c.what;
  }
}

// A 121-byte delta record and mode 3 must both return 1 without appending anything to `out`.
TEST(HeaderPair, WriterRefusesWrongSizeAndMode) {
  std::vector<uint8_t> out;
  EXPECT_EQ(WriteHeaderPair(HeaderKind::kDelta, 1, std::vector<uint8_t>(121), nullptr, out), 1u);
  EXPECT_EQ(WriteHeaderPair(HeaderKind::kDelta, 3, std::vector<uint8_t>(120), nullptr, out), 1u);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace bw::package
