/*
 * Carries out P-384 ECDSA through libcrypto's EVP_PKEY interface. KeyFromParts rebuilds the raw
 * big-endian coordinates into an EVP_PKEY for each call. Signatures pass through libcrypto as DER
 * and are converted to and from fixed 48-byte r and s. Each public function first checks that
 * libcrypto::Get succeeded, because C() and every deleter dereference its function table.
 */
#include <openssl/core_names.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/platform/ecdsa.h"
#include "core/platform/libcrypto_posix.h"

namespace bw::platform {
namespace {

constexpr char kCurveName[] = "secp384r1";

// Only called after libcrypto::Get() has succeeded at the entry of each
// public function below, so the table is there.
const libcrypto::Functions& C() { return *libcrypto::Get(); }
constexpr uint8_t kUncompressedPrefix = 0x04;
// The 0x04 prefix, then x, then y: 1 + 96 = 97 bytes.
constexpr size_t kUncompressedSize = 1 + 2 * kP384FieldSize;

// Each deleter frees through the loaded function table, the only way this code reaches libcrypto.
struct PkeyDeleter {
  void operator()(EVP_PKEY* key) const { C().EVP_PKEY_free(key); }
};
struct CtxDeleter {
  void operator()(EVP_PKEY_CTX* ctx) const { C().EVP_PKEY_CTX_free(ctx); }
};
struct SigDeleter {
  void operator()(ECDSA_SIG* sig) const { C().ECDSA_SIG_free(sig); }
};
struct BnDeleter {
  // BN_clear_free wipes the number before freeing it, which matters for the private scalar d.
  void operator()(BIGNUM* bn) const { C().BN_clear_free(bn); }
};
struct ParamBldDeleter {
  void operator()(OSSL_PARAM_BLD* bld) const { C().OSSL_PARAM_BLD_free(bld); }
};
struct ParamDeleter {
  void operator()(OSSL_PARAM* params) const { C().OSSL_PARAM_free(params); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

void Uncompressed(const P384PublicKey& key, uint8_t out[kUncompressedSize]) {
  out[0] = kUncompressedPrefix;
  std::memcpy(out + 1, key.x, kP384FieldSize);
  std::memcpy(out + 1 + kP384FieldSize, key.y, kP384FieldSize);
}

// The key from its parts; null when libcrypto refuses them (a point off the
// curve among them).
Pkey KeyFromParts(const P384PublicKey& public_key, const uint8_t* d) {
  uint8_t point[kUncompressedSize];
  Uncompressed(public_key, point);
  std::unique_ptr<OSSL_PARAM_BLD, ParamBldDeleter> bld(C().OSSL_PARAM_BLD_new());
  // With no d the key is public only; a failed conversion of a given d is caught by the check
  // below.
  Bn private_part(d != nullptr ? C().BN_bin2bn(d, kP384FieldSize, nullptr) : nullptr);
  // Pushes the group name, the point and, when given, d; any failed push abandons the build.
  if (!bld || (d != nullptr && !private_part) ||
      C().OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, kCurveName, 0) != 1 ||
      C().OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point) != 1 ||
      (private_part && C().OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, private_part.get()) != 1)) {
    return nullptr;
  }
  std::unique_ptr<OSSL_PARAM, ParamDeleter> params(C().OSSL_PARAM_BLD_to_param(bld.get()));
  std::unique_ptr<EVP_PKEY_CTX, CtxDeleter> ctx(C().EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!params || !ctx || C().EVP_PKEY_fromdata_init(ctx.get()) != 1) return nullptr;
  EVP_PKEY* key = nullptr;
  // KEYPAIR makes libcrypto take d as well, so private and public-only keys share this path.
  const int selection = d != nullptr ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY;
  if (C().EVP_PKEY_fromdata(ctx.get(), &key, selection, params.get()) != 1) return nullptr;
  return Pkey(key);
}

}  // namespace

bool GenerateP384Key(P384PrivateKey& out) {
  if (libcrypto::Get() == nullptr) return false;
  Pkey key(C().EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", kCurveName));
  if (!key) return false;
  BIGNUM* d = nullptr;
  if (C().EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &d) != 1) return false;
  // Taking ownership at once clears and frees d on every return below.
  Bn owned(d);
  uint8_t point[kUncompressedSize];
  // BN_bn2binpad pads d on the left with zeros to 48 bytes, so a small d still fills the field.
  size_t length = 0;
  // A new key's point comes out uncompressed.
  if (C().BN_bn2binpad(d, out.d, kP384FieldSize) != static_cast<int>(kP384FieldSize) ||
      C().EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &length) != 1 ||
      length != kUncompressedSize || point[0] != kUncompressedPrefix) {
    return false;
  }
  // Skips the 0x04 prefix: x is the next 48 bytes and y the 48 after that.
  std::memcpy(out.public_key.x, point + 1, kP384FieldSize);
  std::memcpy(out.public_key.y, point + 1 + kP384FieldSize, kP384FieldSize);
  return true;
}

bool SignP384(const P384PrivateKey& key, const uint8_t hash[kP384FieldSize],
              uint8_t signature[kP384SignatureSize]) {
  if (libcrypto::Get() == nullptr) return false;
  Pkey pkey = KeyFromParts(key.public_key, key.d);
  if (!pkey) return false;
  std::unique_ptr<EVP_PKEY_CTX, CtxDeleter> ctx(C().EVP_PKEY_CTX_new(pkey.get(), nullptr));
  // No message digest is set on the context, so the bytes are e as they are.
  size_t der_size = 0;
  // The first sign call passes no buffer and only reports the DER size needed.
  if (!ctx || C().EVP_PKEY_sign_init(ctx.get()) != 1 ||
      C().EVP_PKEY_sign(ctx.get(), nullptr, &der_size, hash, kP384FieldSize) != 1) {
    return false;
  }
  std::vector<uint8_t> der(der_size);
  // der_size is updated to the length actually written, which can be below the first estimate.
  if (C().EVP_PKEY_sign(ctx.get(), der.data(), &der_size, hash, kP384FieldSize) != 1) return false;
  const unsigned char* cursor = der.data();
  // Parsing the DER back gives r and s as numbers.
  std::unique_ptr<ECDSA_SIG, SigDeleter> sig(C().d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(der_size)));
  if (!sig) return false;
  // Each value is left-padded to 48 bytes, so r then s fill all 96 bytes even when leading bytes
  // are zero.
  return C().BN_bn2binpad(C().ECDSA_SIG_get0_r(sig.get()), signature, kP384FieldSize) ==
             static_cast<int>(kP384FieldSize) &&
         C().BN_bn2binpad(C().ECDSA_SIG_get0_s(sig.get()), signature + kP384FieldSize, kP384FieldSize) ==
             static_cast<int>(kP384FieldSize);
}

bool VerifyP384(const P384PublicKey& key, const uint8_t hash[kP384FieldSize],
                const uint8_t signature[kP384SignatureSize]) {
  if (libcrypto::Get() == nullptr) return false;
  Pkey pkey = KeyFromParts(key, nullptr);
  if (!pkey) return false;
  BIGNUM* r = C().BN_bin2bn(signature, kP384FieldSize, nullptr);
  BIGNUM* s = C().BN_bin2bn(signature + kP384FieldSize, kP384FieldSize, nullptr);
  std::unique_ptr<ECDSA_SIG, SigDeleter> sig(C().ECDSA_SIG_new());
  // Until ECDSA_SIG_set0 succeeds, r and s belong to this function and are freed here; after it,
  // sig owns them.
  if (r == nullptr || s == nullptr || !sig || C().ECDSA_SIG_set0(sig.get(), r, s) != 1) {
    C().BN_free(r);
    C().BN_free(s);
    return false;
  }
  // The verification itself rejects an r or s that is zero or not below the
  // group order.
  unsigned char* der = nullptr;
  // i2d_ECDSA_SIG allocates der, which is released with CRYPTO_free once verification is done.
  const int der_size = C().i2d_ECDSA_SIG(sig.get(), &der);
  if (der_size <= 0) return false;
  std::unique_ptr<EVP_PKEY_CTX, CtxDeleter> ctx(C().EVP_PKEY_CTX_new(pkey.get(), nullptr));
  // Only a return of 1 counts as valid; 0 for a bad signature and negative values for errors both
  // give false.
  const bool valid = ctx && C().EVP_PKEY_verify_init(ctx.get()) == 1 &&
                     C().EVP_PKEY_verify(ctx.get(), der, static_cast<size_t>(der_size), hash, kP384FieldSize) == 1;
  C().CRYPTO_free(der, OPENSSL_FILE, OPENSSL_LINE);
  return valid;
}

}  // namespace bw::platform
