// ECDSA over P-384 and the two digests, through libcrypto. The signed value is
// always the 48-byte e itself (a digest zero-padded by the caller), never
// hashed again here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "decoder/signature/signature_constants.h"

typedef struct evp_pkey_st EVP_PKEY;
typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace bw::signature {

struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const;
};
using PrivateKey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// A fresh P-384 key pair.
PrivateKey GenerateP384Key();

// The key of a PEM private key text; null unless it is an EC key on P-384.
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
  ~RangeDigest();
  RangeDigest(const RangeDigest&) = delete;
  RangeDigest& operator=(const RangeDigest&) = delete;

  bool ok() const { return ok_; }
  void Update(const uint8_t* data, size_t size);
  // The digest followed by zero bytes up to 48; `digest_size` (optional)
  // receives the digest's own length.
  bool FinishPadded(uint8_t out[kSignedValueSize], size_t* digest_size = nullptr);

 private:
  EVP_MD_CTX* ctx_ = nullptr;
  bool ok_ = false;
};

}  // namespace bw::signature
