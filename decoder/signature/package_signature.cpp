#include "decoder/signature/package_signature.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/narration/narration.h"
#include "core/platform/file.h"
#include "core/text/path.h"
#include "decoder/signature/p384.h"
#include "package/file_source.h"
#include "package/front_binding.h"
#include "package/package_front.h"

namespace bw::signature {
namespace {

static_assert(kRecordSignature == package::kRecordSignatureOffset && kSignatureSize == package::kRecordSignatureSize);

std::u16string HexDigits(const uint8_t* bytes, size_t size) {
  static constexpr char16_t kDigits[] = u"0123456789abcdef";
  std::u16string out;
  out.reserve(2 * size);
  for (size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

std::u16string KeyFilePath(const std::u16string& key_folder, const char16_t* file_name) {
  if (key_folder.empty()) return file_name;
  return JoinPath(key_folder, file_name);
}

uint32_t Refuse(const std::u16string& package_path, uint32_t code) {
  Print(u"\n\n Brambleworth archive '%s' did not validate signature. Aborting!\n\n", package_path);
  return code;
}

// The signature has verified, so the record at the end lies in signed bytes
// and is the signer's own. The front is hashed as this file holds it, with the
// header found where the options block really ends (not where the record says
// it is), so what is hashed is exactly what the decoder read.
uint32_t CheckFrontBinding(platform::File& file, uint64_t package_start, uint32_t metadata_size,
                           const uint8_t* header_record, bool require_binding) {
  package::FileSource source(&file, package_start);
  const uint64_t front_length = kSignedRangeBase + metadata_size;
  const package::FoundFrontBinding found = package::FindFrontBinding(source);
  if (found.status != package::FrontBindingStatus::kPresent || found.position < front_length) {
    if (!require_binding) return kValid;
    Print(found.status == package::FrontBindingStatus::kUnsupported
              ? u"\n The package's front binding has a version this decoder does not know."
              : u"\n The package carries no front binding: its options and header are not covered by the "
                u"signature.");
    return kFrontBindingMissing;
  }
  package::PackageFront front;
  package::FrontHash hash{};
  if (!package::ReadPackageFront(source, nullptr, front, package::FrontExtent::kThroughOptions).ok() ||
      found.binding.front_length != front_length ||
      !package::ComputeFrontHash(source, front.header_position, front_length,
                                 std::span<const uint8_t, package::kLanternhollowRecordSize>(
                                     header_record, package::kLanternhollowRecordSize),
                                 hash) ||
      hash != found.binding.front_hash) {
    Print(u"\n The package's options or header changed after it was signed.");
    return kFrontChanged;
  }
  return kValid;
}

}  // namespace

bool RecordRequestsCheck(const uint8_t* header_record) {
  const uint8_t kind = header_record[kRecordDigestKind];
  return header_record[kRecordSignedFlag] != 0 && (kind == kDigestMd5 || kind == kDigestSha256);
}

bool ComputeSignedValue(platform::File& file, uint64_t range_start, uint8_t digest_kind,
                        uint8_t out[kSignedValueSize], uint64_t* byte_count) {
  RangeDigest digest(digest_kind);
  uint64_t size = 0;
  if (!digest.ok() || !file.Size(&size)) return false;
  if (byte_count != nullptr) *byte_count = 0;
  if (range_start >= size) {
    std::memset(out, 0, kSignedValueSize);
    return true;
  }
  if (!file.Seek(range_start)) return false;
  std::vector<uint8_t> piece(kDigestPieceSize);
  uint64_t total = 0;
  for (;;) {
    const size_t got = file.Read(piece.data(), piece.size());
    if (got == 0) break;
    digest.Update(piece.data(), got);
    total += got;
  }
  // A read error ends the loop early just like the end of the file does.
  if (!file.status().ok() || total != size - range_start) return false;
  if (byte_count != nullptr) *byte_count = total;
  return digest.FinishPadded(out);
}

bool ComputeSignedValue(const std::u16string& path, uint64_t range_start, uint8_t digest_kind,
                        uint8_t out[kSignedValueSize], uint64_t* byte_count) {
  auto file = platform::OpenFile(path, platform::OpenMode::kRead);
  return file && ComputeSignedValue(**file, range_start, digest_kind, out, byte_count);
}

bool LoadPublicKeyFileKeyBytes(const std::u16string& key_folder_or_empty, const char16_t* file_name,
                               uint8_t out[kPublicKeySize]) {
  if (file_name == nullptr || *file_name == 0) return false;
  auto file = platform::OpenFile(KeyFilePath(key_folder_or_empty, file_name), platform::OpenMode::kRead);
  if (!file) return false;
  uint8_t bytes[kKeyFileMinSize];
  if (!(*file)->ReadExactly(bytes, sizeof bytes)) return false;
  if (std::memcmp(bytes, kKeyFileTag, kKeyFileTagSize) != 0) return false;
  std::memcpy(out, bytes + kKeyFileTagSize, kPublicKeySize);
  return true;
}

uint32_t ValidatePackageSignature(const std::u16string& package_path, uint64_t package_start,
                                  uint32_t metadata_size, const uint8_t* header_record,
                                  const std::u16string& key_folder, bool require_binding) {
  if (header_record == nullptr) return kDoesNotVerify;
  if (!RecordRequestsCheck(header_record)) return kValid;
  const uint8_t kind = header_record[kRecordDigestKind];
  Print(u"\n Validating signature for Brambleworth archive '%s'...", package_path);
  if (package_path.empty()) return Refuse(package_path, kNoPackageFile);
  auto package = platform::OpenFile(package_path, platform::OpenMode::kRead);
  if (!package) return Refuse(package_path, kNoPackageFile);

  uint8_t value[kSignedValueSize];
  uint64_t byte_count = 0;
  const uint64_t range_start = package_start + kSignedRangeBase + metadata_size;
  if (!ComputeSignedValue(**package, range_start, kind, value, &byte_count)) {
    return Refuse(package_path, kDigestFailed);
  }
  if (kind == kDigestMd5) {
    Print(u"\n Successfuly Generated MD5 on %s bytes.\n MD5 Hexdigest: %s", GroupThousands(byte_count),
          HexDigits(value, kMd5Size));
  }

  uint8_t public_key[kPublicKeySize];
  if (!LoadPublicKeyFileKeyBytes(key_folder, kPublicKeyFileName, public_key)) {
    return Refuse(package_path, kKeyFileBad);
  }
  // An empty signed range has nothing to vouch for: whatever a signature over
  // the all-zero value says, the lists and blocks it should cover are missing.
  if (byte_count == 0 || !VerifySignedValue(value, header_record + kRecordSignature, public_key)) {
    return Refuse(package_path, kDoesNotVerify);
  }
  if (const uint32_t code = CheckFrontBinding(**package, package_start, metadata_size, header_record,
                                              require_binding);
      code != kValid) {
    return Refuse(package_path, code);
  }
  Print(u"\n\n Brambleworth archive '%s' validated signature!\n", package_path);
  return kValid;
}

}  // namespace bw::signature
