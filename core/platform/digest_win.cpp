// windows.h first: bcrypt.h relies on its types.
#include "core/platform/win_util.h"

#include <bcrypt.h>

#include <algorithm>
#include <limits>

#include "core/platform/digest.h"

namespace bw::platform {

// Owns the CNG provider and hash handles; the hash is destroyed before the provider that made it.
struct Digest::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = false;
  ~State() {
    if (hash != nullptr) ::BCryptDestroyHash(hash);
    if (algorithm != nullptr) ::BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

size_t DigestSize(DigestKind kind) { return kind == DigestKind::kMd5 ? 16 : 32; }

Digest::Digest(DigestKind kind) : kind_(kind), state_(std::make_unique<State>()) {
  const wchar_t* name = kind == DigestKind::kMd5 ? BCRYPT_MD5_ALGORITHM : BCRYPT_SHA256_ALGORITHM;
  // The hash object's memory is left to CNG (null buffer), which every
  // supported Windows version allows.
  state_->ok = BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&state_->algorithm, name, nullptr, 0)) &&
               BCRYPT_SUCCESS(::BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0));
}

Digest::~Digest() = default;
Digest::Digest(Digest&& other) noexcept = default;
Digest& Digest::operator=(Digest&& other) noexcept = default;

bool Digest::ok() const { return state_ != nullptr && state_->ok; }

void Digest::Update(const void* data, size_t size) {
  // BCryptHashData takes a non-const pointer, hence the cast.
  auto* p = static_cast<UCHAR*>(const_cast<void*>(data));
  while (ok() && size > 0) {
    // ULONG is 32 bits, so input above that size goes in several calls; a failure ends the loop
    // through ok().
    const ULONG chunk = static_cast<ULONG>(std::min<size_t>(size, std::numeric_limits<ULONG>::max()));
    state_->ok = BCRYPT_SUCCESS(::BCryptHashData(state_->hash, p, chunk, 0));
    p += chunk;
    size -= chunk;
  }
}

std::vector<uint8_t> Digest::Finish() {
  if (!ok()) return {};
  // The buffer is exactly the digest size, the length BCryptFinishHash is given.
  std::vector<uint8_t> out(DigestSize(kind_));
  // Cleared first, so the object is spent even when finishing fails.
  state_->ok = false;
  if (!BCRYPT_SUCCESS(::BCryptFinishHash(state_->hash, out.data(), static_cast<ULONG>(out.size()), 0))) return {};
  return out;
}

}  // namespace bw::platform
