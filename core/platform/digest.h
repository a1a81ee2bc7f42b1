// Message digests from the system's own cryptography: OpenSSL's libcrypto on
// POSIX, CNG (bcrypt.dll) on Windows, so that nothing of OpenSSL ships there.
//
//   Digest sha(DigestKind::kSha256);
//   sha.Update(bytes, size);   // as often as needed
//   std::vector<uint8_t> hash = sha.Finish();  // empty on a failure
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace bw::platform {

enum class DigestKind : uint8_t { kMd5, kSha256 };

// Digest size in bytes: 16 for MD5, 32 for SHA-256.
size_t DigestSize(DigestKind kind);

class Digest {
 public:
  explicit Digest(DigestKind kind);
  ~Digest();
  Digest(Digest&& other) noexcept;
  Digest& operator=(Digest&& other) noexcept;
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  // False once the system failed to start or to feed the digest.
  bool ok() const;
  void Update(const void* data, size_t size);
  // The digest of everything given, DigestSize bytes; empty when any step
  // failed. The object is spent afterwards: later calls fail.
  std::vector<uint8_t> Finish();

 private:
  struct State;
  DigestKind kind_;
  std::unique_ptr<State> state_;
};

}  // namespace bw::platform
