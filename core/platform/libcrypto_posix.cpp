/*
 * Resolves the listed libcrypto entry points once, on the first call, and keeps the outcome in a
 * static record that is never freed: the function table on success, or the reason it failed. Get
 * hands out the table only when the library loaded and every listed symbol was found.
 * CryptographyAvailable just reports whether that happened.
 */
#include "core/platform/libcrypto_posix.h"

#include <optional>

#include "core/platform/crypto_library.h"
#include "core/platform/shared_library.h"

namespace bw::platform::libcrypto {
namespace {

struct Loaded {
  std::optional<SharedLibrary> library;  // kept loaded until the process ends
  Functions functions;
  bool ok = false;
  std::string error;
};

const Loaded& Load() {
  // Initialised once and thread-safely on the first call. A failure is kept too, so the load is
  // never retried.
  static const Loaded* loaded = [] {
    auto* l = new Loaded;  // never freed: other statics may digest while the process ends
    auto library = SharedLibrary::Load(u"libcrypto.so.3");
    if (!library.ok()) {
      l->error = "libcrypto.so.3 (OpenSSL 3) could not be loaded: " + library.status().message();
      return l;
    }
    l->library.emplace(std::move(library).value());
    std::string missing;
// Each name is looked up and cast to the type OpenSSL declares for it. Missing names are joined
// into one list, such as "EVP_md5, EVP_sha256".
#define BW_LIBCRYPTO_RESOLVE(name)                                                         \
  l->functions.name = reinterpret_cast<decltype(&::name)>(l->library->Find(#name));         \
  if (l->functions.name == nullptr) missing += missing.empty() ? #name : ", " #name;
    BW_LIBCRYPTO_FUNCTIONS(BW_LIBCRYPTO_RESOLVE)
#undef BW_LIBCRYPTO_RESOLVE
    if (!missing.empty()) {
      l->error = "libcrypto.so.3 was loaded but lacks " + missing;
      return l;
    }
    l->ok = true;
    return l;
  }();
  return *loaded;
}

}  // namespace

const Functions* Get(std::string* error) {
  const Loaded& loaded = Load();
  if (!loaded.ok) {
    if (error != nullptr) *error = loaded.error;
    return nullptr;
  }
  return &loaded.functions;
}

}  // namespace bw::platform::libcrypto

namespace bw::platform {

bool CryptographyAvailable(std::string& error) { return libcrypto::Get(&error) != nullptr; }

}  // namespace bw::platform
