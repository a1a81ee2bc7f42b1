// Whether the system's cryptography (digests and P-384 signatures) can be
// used. Windows always has CNG; on other systems OpenSSL's libcrypto.so.3 is
// loaded the first time a digest or a signature needs it, so programs start
// without it and run without it unless a package is signed.
#pragma once

#include <string>

namespace bw::platform {

// False, with a sentence in `error`, when the library cannot be loaded or
// lacks a function this layer calls.
bool CryptographyAvailable(std::string& error);

}  // namespace bw::platform
