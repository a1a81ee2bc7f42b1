// The OpenSSL functions the decoder uses to check a signature, defined here
// and forwarded to the system's libcrypto.so.3, loaded the first time one of
// them is called. The installer therefore starts on a system without
// OpenSSL and needs it only for a signed package. Blowfish, which every
// package's header needs, is linked in from the static library instead.
//
// The signature library also makes keys and signs for publishers; those
// functions are forwarded too, because the linker resolves every reference
// of an object before it drops the parts nobody calls, and the installer
// never calls them. Each definition is checked against OpenSSL's own
// declaration. When the
// library cannot be loaded every function fails the way OpenSSL reports a
// failure (null or 0), so the signature check fails and nothing is applied.
// A function the decoder starts to use and that is missing here is linked
// from the static library with everything it needs, which the stub's size
// window shows at once.
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>

#include <cstddef>
#include <optional>
#include <string>

#include "core/platform/shared_library.h"
#include "stub/crypto_on_demand.h"

namespace bw::installer {
namespace {

constexpr char16_t kCryptoLibrary[] = u"libcrypto.so.3";

struct Loaded {
  std::optional<platform::SharedLibrary> library;
  std::string error;
};

Loaded& Library() {
  static Loaded loaded = [] {
    Loaded l;
    auto library = platform::SharedLibrary::Load(kCryptoLibrary);
    if (library.ok()) {
      l.library.emplace(std::move(*library));
    } else {
      l.error = "libcrypto.so.3 (OpenSSL 3) could not be loaded";
    }
    return l;
  }();
  return loaded;
}

template <typename Function>
Function Resolve(const char* name) {
  const Loaded& loaded = Library();
  if (!loaded.library) return nullptr;
  return reinterpret_cast<Function>(loaded.library->Find(name));
}

}  // namespace

bool CryptoAvailable(std::string& error) {
  const Loaded& loaded = Library();
  if (!loaded.library) {
    error = loaded.error;
    return false;
  }
  // One function every check needs: its absence means a library of another kind.
  if (loaded.library->Find("EVP_PKEY_verify") == nullptr) {
    error = "libcrypto.so.3 was loaded but lacks the functions a signature check needs";
    return false;
  }
  return true;
}

}  // namespace bw::installer

#define BW_FORWARDED(name) static const auto forward = bw::installer::Resolve<decltype(&name)>(#name)

extern "C" {

void OPENSSL_cleanse(void* ptr, size_t len) {
  // Never needs the library: the header cipher wipes its key schedule with it.
  auto* p = static_cast<volatile unsigned char*>(ptr);
  while (len-- > 0) *p++ = 0;
}

void CRYPTO_free(void* ptr, const char* file, int line) {
  if (ptr == nullptr) return;
  BW_FORWARDED(CRYPTO_free);
  if (forward != nullptr) forward(ptr, file, line);
}

BIGNUM* BN_bin2bn(const unsigned char* s, int len, BIGNUM* ret) {
  BW_FORWARDED(BN_bin2bn);
  return forward != nullptr ? forward(s, len, ret) : nullptr;
}

void BN_free(BIGNUM* a) {
  BW_FORWARDED(BN_free);
  if (forward != nullptr) forward(a);
}

ECDSA_SIG* ECDSA_SIG_new(void) {
  BW_FORWARDED(ECDSA_SIG_new);
  return forward != nullptr ? forward() : nullptr;
}

void ECDSA_SIG_free(ECDSA_SIG* sig) {
  BW_FORWARDED(ECDSA_SIG_free);
  if (forward != nullptr) forward(sig);
}

int ECDSA_SIG_set0(ECDSA_SIG* sig, BIGNUM* r, BIGNUM* s) {
  BW_FORWARDED(ECDSA_SIG_set0);
  return forward != nullptr ? forward(sig, r, s) : 0;
}

int i2d_ECDSA_SIG(const ECDSA_SIG* sig, unsigned char** pp) {
  BW_FORWARDED(i2d_ECDSA_SIG);
  return forward != nullptr ? forward(sig, pp) : -1;
}

EVP_MD_CTX* EVP_MD_CTX_new(void) {
  BW_FORWARDED(EVP_MD_CTX_new);
  return forward != nullptr ? forward() : nullptr;
}

void EVP_MD_CTX_free(EVP_MD_CTX* ctx) {
  BW_FORWARDED(EVP_MD_CTX_free);
  if (forward != nullptr) forward(ctx);
}

int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, ENGINE* impl) {
  BW_FORWARDED(EVP_DigestInit_ex);
  return forward != nullptr ? forward(ctx, type, impl) : 0;
}

int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* d, size_t cnt) {
  BW_FORWARDED(EVP_DigestUpdate);
  return forward != nullptr ? forward(ctx, d, cnt) : 0;
}

int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, unsigned char* md, unsigned int* s) {
  BW_FORWARDED(EVP_DigestFinal_ex);
  return forward != nullptr ? forward(ctx, md, s) : 0;
}

const EVP_MD* EVP_md5(void) {
  BW_FORWARDED(EVP_md5);
  return forward != nullptr ? forward() : nullptr;
}

const EVP_MD* EVP_sha256(void) {
  BW_FORWARDED(EVP_sha256);
  return forward != nullptr ? forward() : nullptr;
}

EVP_PKEY_CTX* EVP_PKEY_CTX_new(EVP_PKEY* pkey, ENGINE* e) {
  BW_FORWARDED(EVP_PKEY_CTX_new);
  return forward != nullptr ? forward(pkey, e) : nullptr;
}

EVP_PKEY_CTX* EVP_PKEY_CTX_new_from_name(OSSL_LIB_CTX* libctx, const char* name, const char* propquery) {
  BW_FORWARDED(EVP_PKEY_CTX_new_from_name);
  return forward != nullptr ? forward(libctx, name, propquery) : nullptr;
}

void EVP_PKEY_CTX_free(EVP_PKEY_CTX* ctx) {
  BW_FORWARDED(EVP_PKEY_CTX_free);
  if (forward != nullptr) forward(ctx);
}

void EVP_PKEY_free(EVP_PKEY* pkey) {
  BW_FORWARDED(EVP_PKEY_free);
  if (forward != nullptr) forward(pkey);
}

int EVP_PKEY_fromdata_init(EVP_PKEY_CTX* ctx) {
  BW_FORWARDED(EVP_PKEY_fromdata_init);
  return forward != nullptr ? forward(ctx) : 0;
}

int EVP_PKEY_fromdata(EVP_PKEY_CTX* ctx, EVP_PKEY** ppkey, int selection, OSSL_PARAM params[]) {
  BW_FORWARDED(EVP_PKEY_fromdata);
  return forward != nullptr ? forward(ctx, ppkey, selection, params) : 0;
}

int EVP_PKEY_verify_init(EVP_PKEY_CTX* ctx) {
  BW_FORWARDED(EVP_PKEY_verify_init);
  return forward != nullptr ? forward(ctx) : 0;
}

int EVP_PKEY_verify(EVP_PKEY_CTX* ctx, const unsigned char* sig, size_t siglen, const unsigned char* tbs,
                    size_t tbslen) {
  BW_FORWARDED(EVP_PKEY_verify);
  return forward != nullptr ? forward(ctx, sig, siglen, tbs, tbslen) : 0;
}

OSSL_PARAM_BLD* OSSL_PARAM_BLD_new(void) {
  BW_FORWARDED(OSSL_PARAM_BLD_new);
  return forward != nullptr ? forward() : nullptr;
}

void OSSL_PARAM_BLD_free(OSSL_PARAM_BLD* bld) {
  BW_FORWARDED(OSSL_PARAM_BLD_free);
  if (forward != nullptr) forward(bld);
}

int OSSL_PARAM_BLD_push_octet_string(OSSL_PARAM_BLD* bld, const char* key, const void* buf, size_t bsize) {
  BW_FORWARDED(OSSL_PARAM_BLD_push_octet_string);
  return forward != nullptr ? forward(bld, key, buf, bsize) : 0;
}

int OSSL_PARAM_BLD_push_utf8_string(OSSL_PARAM_BLD* bld, const char* key, const char* buf, size_t bsize) {
  BW_FORWARDED(OSSL_PARAM_BLD_push_utf8_string);
  return forward != nullptr ? forward(bld, key, buf, bsize) : 0;
}

OSSL_PARAM* OSSL_PARAM_BLD_to_param(OSSL_PARAM_BLD* bld) {
  BW_FORWARDED(OSSL_PARAM_BLD_to_param);
  return forward != nullptr ? forward(bld) : nullptr;
}

void OSSL_PARAM_free(OSSL_PARAM* p) {
  BW_FORWARDED(OSSL_PARAM_free);
  if (forward != nullptr) forward(p);
}

// ---- Needed only by the publisher's side of the signature library ----------

EVP_PKEY* EVP_PKEY_Q_keygen(OSSL_LIB_CTX* /*libctx*/, const char* /*propq*/, const char* /*type*/, ...) {
  // A variadic call cannot be forwarded; the installer never makes keys.
  return nullptr;
}

int BN_bn2binpad(const BIGNUM* a, unsigned char* to, int tolen) {
  BW_FORWARDED(BN_bn2binpad);
  return forward != nullptr ? forward(a, to, tolen) : -1;
}

const BIGNUM* ECDSA_SIG_get0_r(const ECDSA_SIG* sig) {
  BW_FORWARDED(ECDSA_SIG_get0_r);
  return forward != nullptr ? forward(sig) : nullptr;
}

const BIGNUM* ECDSA_SIG_get0_s(const ECDSA_SIG* sig) {
  BW_FORWARDED(ECDSA_SIG_get0_s);
  return forward != nullptr ? forward(sig) : nullptr;
}

ECDSA_SIG* d2i_ECDSA_SIG(ECDSA_SIG** sig, const unsigned char** pp, long len) {
  BW_FORWARDED(d2i_ECDSA_SIG);
  return forward != nullptr ? forward(sig, pp, len) : nullptr;
}

int EVP_PKEY_get_octet_string_param(const EVP_PKEY* pkey, const char* key_name, unsigned char* buf,
                                    size_t max_buf_sz, size_t* out_len) {
  BW_FORWARDED(EVP_PKEY_get_octet_string_param);
  return forward != nullptr ? forward(pkey, key_name, buf, max_buf_sz, out_len) : 0;
}

int EVP_PKEY_sign_init(EVP_PKEY_CTX* ctx) {
  BW_FORWARDED(EVP_PKEY_sign_init);
  return forward != nullptr ? forward(ctx) : 0;
}

int EVP_PKEY_sign(EVP_PKEY_CTX* ctx, unsigned char* sig, size_t* siglen, const unsigned char* tbs, size_t tbslen) {
  BW_FORWARDED(EVP_PKEY_sign);
  return forward != nullptr ? forward(ctx, sig, siglen, tbs, tbslen) : 0;
}

void BN_clear_free(BIGNUM* a) {
  BW_FORWARDED(BN_clear_free);
  if (forward != nullptr) forward(a);
}

int OSSL_PARAM_BLD_push_BN(OSSL_PARAM_BLD* bld, const char* key, const BIGNUM* bn) {
  BW_FORWARDED(OSSL_PARAM_BLD_push_BN);
  return forward != nullptr ? forward(bld, key, bn) : 0;
}

int EVP_PKEY_get_bn_param(const EVP_PKEY* pkey, const char* key_name, BIGNUM** bn) {
  BW_FORWARDED(EVP_PKEY_get_bn_param);
  return forward != nullptr ? forward(pkey, key_name, bn) : 0;
}

}  // extern "C"
