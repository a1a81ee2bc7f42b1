/*
 * Computes digests through libcrypto's EVP interface, reached through libcrypto::Get. The
 * constructor opens a context, Update feeds it and Finish reads the result once. Any failing step
 * clears ok, and after that every call does nothing or returns empty.
 */
#include "core/platform/digest.h"
#include "core/platform/libcrypto_posix.h"

namespace bw::platform {

struct Digest::State {
  const libcrypto::Functions* crypto = nullptr;
  EVP_MD_CTX* context = nullptr;
  bool ok = false;
  ~State() {
    // context is only set after crypto is, so the free call always has its table.
    if (context != nullptr) crypto->EVP_MD_CTX_free(context);
  }
};

size_t DigestSize(DigestKind kind) { return kind == DigestKind::kMd5 ? 16 : 32; }

Digest::Digest(DigestKind kind) : kind_(kind), state_(std::make_unique<State>()) {
  const libcrypto::Functions* crypto = libcrypto::Get();
  if (crypto == nullptr) return;  // never ok: every result is empty
  state_->crypto = crypto;
  state_->context = crypto->EVP_MD_CTX_new();
  const EVP_MD* md = kind == DigestKind::kMd5 ? crypto->EVP_md5() : crypto->EVP_sha256();
  state_->ok =
      state_->context != nullptr && md != nullptr && crypto->EVP_DigestInit_ex(state_->context, md, nullptr) == 1;
}

Digest::~Digest() = default;
Digest::Digest(Digest&& other) noexcept = default;
Digest& Digest::operator=(Digest&& other) noexcept = default;

bool Digest::ok() const { return state_ != nullptr && state_->ok; }

void Digest::Update(const void* data, size_t size) {
  // Empty input is skipped rather than passed to libcrypto.
  if (ok() && size > 0) state_->ok = state_->crypto->EVP_DigestUpdate(state_->context, data, size) == 1;
}

std::vector<uint8_t> Digest::Finish() {
  if (!ok()) return {};
  // Sized for libcrypto's largest digest, then cut to the length it reports.
  std::vector<uint8_t> out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  // Cleared before finalizing, so the object is spent whether or not the final step succeeds.
  state_->ok = false;
  if (state_->crypto->EVP_DigestFinal_ex(state_->context, out.data(), &length) != 1 || length != DigestSize(kind_))
    return {};
  out.resize(length);
  return out;
}

}  // namespace bw::platform
