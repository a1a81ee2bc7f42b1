// The cryptography of a signature check: CNG on Windows, OpenSSL's libcrypto
// elsewhere, which the platform layer loads only when a signature is to be
// checked, so the installer starts on a system without OpenSSL.
#pragma once

#include <string>

#include "core/platform/crypto_library.h"

namespace bw::installer {

// False, with a sentence in `error`, when there is nothing to check with.
inline bool CryptoAvailable(std::string& error) {
#if defined(BW_HAVE_SIGNATURE)
  return platform::CryptographyAvailable(error);
#else
  error = "this installer was built without the signature check";
  return false;
#endif
}

}  // namespace bw::installer
