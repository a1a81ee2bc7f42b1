// OpenSSL's libcrypto, loaded only when a signature is to be checked (see
// crypto_on_demand.cpp).
#pragma once

#include <string>

namespace bw::installer {

// Loads libcrypto.so.3 if it is not loaded yet. False, with a sentence in
// `error`, when the system has no usable one.
bool CryptoAvailable(std::string& error);

}  // namespace bw::installer
