/*
 * Builds, finds and hashes the record that binds a package's front bytes to its signature.
 * FindFrontBinding reads the last 56 bytes from P and accepts a record only when a trailer tag
 * sits directly in front of it. ComputeFrontHash streams the front through SHA-256 in 64 KiB
 * pieces, putting the plaintext record in place of the enciphered header.
 */
#include "package/front_binding.h"

#include <algorithm>
#include <vector>

#include "core/platform/digest.h"
#include "package/byte_io.h"

namespace bw::package {
namespace {

constexpr size_t kHashPiece = 65536;

// Hashes `count` bytes from `in`'s current position.
bool HashBytes(ByteSource& in, uint64_t count, platform::Digest& digest, std::vector<uint8_t>& piece) {
  // With a count of zero nothing is read and only the digest's state is reported; any short read
  // fails the whole hash.
  while (count > 0) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(count, piece.size()));
    if (!in.ReadExact(piece.data(), want)) return false;
    digest.Update(piece.data(), want);
    count -= want;
  }
  return digest.ok();
}

}  // namespace

std::array<uint8_t, kFrontBindingSize> SerializeFrontBinding(const FrontBinding& binding) {
  std::array<uint8_t, kFrontBindingSize> bytes{};
  StoreU32(bytes.data(), kFrontBindingTag);
  StoreU32(bytes.data() + 4, kFrontBindingVersion);
  // Layout: tag at 0, version at 4, front length at 8, and the hash from 16 to 48.
  StoreU64(bytes.data() + 8, binding.front_length);
  std::copy(binding.front_hash.begin(), binding.front_hash.end(), bytes.begin() + 16);
  return bytes;
}

FoundFrontBinding FindFrontBinding(ByteSource& in) {
  FoundFrontBinding found;
  if (!in.Seek(0)) return found;
  const uint64_t size = in.Remaining();
  if (size < kTrailerSize + kFrontBindingSize) return found;
  // For a 156-byte package the trailer window starts at 100 and the record at 108.
  const uint64_t trailer = size - kFrontBindingSize - kTrailerSize;
  uint8_t bytes[kTrailerSize + kFrontBindingSize];
  if (!in.Seek(trailer) || !in.ReadExact(bytes, sizeof bytes)) return found;
  const uint8_t* record = bytes + kTrailerSize;
  if (LoadU32(bytes) != kTagQtbe || LoadU32(record) != kFrontBindingTag) return found;
  // Set before the version check, so an unsupported record is still located.
  found.position = trailer + kTrailerSize;
  if (LoadU32(record + 4) != kFrontBindingVersion) {
    found.status = FrontBindingStatus::kUnsupported;
    return found;
  }
  found.status = FrontBindingStatus::kPresent;
  found.binding.front_length = LoadU64(record + 8);
  std::copy(record + 16, record + kFrontBindingSize, found.binding.front_hash.begin());
  return found;
}

bool ComputeFrontHash(ByteSource& in, uint64_t header_position, uint64_t front_length,
                      std::span<const uint8_t, kLanternhollowRecordSize> plain_record, FrontHash& out) {
  // Ordered so the subtraction cannot wrap; the header may end exactly at front_length.
  if (header_position > front_length || front_length - header_position < kLanternhollowHeaderSize) return false;
  std::array<uint8_t, kLanternhollowRecordSize> record;
  std::copy(plain_record.begin(), plain_record.end(), record.begin());
  // Zeroing bytes 316 to 411 keeps the signature out of the hash it protects.
  std::fill_n(record.begin() + kRecordSignatureOffset, kRecordSignatureSize, uint8_t{0});

  platform::Digest digest(platform::DigestKind::kSha256);
  std::vector<uint8_t> piece(kHashPiece);
  const uint64_t after_header = header_position + kLanternhollowHeaderSize;
  if (!in.Seek(0) || !HashBytes(in, header_position, digest, piece)) return false;
  digest.Update(record.data(), record.size());
  // With the header at 300 and an 815-byte front, this hashes 300 file bytes, the 416 record
  // bytes, then the 50 bytes from 765 to 815.
  if (!in.Seek(after_header) || !HashBytes(in, front_length - after_header, digest, piece)) return false;
  const std::vector<uint8_t> hash = digest.Finish();
  if (hash.size() != out.size()) return false;
  std::copy(hash.begin(), hash.end(), out.begin());
  return true;
}

}  // namespace bw::package
