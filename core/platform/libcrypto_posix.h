// The libcrypto functions the POSIX digest and signature back ends call,
// resolved from libcrypto.so.3 on first use. Loading the library costs about
// 1.7 ms of every start (its relocations and initialisers), which an apply of
// an unsigned package, the common case, never needs.
#pragma once

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/params.h>

#include <string>

namespace bw::platform::libcrypto {

#define BW_LIBCRYPTO_FUNCTIONS(X)                                                                    \
  X(BN_bin2bn) X(BN_bn2binpad) X(BN_clear_free) X(BN_free) X(CRYPTO_free) X(d2i_ECDSA_SIG)           \
  X(ECDSA_SIG_free) X(ECDSA_SIG_get0_r) X(ECDSA_SIG_get0_s) X(ECDSA_SIG_new) X(ECDSA_SIG_set0)      \
  X(EVP_DigestFinal_ex) X(EVP_DigestInit_ex) X(EVP_DigestUpdate) X(EVP_MD_CTX_free) X(EVP_MD_CTX_new) \
  X(EVP_md5) X(EVP_sha256) X(EVP_PKEY_CTX_free) X(EVP_PKEY_CTX_new) X(EVP_PKEY_CTX_new_from_name)    \
  X(EVP_PKEY_Q_keygen) X(EVP_PKEY_free) X(EVP_PKEY_fromdata) X(EVP_PKEY_fromdata_init)              \
  X(EVP_PKEY_get_bn_param) X(EVP_PKEY_get_octet_string_param) X(EVP_PKEY_sign) X(EVP_PKEY_sign_init) \
  X(EVP_PKEY_verify) X(EVP_PKEY_verify_init) X(i2d_ECDSA_SIG) X(OSSL_PARAM_BLD_free)                 \
  X(OSSL_PARAM_BLD_new) X(OSSL_PARAM_BLD_push_BN) X(OSSL_PARAM_BLD_push_octet_string)               \
  X(OSSL_PARAM_BLD_push_utf8_string) X(OSSL_PARAM_BLD_to_param) X(OSSL_PARAM_free)

// Each member has the type OpenSSL's own header declares for it.
struct Functions {
#define BW_LIBCRYPTO_MEMBER(name) decltype(&::name) name = nullptr;
  BW_LIBCRYPTO_FUNCTIONS(BW_LIBCRYPTO_MEMBER)
#undef BW_LIBCRYPTO_MEMBER
};

// Loads the library the first time (thread-safe); null, with the reason in
// `error` when given, if it is missing or lacks one of the functions.
const Functions* Get(std::string* error = nullptr);

}  // namespace bw::platform::libcrypto
