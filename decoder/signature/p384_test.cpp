#include "decoder/signature/p384.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/signature/p384_point.h"
#include "decoder/signature/package_signature.h"

#if !defined(_WIN32)
#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#endif

namespace bw::signature {
namespace {

struct SignedValue {
  uint8_t value[kSignedValueSize] = {};
  uint8_t signature[kSignatureSize] = {};
  uint8_t public_key[kPublicKeySize] = {};
};

SignedValue SignDigestOf(const PrivateKey& key, const char* text, uint8_t kind) {
  SignedValue out;
  RangeDigest digest(kind);
  digest.Update(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
  EXPECT_TRUE(digest.FinishPadded(out.value));
  EXPECT_TRUE(SignValue(key, out.value, out.signature));
  EXPECT_TRUE(CompressedPublicKey(key, out.public_key));
  return out;
}

TEST(P384, SignedValueVerifiesAndAnyChangeBreaksIt) {
  PrivateKey key = GenerateP384Key();
  ASSERT_TRUE(key);
  for (uint8_t kind : {kDigestMd5, kDigestSha256}) {
    SignedValue s = SignDigestOf(key, "lists and blocks", kind);
    EXPECT_TRUE(VerifySignedValue(s.value, s.signature, s.public_key));

    SignedValue v = s;
    v.value[0] ^= 1;
    EXPECT_FALSE(VerifySignedValue(v.value, v.signature, v.public_key));
    v = s;
    v.signature[kScalarSize + 7] ^= 0x40;
    EXPECT_FALSE(VerifySignedValue(v.value, v.signature, v.public_key));
    // The other parity prefix names the negated point.
    v = s;
    v.public_key[0] = v.public_key[0] == kPrefixEvenY ? kPrefixOddY : kPrefixEvenY;
    EXPECT_FALSE(VerifySignedValue(v.value, v.signature, v.public_key));
    v = s;
    v.public_key[0] = 0x04;
    EXPECT_FALSE(VerifySignedValue(v.value, v.signature, v.public_key));
  }
}

TEST(P384, DigestIsZeroPaddedAtTheEnd) {
  RangeDigest md5(kDigestMd5);
  uint8_t value[kSignedValueSize];
  size_t size = 0;
  ASSERT_TRUE(md5.FinishPadded(value, &size));
  EXPECT_EQ(size, kMd5Size);
  // MD5 of nothing.
  const uint8_t expected[16] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
  EXPECT_EQ(std::memcmp(value, expected, 16), 0);
  for (size_t i = kMd5Size; i < kSignedValueSize; ++i) EXPECT_EQ(value[i], 0) << i;

  EXPECT_FALSE(RangeDigest(18).ok());
}

TEST(P384, UnpaddedDigestSignedAsIsDoesNotVerify) {
  PrivateKey key = GenerateP384Key();
  SignedValue s = SignDigestOf(key, "payload", kDigestSha256);
  // A signer that hands the bare 32-byte digest to ECDSA signs a different
  // integer e (the digest as the low-order bytes), which must not pass.
  uint8_t shifted[kSignedValueSize] = {};
  std::memcpy(shifted + (kSignedValueSize - kSha256Size), s.value, kSha256Size);
  SignedValue bare = s;
  ASSERT_TRUE(SignValue(key, shifted, bare.signature));
  EXPECT_FALSE(VerifySignedValue(s.value, bare.signature, s.public_key));
}

TEST(P384, ZeroOrOversizedScalarsAreRejected) {
  PrivateKey key = GenerateP384Key();
  SignedValue s = SignDigestOf(key, "x", kDigestSha256);
  SignedValue v = s;
  std::memset(v.signature, 0, kScalarSize);
  EXPECT_FALSE(VerifySignedValue(v.value, v.signature, v.public_key));
  v = s;
  std::memset(v.signature + kScalarSize, 0xFF, kScalarSize);
  EXPECT_FALSE(VerifySignedValue(v.value, v.signature, v.public_key));
}

std::vector<uint8_t> FromHex(std::string_view hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

TEST(P384, ASignatureMadeByAnotherImplementationVerifies) {
  // SHA-256 of "lists and blocks", zero-padded, signed by OpenSSL's command
  // line tool; this needs no signing on the system under test.
  const std::vector<uint8_t> value =
      FromHex("da13507101ba5798034bb8c7024fd72ad6386533d165da7fdea140d4aa89051b00000000000000000000000000000000");
  const std::vector<uint8_t> signature = FromHex(
      "1959fc84265c1e37fd0c9d0156e524578efcc799ea07e8792a98df4f8ec5804c82a35a49b642ebd45898ddfb1e4512a0"
      "f827907aad05b9da24f5af105b00d1abe5012b422a95191e9eced7f8492de4b0d9aed754e30aa66a79bae712ef929e6e");
  const std::vector<uint8_t> key = FromHex(
      "03b014b914912320d42f48a073391d2850b11b2c34654ef58ee9a766d96a8a3b74571fa3e4669cbcc36f0df89185b80eb3");
  ASSERT_EQ(value.size(), kSignedValueSize);
  ASSERT_EQ(signature.size(), kSignatureSize);
  ASSERT_EQ(key.size(), kPublicKeySize);
  EXPECT_TRUE(VerifySignedValue(value.data(), signature.data(), key.data()));

  struct Change {
    const char* what;
    size_t part;  // 0 value, 1 signature, 2 key
    size_t offset;
    uint8_t mask;
  } const changes[] = {
      {"value", 0, 3, 0x01},     {"padding", 0, 40, 0x80}, {"r", 1, 0, 0x10},
      {"s", 1, 95, 0x01},        {"key parity", 2, 0, 0x01}, {"key x", 2, 20, 0x04},
  };
  for (const Change& c : changes) {
    std::vector<uint8_t> parts[] = {value, signature, key};
    parts[c.part][c.offset] ^= c.mask;
    EXPECT_FALSE(VerifySignedValue(parts[0].data(), parts[1].data(), parts[2].data())) << c.what;
  }
}

TEST(P384, PemRoundTripKeepsTheKeyAndRefusesOtherText) {
  PrivateKey key = GenerateP384Key();
  ASSERT_TRUE(key);
  const std::string pem = PrivateKeyToPem(key);
  ASSERT_NE(pem.find("BEGIN PRIVATE KEY"), std::string::npos);
  PrivateKey back = PrivateKeyFromPem(pem);
  ASSERT_TRUE(back);
  EXPECT_EQ(std::memcmp(key.get(), back.get(), sizeof *key), 0);

  std::string damaged = pem;
  damaged[40] = damaged[40] == 'A' ? 'B' : 'A';
  for (const std::string& text : {std::string("not a key"), pem.substr(0, pem.size() / 2), damaged,
                                  std::string("-----BEGIN PRIVATE KEY-----\n*\n-----END PRIVATE KEY-----\n")}) {
    EXPECT_FALSE(PrivateKeyFromPem(text)) << text;
  }
}

TEST(P384, CompressedPointsComeBackWhole) {
  // Keys from the system give points of both parities; each must decompress
  // to the y it had, and the other prefix to the negated point.
  bool seen_parity[2] = {};
  for (int i = 0; i < 8; ++i) {
    PrivateKey key = GenerateP384Key();
    ASSERT_TRUE(key);
    uint8_t compressed[kPublicKeySize];
    ASSERT_TRUE(CompressedPublicKey(key, compressed));
    seen_parity[compressed[0] & 1] = true;
    platform::P384PublicKey point;
    ASSERT_TRUE(DecompressP384Point(compressed, point));
    EXPECT_EQ(std::memcmp(&point, &key->public_key, sizeof point), 0);
    compressed[0] ^= 1;
    ASSERT_TRUE(DecompressP384Point(compressed, point));
    EXPECT_EQ(std::memcmp(point.x, key->public_key.x, sizeof point.x), 0);
    EXPECT_NE(std::memcmp(point.y, key->public_key.y, sizeof point.y), 0);
  }
  EXPECT_TRUE(seen_parity[0] || seen_parity[1]);

  struct Case {
    uint8_t prefix;
    uint8_t fill;  // every byte of x
    uint8_t last;  // then its last byte
  } const refused[] = {
      {0x04, 0x00, 0x01},  // not a compressed prefix
      {0x02, 0xff, 0xff},  // x above p
      {0x03, 0x00, 0x01},  // x = 1: no point has it (1 − 3 + b is no square)
  };
  for (const Case& c : refused) {
    uint8_t compressed[kPublicKeySize];
    compressed[0] = c.prefix;
    std::memset(compressed + 1, c.fill, kPublicKeySize - 1);
    compressed[kPublicKeySize - 1] = c.last;
    platform::P384PublicKey point;
    EXPECT_FALSE(DecompressP384Point(compressed, point)) << int(c.prefix) << " " << int(c.fill);
  }
}

#if !defined(_WIN32)
struct LibcryptoKey {
  struct Free {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  };
  std::unique_ptr<EVP_PKEY, Free> key;
  explicit LibcryptoKey(const char* curve) : key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", curve)) {}

  std::string Pem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    std::string out;
    if (PEM_write_bio_PKCS8PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1) {
      char* data = nullptr;
      const long size = BIO_get_mem_data(bio, &data);
      out.assign(data, static_cast<size_t>(size));
    }
    BIO_free(bio);
    return out;
  }
  std::vector<uint8_t> Point(const char* format) const {
    EVP_PKEY_set_utf8_string_param(key.get(), OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT, format);
    std::vector<uint8_t> point(1 + 2 * kScalarSize);
    size_t length = 0;
    EXPECT_EQ(EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size(),
                                              &length), 1);
    point.resize(length);
    return point;
  }
};

TEST(P384, PointsAndKeysAgreeWithLibcrypto) {
  for (int i = 0; i < 8; ++i) {
    LibcryptoKey theirs("P-384");
    ASSERT_TRUE(theirs.key);
    const std::vector<uint8_t> compressed = theirs.Point("compressed");
    const std::vector<uint8_t> whole = theirs.Point("uncompressed");
    ASSERT_EQ(compressed.size(), kPublicKeySize);
    platform::P384PublicKey point;
    ASSERT_TRUE(DecompressP384Point(compressed.data(), point));
    EXPECT_EQ(std::memcmp(point.x, whole.data() + 1, kScalarSize), 0);
    EXPECT_EQ(std::memcmp(point.y, whole.data() + 1 + kScalarSize, kScalarSize), 0);

    // Their key file signs here, and ours reads there with the same point.
    PrivateKey mine = PrivateKeyFromPem(theirs.Pem());
    ASSERT_TRUE(mine);
    EXPECT_EQ(std::memcmp(&mine->public_key, &point, sizeof point), 0);
    SignedValue s = SignDigestOf(mine, "interchange", kDigestSha256);
    EXPECT_TRUE(VerifySignedValue(s.value, s.signature, compressed.data()));
  }
  PrivateKey mine = GenerateP384Key();
  const std::string pem = PrivateKeyToPem(mine);
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  LibcryptoKey read_back("P-384");
  read_back.key.reset(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  ASSERT_TRUE(read_back.key);
  uint8_t compressed[kPublicKeySize];
  ASSERT_TRUE(CompressedPublicKey(mine, compressed));
  EXPECT_EQ(read_back.Point("compressed"), std::vector<uint8_t>(compressed, compressed + kPublicKeySize));

  LibcryptoKey p256("P-256");
  EXPECT_FALSE(PrivateKeyFromPem(p256.Pem()));
}
#endif

}  // namespace
}  // namespace bw::signature
