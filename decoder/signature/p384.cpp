/*
 * Wraps the platform's P-384 ECDSA and digest calls in the sizes and formats of the signature
 * code. Keys live in unique pointers whose deleter wipes the private scalar. Public keys travel
 * compressed through CompressP384Point and DecompressP384Point. RangeDigest produces the 48-byte
 * value that SignValue signs and VerifySignedValue checks.
 */
#include "decoder/signature/p384.h"

#include <cstring>
#include <vector>

#include "decoder/signature/p384_point.h"
#include "decoder/signature/package_signature.h"
#include "decoder/signature/private_key_pem.h"

namespace bw::signature {

// Ties the signature format's sizes to the platform's, so the fixed arrays passed through here
// match.
static_assert(kPublicKeySize == kCompressedPointSize && kSignatureSize == platform::kP384SignatureSize &&
              kSignedValueSize == platform::kP384FieldSize);

void KeyWiper::operator()(platform::P384PrivateKey* key) const {
  // The private scalar must not linger in freed memory.
  volatile uint8_t* bytes = key->d;
  for (size_t i = 0; i < sizeof key->d; ++i) bytes[i] = 0;
  delete key;
}

PrivateKey GenerateP384Key() {
  PrivateKey key(new platform::P384PrivateKey);
  // Returning null destroys key, so the deleter wipes a partly filled key too.
  if (!platform::GenerateP384Key(*key)) return nullptr;
  return key;
}

PrivateKey PrivateKeyFromPem(std::string_view pem) {
  PrivateKey key(new platform::P384PrivateKey);
  if (!DecodePrivateKeyPem(pem, *key)) return nullptr;
  return key;
}

std::string PrivateKeyToPem(const PrivateKey& key) { return key ? EncodePrivateKeyPem(*key) : std::string(); }

bool CompressedPublicKey(const PrivateKey& key, uint8_t out[kPublicKeySize]) {
  if (!key) return false;
  CompressP384Point(key->public_key, out);
  return true;
}

bool SignValue(const PrivateKey& key, const uint8_t value[kSignedValueSize],
               uint8_t signature[kSignatureSize]) {
  return key && platform::SignP384(*key, value, signature);
}

bool VerifySignedValue(const uint8_t value[kSignedValueSize], const uint8_t signature[kSignatureSize],
                       const uint8_t public_key[kPublicKeySize]) {
  platform::P384PublicKey point;
  // A malformed or off-curve compressed key fails decompression, and verification is then not
  // attempted.
  return DecompressP384Point(public_key, point) && platform::VerifyP384(point, value, signature);
}

RangeDigest::RangeDigest(uint8_t digest_kind) {
  // Any other kind leaves digest_ null, so ok() is false.
  if (digest_kind == kDigestMd5) digest_ = std::make_unique<platform::Digest>(platform::DigestKind::kMd5);
  if (digest_kind == kDigestSha256) digest_ = std::make_unique<platform::Digest>(platform::DigestKind::kSha256);
}

void RangeDigest::Update(const uint8_t* data, size_t size) {
  if (ok() && size > 0) digest_->Update(data, size);
}

bool RangeDigest::FinishPadded(uint8_t out[kSignedValueSize], size_t* digest_size) {
  if (!ok()) return false;
  const std::vector<uint8_t> digest = digest_->Finish();
  // MD5's 16 bytes become 16 digest bytes followed by 32 zeros; SHA-256's 32 bytes get 16 zeros.
  if (digest.empty() || digest.size() > kSignedValueSize) return false;
  std::memset(out, 0, kSignedValueSize);
  std::memcpy(out, digest.data(), digest.size());
  if (digest_size != nullptr) *digest_size = digest.size();
  return true;
}

}  // namespace bw::signature
