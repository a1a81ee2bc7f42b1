/*
 * Makes P-384 key pairs, exports public-key files and signs update packages in place. Sign reads
 * the package front with the signer's own public key and requires the header to end exactly where
 * the signed range starts. It then sets the signed flag and digest kind and optionally builds a
 * front binding to append. It digests the range up to the package end with that binding after it,
 * signs and verifies the value, and only then writes the binding, truncates, rewrites the header
 * and flushes. Positions in the front are relative to package_start, while direct file reads and
 * writes add package_start back.
 */
#include "signer/package_signer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/platform/crypto_library.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/text/utf16.h"
#include "decoder/signature/p384.h"
#include "decoder/signature/package_signature.h"
#include "package/file_source.h"
#include "package/format_constants.h"
#include "package/front_binding.h"
#include "package/lanternhollow_header.h"
#include "package/package_front.h"

namespace bw::signing {
namespace {

using signature::kPublicKeySize;
using signature::PrivateKey;

std::string Quoted(const std::u16string& path) { return "'" + Utf16ToUtf8(path) + "'"; }

SignResult Fail(uint32_t code, std::string message) { return SignResult{code, std::move(message)}; }

bool ReadWholeFile(const std::u16string& path, std::string& out) {
  auto file = platform::OpenFile(path, platform::OpenMode::kRead);
  uint64_t size = 0;
  // A PEM key is a few hundred bytes; anything far larger is not one.
  if (!file || !(*file)->Size(&size) || size > (1u << 20)) return false;
  out.resize(static_cast<size_t>(size));
  return (*file)->ReadExactly(out.data(), out.size());
}

// Succeeds only when the whole buffer was written and flushed.
bool WriteWholeFile(const std::u16string& path, const void* data, size_t size) {
  auto file = platform::OpenFile(path, platform::OpenMode::kCreate);
  return file && (*file)->WriteAll(data, size) && (*file)->Flush();
}

SignResult LoadPrivateKey(const std::u16string& pem_path, PrivateKey& key) {
  std::string pem;
  if (!ReadWholeFile(pem_path, pem)) {
    return Fail(kSignBadKey, "cannot read the private key " + Quoted(pem_path));
  }
  key = signature::PrivateKeyFromPem(pem);
  if (!key) {
    return Fail(kSignBadKey, "the private key " + Quoted(pem_path) +
                                 " is not an unencrypted PEM key on the P-384 curve");
  }
  return {};
}

SignResult WritePublicKeyFile(const PrivateKey& key, const std::u16string& public_key_file_path) {
  // The file is the key-file tag followed by the compressed public key, which CompressedPublicKey
  // writes right after the tag; the whole buffer is written.
  uint8_t bytes[signature::kKeyFileMinSize];
  std::memcpy(bytes, signature::kKeyFileTag, signature::kKeyFileTagSize);
  if (!signature::CompressedPublicKey(key, bytes + signature::kKeyFileTagSize)) {
    return Fail(kSignCryptoFailed, "cannot derive the public key");
  }
  if (!WriteWholeFile(public_key_file_path, bytes, sizeof bytes)) {
    return Fail(kSignCannotWriteKey, "cannot write the public-key file " + Quoted(public_key_file_path));
  }
  return {};
}

// The signed value over the file bytes [from, to) followed by `tail` (bytes
// about to be written at `to`), so that the signature is ready before the
// file changes at all.
bool SignedValueWithTail(platform::File& file, uint64_t from, uint64_t to, std::span<const uint8_t> tail,
                         uint8_t digest_kind, uint8_t out[signature::kSignedValueSize]) {
  // The range is read in kDigestPieceSize pieces so that memory stays bounded for any package
  // size; `to` must not be below `from`, or the unsigned difference would wrap.
  signature::RangeDigest digest(digest_kind);
  if (!digest.ok() || !file.Seek(from)) return false;
  std::vector<uint8_t> piece(signature::kDigestPieceSize);
  for (uint64_t left = to - from; left > 0;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(left, piece.size()));
    if (!file.ReadExactly(piece.data(), want)) return false;
    digest.Update(piece.data(), want);
    left -= want;
  }
  // The tail is hashed as if it already sat at `to`; an empty tail adds nothing.
  digest.Update(tail.data(), tail.size());
  return digest.FinishPadded(out);
}

// Names the missing library instead of a failure of the arithmetic.
bool CryptographyMissing(SignResult& result) {
  std::string why;
  // CryptographyAvailable fills `why` only for the failure message; true here means the result has
  // been set and the caller must return it.
  if (platform::CryptographyAvailable(why)) return false;
  result = Fail(kSignCryptoFailed, "cannot make or use keys: " + why);
  return true;
}

}  // namespace

SignResult GenerateKeyPair(const std::u16string& private_key_pem_path,
                           const std::u16string& public_key_file_path) {
  if (SignResult missing; CryptographyMissing(missing)) return missing;
  PrivateKey key = signature::GenerateP384Key();
  const std::string pem = signature::PrivateKeyToPem(key);
  // An empty PEM is the only sign of a failed generation checked here.
  if (pem.empty()) return Fail(kSignCryptoFailed, "cannot generate a P-384 key pair");
  // The private key is written only to a file that did not exist, so an
  // existing key (and the packages signed with it) is never lost by mistake.
  // Owner-only from the first byte: the key is stored unencrypted.
  auto file = platform::OpenFile(private_key_pem_path, platform::OpenMode::kCreateNewPrivate);
  if (!file) {
    return Fail(kSignCannotWriteKey, "cannot create the private key " + Quoted(private_key_pem_path) +
                                         ": " + file.status().message());
  }
  const bool written = (*file)->WriteAll(pem.data(), pem.size()) && (*file)->Flush();
  // Closes the private-key file before the public key is written, so that DeleteFile below does
  // not act on a file still held open.
  file->reset();
  SignResult result = written ? WritePublicKeyFile(key, public_key_file_path)
                              : Fail(kSignCannotWriteKey, "cannot write the private key " +
                                                              Quoted(private_key_pem_path));
  // Half a key pair is no use and would block the next attempt.
  if (result.code != kSignOk) platform::DeleteFile(private_key_pem_path);
  return result;
}

SignResult ExportPublicKeyFile(const std::u16string& private_key_pem_path,
                               const std::u16string& public_key_file_path) {
  if (SignResult missing; CryptographyMissing(missing)) return missing;
  PrivateKey key;
  if (SignResult r = LoadPrivateKey(private_key_pem_path, key); r.code != kSignOk) return r;
  return WritePublicKeyFile(key, public_key_file_path);
}

namespace {

SignResult Sign(const std::u16string& package_path, uint64_t package_start,
                const std::u16string& private_key_pem_path, uint8_t digest_kind, bool bind_front) {
  // The message names 16 and 17, the values accepted for MD5 and SHA-256.
  if (digest_kind != signature::kDigestMd5 && digest_kind != signature::kDigestSha256) {
    return Fail(kSignBadDigestKind, "digest kind " + std::to_string(digest_kind) +
                                        " is neither 16 (MD5) nor 17 (SHA-256)");
  }
  if (SignResult missing; CryptographyMissing(missing)) return missing;
  PrivateKey key;
  if (SignResult r = LoadPrivateKey(private_key_pem_path, key); r.code != kSignOk) return r;
  package::KeyFileKey public_key{};
  // This one derived key deciphers a key-file-mode header and also verifies the fresh signature
  // before anything is written.
  if (!signature::CompressedPublicKey(key, public_key.data())) {
    return Fail(kSignCryptoFailed, "cannot derive the public key of " + Quoted(private_key_pem_path));
  }

  auto opened = platform::OpenFile(package_path, platform::OpenMode::kReadWrite);
  if (!opened) {
    return Fail(kSignCannotReadPackage, "cannot open the package " + Quoted(package_path) + ": " +
                                            opened.status().message());
  }
  platform::File& file = **opened;
  package::FileSource source(&file, package_start);
  if (!source.Seek(0)) {
    return Fail(kSignCannotReadPackage, "cannot seek to offset " + std::to_string(package_start) +
                                            " in " + Quoted(package_path));
  }
  const std::string not_a_package = "the file " + Quoted(package_path) + " is not an update package";

  // The key-file mode is keyed with the very public key that verifies the
  // signature, so the signer's key deciphers it.
  package::PackageFront front;
  const package::FrontRead read = package::ReadPackageFront(source, &public_key, front);
  // Failures are examined part by part; the layout check needs only the options block, so it runs
  // before a header read failure is looked at.
  if (read.failed == package::FrontPart::kPreamble || read.failed == package::FrontPart::kMagic) {
    return Fail(kSignCannotReadPackage, not_a_package + " (no preamble at offset " +
                                            std::to_string(package_start) + ")");
  }
  if (read.failed == package::FrontPart::kOptions) {
    return Fail(kSignCannotReadPackage,
                not_a_package + " (options block unreadable, code " + std::to_string(read.code) + ")");
  }
  const uint64_t header_position = front.header_position;
  const uint64_t metadata_size = front.options.record.metadata_size;
  const uint64_t signed_start = signature::kSignedRangeBase + metadata_size;
  const uint64_t header_end = header_position + package::kLanternhollowHeaderSize;
  // The header, which gets rewritten with the signature, must sit wholly before the signed range
  // and touch it. Ending earlier would leave the lists unsigned, and ending later would put header
  // bytes inside the range being signed.
  if (header_end != signed_start) {
    const std::string where = header_end < signed_start ? " before " : " after ";
    return Fail(kSignNotSigningReady,
                "the package " + Quoted(package_path) + " is not laid out for signing: its header ends at " +
                    std::to_string(header_end) + where + "the signed range starts (" +
                    std::to_string(signed_start) + "), so " +
                    (header_end < signed_start ? "its lists, and any block before that offset, would stay unsigned"
                                               : "signing would change the bytes it signs") +
                    "; build it with 'brambleworth build --sign'");
  }

  const uint8_t mode = front.header_mode.value_or(0);
  // A header with no mode, or a mode above the key-file mode, means no header was found where the
  // options place it.
  if (!front.header_mode || mode > package::kCipherModeKeyFile) {
    return Fail(kSignCannotReadPackage, not_a_package + " (no header at " + std::to_string(header_position) + ")");
  }
  if (read.failed == package::FrontPart::kHeader) {
    return Fail(kSignCannotReadPackage,
                "the header of the package " + Quoted(package_path) + " cannot be read (code " +
                    std::to_string(read.code) + (mode == package::kCipherModeKeyFile
                                                      ? "; it is keyed with a different public key)"
                                                      : ")"));
  }
  package::LanternhollowRecord& record = front.header;
  // The record's own stored position must agree with where the options located it.
  if (record.header_position != header_position) {
    return Fail(kSignCannotReadPackage, not_a_package + " (its header names position " +
                                            std::to_string(record.header_position) + ", found at " +
                                            std::to_string(header_position) + ")");
  }

  // A binding a previous signature added is replaced, never stacked: the
  // package proper ends where it starts.
  uint64_t file_size = 0;
  // The size is compared with package_start before the subtraction, which would otherwise wrap.
  if (!file.Size(&file_size) || file_size < package_start) {
    return Fail(kSignCannotReadPackage, "cannot read the size of " + Quoted(package_path));
  }
  uint64_t package_end = file_size - package_start;
  // Only a binding at or past signed_start counts as an earlier signature's tail; the package then
  // ends where it begins, and that old binding is cut off by the truncate below.
  if (const package::FoundFrontBinding existing = package::FindFrontBinding(source);
      existing.status != package::FrontBindingStatus::kAbsent && existing.position >= signed_start) {
    package_end = existing.position;
  }
  // The signed range must be nonempty, which also keeps SignedValueWithTail's `to` above `from`.
  if (package_end <= signed_start) {
    return Fail(kSignNotSigningReady, "the package " + Quoted(package_path) + " ends where the signed range begins");
  }

  // The flags are set before the front is hashed, so changing them later is
  // caught like any other change to the header.
  record.signed_flag = 1;
  record.digest_kind = digest_kind;
  // The signature is zeroed so the serialized header used for the front hash holds no stale
  // signature.
  record.signature.fill(0);
  std::vector<uint8_t> tail;
  if (bind_front) {
    package::FrontBinding binding;
    // The binding covers everything before the signed range, including the header.
    binding.front_length = signed_start;
    if (!package::ComputeFrontHash(source, header_position, signed_start,
                                   package::SerializeLanternhollowRecord(record), binding.front_hash)) {
      return Fail(kSignCannotReadPackage, "cannot read the front of the package " + Quoted(package_path));
    }
    const auto bytes = package::SerializeFrontBinding(binding);
    // The binding bytes become the tail: they are appended at package_end and included in the
    // signed digest.
    tail.assign(bytes.begin(), bytes.end());
  }

  uint8_t value[signature::kSignedValueSize];
  // The digest range is absolute. For example, with package_start 1000, signed_start 600 and
  // package_end 4000, it covers file bytes 1600 to 5000, then the tail.
  if (!SignedValueWithTail(file, package_start + signed_start, package_start + package_end, tail, digest_kind,
                           value)) {
    return Fail(kSignCryptoFailed, "cannot compute the digest of " + Quoted(package_path));
  }
  // Verifying right after signing keeps a bad signature from ever reaching the file.
  if (!signature::SignValue(key, value, record.signature.data()) ||
      !signature::VerifySignedValue(value, record.signature.data(), public_key.data())) {
    return Fail(kSignCryptoFailed, "signing " + Quoted(package_path) + " failed");
  }

  // With package_start 1000, package_end 3800 and an n-byte tail, the tail goes at 4800 and the
  // file is cut to 4800 + n, dropping any old binding or trailing bytes.
  const uint64_t new_end = package_start + package_end + tail.size();
  // The tail is written first, then the truncate, then the header is rewritten in its original
  // cipher mode with the same public key, then the flush.
  if (file.WriteAt(package_start + package_end, tail.data(), tail.size()) != tail.size() ||
      !file.Truncate(new_end) ||
      package::RewriteLanternhollowHeader(file, package_start, record, mode, &public_key) != 0 ||
      !file.Flush()) {
    return Fail(kSignCannotWrite, "cannot write the signature into " + Quoted(package_path) + ": " +
                                      file.status().message());
  }
  return {};
}

}  // namespace

SignResult SignPackageFile(const std::u16string& package_path, uint64_t package_start,
                           const std::u16string& private_key_pem_path, uint8_t digest_kind) {
  // Public signing always appends a front binding.
  return Sign(package_path, package_start, private_key_pem_path, digest_kind, true);
}

SignResult SignPackageFileWithoutFrontBindingForTesting(const std::u16string& package_path, uint64_t package_start,
                                                        const std::u16string& private_key_pem_path,
                                                        uint8_t digest_kind) {
  // Omits the binding so tests can produce packages signed without one.
  return Sign(package_path, package_start, private_key_pem_path, digest_kind, false);
}

}  // namespace bw::signing
