#include "decoder/signature/p384.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>

#include "decoder/signature/package_signature.h"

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

TEST(P384, PemRoundTripKeepsTheKeyAndRefusesOtherCurves) {
  PrivateKey key = GenerateP384Key();
  const std::string pem = PrivateKeyToPem(key);
  ASSERT_NE(pem.find("BEGIN PRIVATE KEY"), std::string::npos);
  PrivateKey back = PrivateKeyFromPem(pem);
  ASSERT_TRUE(back);
  uint8_t a[kPublicKeySize], b[kPublicKeySize];
  ASSERT_TRUE(CompressedPublicKey(key, a));
  ASSERT_TRUE(CompressedPublicKey(back, b));
  EXPECT_EQ(std::memcmp(a, b, kPublicKeySize), 0);

  EXPECT_FALSE(PrivateKeyFromPem("not a key"));
  PrivateKey p256(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  const std::string p256_pem = PrivateKeyToPem(p256);
  ASSERT_FALSE(p256_pem.empty());
  EXPECT_FALSE(PrivateKeyFromPem(p256_pem));
}

}  // namespace
}  // namespace bw::signature
