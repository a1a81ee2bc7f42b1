#include "decoder/signature/p384.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <cstring>
#include <vector>

#include "decoder/signature/package_signature.h"

namespace bw::signature {
namespace {

constexpr char kCurveName[] = "secp384r1";

struct CtxDeleter {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
struct SigDeleter {
  void operator()(ECDSA_SIG* sig) const { ECDSA_SIG_free(sig); }
};
struct BnDeleter {
  void operator()(BIGNUM* bn) const { BN_free(bn); }
};
struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct ParamBldDeleter {
  void operator()(OSSL_PARAM_BLD* bld) const { OSSL_PARAM_BLD_free(bld); }
};
struct ParamDeleter {
  void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};

bool IsP384(EVP_PKEY* key) {
  if (key == nullptr || EVP_PKEY_get_base_id(key) != EVP_PKEY_EC) return false;
  char name[64] = {};
  size_t length = 0;
  if (EVP_PKEY_get_group_name(key, name, sizeof name, &length) != 1) return false;
  return std::strcmp(name, kCurveName) == 0;
}

// A public key from the compressed point; null when the bytes are not a point
// of the curve (an x without a square root, a bad prefix).
PrivateKey PublicKeyFromCompressed(const uint8_t public_key[kPublicKeySize]) {
  if (public_key[0] != kPrefixEvenY && public_key[0] != kPrefixOddY) return nullptr;
  std::unique_ptr<OSSL_PARAM_BLD, ParamBldDeleter> bld(OSSL_PARAM_BLD_new());
  if (!bld ||
      OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurveName, 0) != 1 ||
      OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, public_key,
                                       kPublicKeySize) != 1) {
    return nullptr;
  }
  std::unique_ptr<OSSL_PARAM, ParamDeleter> params(OSSL_PARAM_BLD_to_param(bld.get()));
  std::unique_ptr<EVP_PKEY_CTX, CtxDeleter> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
  EVP_PKEY* key = nullptr;
  if (EVP_PKEY_fromdata(ctx.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) return nullptr;
  return PrivateKey(key);
}

}  // namespace

void PkeyDeleter::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

PrivateKey GenerateP384Key() { return PrivateKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kCurveName)); }

PrivateKey PrivateKeyFromPem(std::string_view pem) {
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return nullptr;
  PrivateKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
  if (!IsP384(key.get())) return nullptr;
  return key;
}

std::string PrivateKeyToPem(const PrivateKey& key) {
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new(BIO_s_mem()));
  if (!bio || !key ||
      PEM_write_bio_PKCS8PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    return {};
  }
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  if (size <= 0 || data == nullptr) return {};
  return std::string(data, static_cast<size_t>(size));
}

bool CompressedPublicKey(const PrivateKey& key, uint8_t out[kPublicKeySize]) {
  if (!IsP384(key.get())) return false;
  // The point's encoding follows the key's conversion format; asking for the
  // compressed form does not change the key itself.
  if (EVP_PKEY_set_utf8_string_param(key.get(), OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT,
                                     OSSL_PKEY_EC_POINT_CONVERSION_FORMAT_COMPRESSED) != 1) {
    return false;
  }
  uint8_t buffer[2 * kScalarSize + 1];
  size_t length = 0;
  if (EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, buffer, sizeof buffer,
                                      &length) != 1 ||
      length != kPublicKeySize) {
    return false;
  }
  std::memcpy(out, buffer, kPublicKeySize);
  return true;
}

bool SignValue(const PrivateKey& key, const uint8_t value[kSignedValueSize],
               uint8_t signature[kSignatureSize]) {
  if (!IsP384(key.get())) return false;
  std::unique_ptr<EVP_PKEY_CTX, CtxDeleter> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  // No message digest is set on the context, so the 48 bytes are the hash
  // input as they are.
  size_t der_size = 0;
  if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
      EVP_PKEY_sign(ctx.get(), nullptr, &der_size, value, kSignedValueSize) != 1) {
    return false;
  }
  std::vector<uint8_t> der(der_size);
  if (EVP_PKEY_sign(ctx.get(), der.data(), &der_size, value, kSignedValueSize) != 1) return false;
  const unsigned char* cursor = der.data();
  std::unique_ptr<ECDSA_SIG, SigDeleter> sig(
      d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(der_size)));
  if (!sig) return false;
  return BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), signature, kScalarSize) ==
             static_cast<int>(kScalarSize) &&
         BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), signature + kScalarSize, kScalarSize) ==
             static_cast<int>(kScalarSize);
}

bool VerifySignedValue(const uint8_t value[kSignedValueSize], const uint8_t signature[kSignatureSize],
                       const uint8_t public_key[kPublicKeySize]) {
  PrivateKey key = PublicKeyFromCompressed(public_key);
  if (!key) return false;
  std::unique_ptr<BIGNUM, BnDeleter> r(BN_bin2bn(signature, kScalarSize, nullptr));
  std::unique_ptr<BIGNUM, BnDeleter> s(BN_bin2bn(signature + kScalarSize, kScalarSize, nullptr));
  std::unique_ptr<ECDSA_SIG, SigDeleter> sig(ECDSA_SIG_new());
  if (!r || !s || !sig || ECDSA_SIG_set0(sig.get(), r.get(), s.get()) != 1) return false;
  r.release();  // owned by sig now
  s.release();
  // The verification itself rejects an r or s that is zero or not below the
  // group order.
  unsigned char* der = nullptr;
  const int der_size = i2d_ECDSA_SIG(sig.get(), &der);
  if (der_size <= 0) return false;
  std::unique_ptr<EVP_PKEY_CTX, CtxDeleter> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  const bool valid = ctx && EVP_PKEY_verify_init(ctx.get()) == 1 &&
                     EVP_PKEY_verify(ctx.get(), der, static_cast<size_t>(der_size), value,
                                     kSignedValueSize) == 1;
  OPENSSL_free(der);
  return valid;
}

RangeDigest::RangeDigest(uint8_t digest_kind) {
  const EVP_MD* md = digest_kind == kDigestMd5      ? EVP_md5()
                     : digest_kind == kDigestSha256 ? EVP_sha256()
                                                    : nullptr;
  if (md == nullptr) return;
  ctx_ = EVP_MD_CTX_new();
  ok_ = ctx_ != nullptr && EVP_DigestInit_ex(ctx_, md, nullptr) == 1;
}

RangeDigest::~RangeDigest() { EVP_MD_CTX_free(ctx_); }

void RangeDigest::Update(const uint8_t* data, size_t size) {
  if (ok_ && size > 0) ok_ = EVP_DigestUpdate(ctx_, data, size) == 1;
}

bool RangeDigest::FinishPadded(uint8_t out[kSignedValueSize], size_t* digest_size) {
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!ok_ || EVP_DigestFinal_ex(ctx_, digest, &length) != 1 || length > kSignedValueSize) {
    ok_ = false;
    return false;
  }
  ok_ = false;  // finished; a second call is an error
  std::memset(out, 0, kSignedValueSize);
  std::memcpy(out, digest, length);
  if (digest_size != nullptr) *digest_size = length;
  return true;
}

}  // namespace bw::signature
