// Producing signed packages for publishers: a P-384 key pair, and signing a
// package that was laid out signing-ready. A signature covers everything from
// P + 6993 + M to the end of the file: in a signing-ready package that is
// every list and block, and the front binding the signer appends after the
// trailer (package/front_binding.h), whose hash in turn covers the preamble,
// the options block, the metadata and the plaintext header record.
#pragma once

#include <cstdint>
#include <string>

namespace bw::signing {

struct SignResult {
  uint32_t code = 0;    // 0 on success
  std::string message;  // a sentence naming the file and the cause; empty on success
};

// Result codes of the signer (not decoder codes; the tools print them).
inline constexpr uint32_t kSignOk = 0;
inline constexpr uint32_t kSignCannotReadPackage = 1;   // missing, unreadable or not a package
inline constexpr uint32_t kSignNotSigningReady = 2;     // lists would lie outside the signed range
inline constexpr uint32_t kSignBadKey = 3;              // private key missing or not P-384
inline constexpr uint32_t kSignBadDigestKind = 4;       // neither 16 (MD5) nor 17 (SHA-256)
inline constexpr uint32_t kSignCryptoFailed = 5;        // digest or signing failed
inline constexpr uint32_t kSignCannotWrite = 6;         // header could not be rewritten
inline constexpr uint32_t kSignCannotWriteKey = 7;      // key files could not be written

// Makes a P-384 key pair: the private key as PEM (PKCS#8, unencrypted, kept
// only by the publisher) and the public-key file ("QSPK" then the 49-byte
// compressed point) that the installer places in the key folder. The private
// key file must not exist yet (an existing key is never replaced); its
// permissions follow the process's umask.
SignResult GenerateKeyPair(const std::u16string& private_key_pem_path,
                           const std::u16string& public_key_file_path);

// Writes the public-key file for an existing PEM private key.
SignResult ExportPublicKeyFile(const std::u16string& private_key_pem_path,
                               const std::u16string& public_key_file_path);

// Signs the package at `package_start` in `package_path` in place with the PEM
// private key, using digest kind 16 (MD5) or 17 (SHA-256): appends the front
// binding after the trailer, signs the range that now ends with it and
// rewrites the header. Refuses a package whose header does not end exactly
// where the signed range begins (its lists would stay unsigned). The header
// keeps its cipher mode; re-signing a signed package replaces its signature
// and its front binding. Nothing is written unless every check and the
// signing itself succeeded.
SignResult SignPackageFile(const std::u16string& package_path, uint64_t package_start,
                           const std::u16string& private_key_pem_path, uint8_t digest_kind);

// Tests only: signs as signers did before the front binding existed (a
// binding left by an earlier signature is removed), to make the packages
// those signers produced.
SignResult SignPackageFileWithoutFrontBindingForTesting(const std::u16string& package_path, uint64_t package_start,
                                                        const std::u16string& private_key_pem_path,
                                                        uint8_t digest_kind);

}  // namespace bw::signing
