// The cryptography of a signature check: on Linux OpenSSL's libcrypto,
// loaded only when a signature is to be checked (see crypto_on_demand.cpp).
#pragma once

#include <string>

namespace bw::installer {

#if defined(_WIN32)
// Windows checks signatures with its own cryptography, which every Windows
// has; only a build without the signature check has nothing to check with.
inline bool CryptoAvailable(std::string& error) {
#if defined(BW_HAVE_SIGNATURE)
  static_cast<void>(error);
  return true;
#else
  error = "this installer was built without the signature check";
  return false;
#endif
}
#else
// Loads libcrypto.so.3 if it is not loaded yet. False, with a sentence in
// `error`, when the system has no usable one.
bool CryptoAvailable(std::string& error);
#endif

}  // namespace bw::installer
