// windows.h first: bcrypt.h relies on its types.
#include "core/platform/win_util.h"

#include <bcrypt.h>

#include <cstring>
#include <vector>

#include "core/platform/ecdsa.h"

namespace bw::platform {
namespace {

// Opens a CNG ECDSA P-384 provider for the length of one call and closes it at scope exit; a
// failed open leaves a null handle that each user checks.
class Algorithm {
 public:
  Algorithm() {
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&handle_, BCRYPT_ECDSA_P384_ALGORITHM, nullptr, 0))) {
      handle_ = nullptr;
    }
  }
  ~Algorithm() {
    if (handle_ != nullptr) ::BCryptCloseAlgorithmProvider(handle_, 0);
  }
  Algorithm(const Algorithm&) = delete;
  Algorithm& operator=(const Algorithm&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

// Owns one CNG key handle, filled through out() and destroyed at scope exit.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (handle_ != nullptr) ::BCryptDestroyKey(handle_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  BCRYPT_KEY_HANDLE* out() { return &handle_; }
  BCRYPT_KEY_HANDLE get() const { return handle_; }

 private:
  BCRYPT_KEY_HANDLE handle_ = nullptr;
};

// BCRYPT_ECCKEY_BLOB: the header, then X and Y, then d for a private key.
std::vector<UCHAR> KeyBlob(const P384PublicKey& public_key, const uint8_t* d) {
  // The magic tells CNG whether the blob is public or private; cbKey is the 48-byte coordinate
  // length.
  const BCRYPT_ECCKEY_BLOB header{
      static_cast<ULONG>(d != nullptr ? BCRYPT_ECDSA_PRIVATE_P384_MAGIC : BCRYPT_ECDSA_PUBLIC_P384_MAGIC),
      static_cast<ULONG>(kP384FieldSize)};
  // Header, then x and y, then d for a private key: 2 or 3 times 48 bytes after the header.
  std::vector<UCHAR> blob(sizeof header + (d != nullptr ? 3 : 2) * kP384FieldSize);
  std::memcpy(blob.data(), &header, sizeof header);
  std::memcpy(blob.data() + sizeof header, public_key.x, kP384FieldSize);
  std::memcpy(blob.data() + sizeof header + kP384FieldSize, public_key.y, kP384FieldSize);
  if (d != nullptr) std::memcpy(blob.data() + sizeof header + 2 * kP384FieldSize, d, kP384FieldSize);
  return blob;
}

// Builds the blob and imports it as a key; the blob is wiped whatever the outcome, since it may
// hold d.
bool Import(const Algorithm& algorithm, const P384PublicKey& public_key, const uint8_t* d, Key& key) {
  if (algorithm.get() == nullptr) return false;
  std::vector<UCHAR> blob = KeyBlob(public_key, d);
  const bool imported = BCRYPT_SUCCESS(
      ::BCryptImportKeyPair(algorithm.get(), nullptr, d != nullptr ? BCRYPT_ECCPRIVATE_BLOB : BCRYPT_ECCPUBLIC_BLOB,
                            key.out(), blob.data(), static_cast<ULONG>(blob.size()), 0));
  ::SecureZeroMemory(blob.data(), blob.size());
  return imported;
}

}  // namespace

bool GenerateP384Key(P384PrivateKey& out) {
  Algorithm algorithm;
  Key key;
  // The key size is given in bits, 8 * 48 = 384, and the pair must be finalized before it can be
  // exported.
  if (algorithm.get() == nullptr ||
      !BCRYPT_SUCCESS(::BCryptGenerateKeyPair(algorithm.get(), key.out(), 8 * kP384FieldSize, 0)) ||
      !BCRYPT_SUCCESS(::BCryptFinalizeKeyPair(key.get(), 0))) {
    return false;
  }
  // Exactly enough room for a private blob; any other reported size counts as failure, and the
  // blob is wiped before returning because it holds d.
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + 3 * kP384FieldSize);
  ULONG size = 0;
  BCRYPT_ECCKEY_BLOB header{};
  const bool exported = BCRYPT_SUCCESS(::BCryptExportKey(key.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.data(),
                                                         static_cast<ULONG>(blob.size()), &size, 0)) &&
                        size == blob.size();
  if (exported) std::memcpy(&header, blob.data(), sizeof header);
  // Checking the magic and cbKey confirms the blob's layout before anything is copied out of it.
  const bool ok = exported && header.dwMagic == BCRYPT_ECDSA_PRIVATE_P384_MAGIC && header.cbKey == kP384FieldSize;
  if (ok) {
    // After the header the blob holds x, y, then d, 48 bytes each.
    const UCHAR* p = blob.data() + sizeof header;
    std::memcpy(out.public_key.x, p, kP384FieldSize);
    std::memcpy(out.public_key.y, p + kP384FieldSize, kP384FieldSize);
    std::memcpy(out.d, p + 2 * kP384FieldSize, kP384FieldSize);
  }
  ::SecureZeroMemory(blob.data(), blob.size());
  return ok;
}

bool SignP384(const P384PrivateKey& key, const uint8_t hash[kP384FieldSize],
              uint8_t signature[kP384SignatureSize]) {
  Algorithm algorithm;
  Key handle;
  if (!Import(algorithm, key.public_key, key.d, handle)) return false;
  // No padding information: CNG signs the given bytes as e and returns r||s.
  ULONG size = 0;
  // size must report all 96 bytes of r and s for the signature to be accepted.
  return BCRYPT_SUCCESS(::BCryptSignHash(handle.get(), nullptr, const_cast<UCHAR*>(hash),
                                         static_cast<ULONG>(kP384FieldSize), signature,
                                         static_cast<ULONG>(kP384SignatureSize), &size, 0)) &&
         size == kP384SignatureSize;
}

bool VerifyP384(const P384PublicKey& key, const uint8_t hash[kP384FieldSize],
                const uint8_t signature[kP384SignatureSize]) {
  Algorithm algorithm;
  Key handle;
  if (!Import(algorithm, key, nullptr, handle)) return false;
  // Any status other than success, including a signature that does not match, gives false.
  return BCRYPT_SUCCESS(::BCryptVerifySignature(handle.get(), nullptr, const_cast<UCHAR*>(hash),
                                                static_cast<ULONG>(kP384FieldSize),
                                                const_cast<UCHAR*>(signature),
                                                static_cast<ULONG>(kP384SignatureSize), 0));
}

}  // namespace bw::platform
