/*
 * Writes and reads the tagged blocks of a package stream: QTB1 data blocks, QTB0 copy blocks and
 * the QTBE trailer with its block count. Fixed fields are little-endian u32 words, and file-index
 * lists are a SmallNumber count followed by that many SmallNumbers. Readers take a ByteSource
 * already past the 4-byte tag. They fill a local header and hand it over only on success. Writers
 * build each block in a scratch buffer and append it to `out` only once every field has encoded,
 * so a failed write leaves `out` unchanged.
 */
#include "package/block_stream.h"

#include <algorithm>
#include <limits>

#include "core/checksum/crc32c.h"
#include "package/byte_io.h"
#include "package/format_constants.h"
#include "package/result_codes.h"
#include "package/small_number.h"
#include "package/zlib_codec.h"

namespace bw::package {
namespace {

// Deflate cannot expand data by more than about 1032:1; a raw length beyond
// that for the stored bytes is damage, refused before allocating.
constexpr uint64_t kMaxInflateRatio = 1040;

bool ReadU32(ByteSource& in, uint32_t& v) {
  uint8_t b[4];
  if (!in.ReadExact(b, 4)) return false;
  v = LoadU32(b);
  return true;
}

// A byte below kSmallNumberEscape is the value itself. Any byte at or above it is followed by a
// big-endian u16 that is added to the escape, so escape-then-0x01,0x02 reads as kSmallNumberEscape
// + 258.
bool ReadSmallNumber(ByteSource& in, uint32_t& value) {
  uint8_t b[3];
  if (!in.ReadExact(b, 1)) return false;
  if (b[0] < kSmallNumberEscape) {
    value = b[0];
    return true;
  }
  if (!in.ReadExact(b + 1, 2)) return false;
  value = kSmallNumberEscape + (uint32_t{b[1]} << 8 | b[2]);
  return true;
}

// A count followed by that many indexes. Each index takes at least one byte,
// so the count is checked against what remains before reserving.
bool ReadIndexList(ByteSource& in, std::vector<uint32_t>& indexes) {
  uint32_t count = 0;
  if (!ReadSmallNumber(in, count) || count > in.Remaining()) return false;
  indexes.clear();
  indexes.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t index = 0;
    if (!ReadSmallNumber(in, index)) return false;
    indexes.push_back(index);
  }
  return true;
}

bool AppendIndexList(std::span<const uint32_t> indexes, std::vector<uint8_t>& out) {
  // The size is clamped to kSmallNumberMax + 1 before the narrowing cast, so a huge list cannot
  // wrap into a small, valid-looking count.
  if (!AppendSmallNumber(out, static_cast<uint32_t>(std::min<size_t>(indexes.size(), kSmallNumberMax + 1))))
    return false;
  for (uint32_t index : indexes)
    if (!AppendSmallNumber(out, index)) return false;
  return true;
}

}  // namespace

bool ReadBlockTag(ByteSource& in, uint32_t& tag) { return ReadU32(in, tag); }

BlockStatus WriteQtb1Block(std::span<const uint8_t> raw, std::span<const uint32_t> file_indexes,
                           std::vector<uint8_t>& out, uint32_t* stored_length) {
  // Lengths are stored as u32, so a larger input is refused before any bytes are built.
  if (raw.size() > std::numeric_limits<uint32_t>::max()) return BlockStatus::kTooLarge;
  std::vector<uint8_t> head;
  AppendU32(head, kTagQtb1);
  AppendU32(head, static_cast<uint32_t>(raw.size()));
  AppendU32(head, Crc32c(raw));
  if (!AppendIndexList(file_indexes, head)) return BlockStatus::kBadIndex;
  const std::vector<uint8_t> packed = ZlibCompress(raw, kDeflateLevel);
  // An empty result is taken as a failed compression. The stored length must also fit its u32
  // field.
  if (packed.empty() || packed.size() > std::numeric_limits<uint32_t>::max())
    return BlockStatus::kCorrupt;
  // The writer always stores zlib data, so the raw storage form is only ever produced by other
  // writers.
  AppendU8(head, kStorageZlib);
  AppendU32(head, static_cast<uint32_t>(packed.size()));
  AppendBytes(out, head);
  AppendBytes(out, packed);
  if (stored_length != nullptr) *stored_length = static_cast<uint32_t>(packed.size());
  return BlockStatus::kOk;
}

BlockStatus ReadQtb1Header(ByteSource& in, Qtb1Header& header) {
  Qtb1Header h;
  uint8_t storage = 0;
  // The storage byte is not checked here; ReadQtb1Data refuses unknown values. On any short read
  // `header` keeps its old contents.
  if (!ReadU32(in, h.raw_length) || !ReadU32(in, h.crc) || !ReadIndexList(in, h.file_indexes) ||
      !in.ReadExact(&storage, 1) || !ReadU32(in, h.stored_length))
    return BlockStatus::kShort;
  h.storage = storage;
  header = std::move(h);
  return BlockStatus::kOk;
}

BlockStatus ReadQtb1Data(ByteSource& in, const Qtb1Header& header, uint32_t max_raw_length,
                         std::vector<uint8_t>& raw) {
  // All checks run before any allocation, in order: storage kind, the caller's limit, then what
  // remains in the source.
  if (header.storage != kStorageRaw && header.storage != kStorageZlib) return BlockStatus::kBadStorage;
  if (header.raw_length > max_raw_length) return BlockStatus::kTooLarge;
  if (header.stored_length > in.Remaining()) return BlockStatus::kShort;
  if (header.storage == kStorageRaw) {
    // Raw storage must hold exactly L bytes; any other stored length is treated as damage.
    if (header.stored_length != header.raw_length) return BlockStatus::kCorrupt;
    std::vector<uint8_t> data(header.raw_length);
    if (!in.ReadExact(data.data(), data.size())) return BlockStatus::kShort;
    raw = std::move(data);
    return BlockStatus::kOk;
  }
  // For example, 10 stored bytes may claim at most 10 400 raw bytes. A larger claim cannot come
  // from deflate and is refused before the output buffer is sized.
  if (header.raw_length > uint64_t{header.stored_length} * kMaxInflateRatio) return BlockStatus::kTooLarge;
  std::vector<uint8_t> packed(header.stored_length);
  if (!in.ReadExact(packed.data(), packed.size())) return BlockStatus::kShort;
  std::vector<uint8_t> data(header.raw_length);
  // The output buffer is exactly L bytes, so a stream that inflates to any other size fails here.
  // `raw` is assigned only after success.
  if (!ZlibDecompress(packed, data)) return BlockStatus::kCorrupt;
  raw = std::move(data);
  return BlockStatus::kOk;
}

BlockStatus ReadQtb0Header(ByteSource& in, Qtb0Header& header) {
  Qtb0Header h;
  // The two reserved words are kept, so a header read and written back is unchanged.
  if (!ReadU32(in, h.total_length) || !ReadU32(in, h.reserved[0]) || !ReadU32(in, h.reserved[1]) ||
      !ReadIndexList(in, h.new_indexes) || !ReadIndexList(in, h.old_indexes))
    return BlockStatus::kShort;
  header = std::move(h);
  return BlockStatus::kOk;
}

BlockStatus WriteQtb0Block(const Qtb0Header& header, std::vector<uint8_t>& out) {
  std::vector<uint8_t> bytes;
  AppendU32(bytes, kTagQtb0);
  AppendU32(bytes, header.total_length);
  AppendU32(bytes, header.reserved[0]);
  AppendU32(bytes, header.reserved[1]);
  if (!AppendIndexList(header.new_indexes, bytes) || !AppendIndexList(header.old_indexes, bytes))
    return BlockStatus::kBadIndex;
  AppendBytes(out, bytes);
  return BlockStatus::kOk;
}

void WriteTrailer(uint32_t block_count, std::vector<uint8_t>& out) {
  AppendU32(out, kTagQtbe);
  AppendU32(out, block_count);
}

uint32_t ReadTrailerCount(ByteSource& in, uint32_t& block_count) {
  // Returns a numeric result code rather than a BlockStatus; WalkBlocks tests it against 0.
  return ReadU32(in, block_count) ? kOk : kTrailerShort;
}

}  // namespace bw::package
