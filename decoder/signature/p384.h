// ECDSA over P-384 and the two digests, in the formats packages and key files
// use, over the system's cryptography (core/platform). The signed value is
// always the 48-byte e itself (a digest zero-padded by the caller), never
// hashed again here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/platform/digest.h"
#include "core/platform/ecdsa.h"
#include "decoder/signature/signature_constants.h"

namespace bw::signature {

struct KeyWiper {
  void operator()(platform::P384PrivateKey* key) const;
};
using PrivateKey = std::unique_ptr<platform::P384PrivateKey, KeyWiper>;

// A fresh P-384 key pair; null when the system cannot make one.
PrivateKey GenerateP384Key();

// The key of a PEM private key text; null unless it is a P-384 key that
// carries its public point.
PrivateKey PrivateKeyFromPem(std::string_view pem);

// The unencrypted PKCS#8 PEM text of a private key; empty on failure.
std::string PrivateKeyToPem(const PrivateKey& key);

// The public point in compressed form (prefix byte, then x big-endian).
bool CompressedPublicKey(const PrivateKey& key, uint8_t out[kPublicKeySize]);

// Signs the 48-byte value; r and s go to `signature` as 48 big-endian bytes each.
bool SignValue(const PrivateKey& key, const uint8_t value[kSignedValueSize],
               uint8_t signature[kSignatureSize]);

// Incremental MD5 or SHA-256 over a byte stream.
class RangeDigest {
 public:
  // `digest_kind` is kDigestMd5 or kDigestSha256; any other kind leaves the
  // object not ok().
  explicit RangeDigest(uint8_t digest_kind);

  bool ok() const { return digest_ != nullptr && digest_->ok(); }
  void Update(const uint8_t* data, size_t size);
  // The digest followed by zero bytes up to 48; `digest_size` (optional)
  // receives the digest's own length.
  bool FinishPadded(uint8_t out[kSignedValueSize], size_t* digest_size = nullptr);

 private:
  std::unique_ptr<platform::Digest> digest_;
};

}  // namespace bw::signature
