#include "core/platform/crypto_library.h"

namespace bw::platform {

// CNG is part of every Windows this runs on.
bool CryptographyAvailable(std::string& error) {
  static_cast<void>(error);
  return true;
}

}  // namespace bw::platform
