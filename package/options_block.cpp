/*
 * Writes and reads the options block: two tags, the block buffer size, one zero byte, the record's
 * unpacked size, the coded size, the Adler-32 of the coded record, the coded record (optionally
 * zero-padded to a requested size), then any metadata raw or coded. The record is copied to and
 * from bytes with memcpy, which the two static_asserts make valid. The writer fills the metadata
 * fields inside the record, and the reader uses them to find and check the metadata after the
 * coded record.
 */
#include "package/options_block.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "core/checksum/adler32.h"
#include "package/byte_io.h"
#include "package/entropy_coder.h"
#include "package/format_constants.h"
#include "package/result_codes.h"

namespace bw::package {
namespace {

// The record's bytes are its in-memory image: every field is little-endian in
// the package, as it is on every machine this runs on.
static_assert(std::endian::native == std::endian::little);
// A size match means no padding or field change has altered the byte image the package stores.
static_assert(sizeof(OptionsRecord) == kOptionsRecordSize);

}  // namespace

uint32_t WriteOptionsBlock(uint32_t block_buffer_size, const OptionsRecord& record,
                           std::span<const uint8_t> metadata, std::vector<uint8_t>& out,
                           uint32_t padded_coded_size) {
  OptionsRecord rec = record;
  std::vector<uint8_t> coded_metadata;
  std::span<const uint8_t> stored_metadata = metadata;
  // A set flag with no metadata still counts as present and records size 0.
  const bool present = rec.metadata_present != 0 || !metadata.empty();
  if (present) {
    if (metadata.size() > std::numeric_limits<uint32_t>::max()) return kOptionsBadSize;
    if (rec.metadata_coded != 0 && !metadata.empty()) {
      coded_metadata = EntropyEncode(metadata, kAdlerSeed).bytes;
      // A coded stream as long as the raw bytes would read back as raw
      // metadata, so it is only used when strictly shorter.
      if (coded_metadata.size() < metadata.size()) stored_metadata = coded_metadata;
    }
    rec.metadata_present = 1;
    // The checksum is taken over the raw metadata, whichever form is stored.
    rec.metadata_adler = Adler32(kAdlerSeed, metadata.data(), metadata.size());
    rec.metadata_size = static_cast<uint32_t>(metadata.size());
    rec.metadata_stored_size = static_cast<uint32_t>(stored_metadata.size());
  }

  uint8_t record_bytes[kOptionsRecordSize];
  std::memcpy(record_bytes, &rec, sizeof rec);
  const EncodedStream coded = EntropyEncode(record_bytes, kAdlerSeed);
  const size_t stream_size = coded.bytes.size();
  // A padded size of 0 means no padding. Otherwise it must be at least the stream length: a
  // 30-byte stream padded to 40 stores 40 and appends 10 zeros. Every error returns before
  // anything is appended to `out`.
  if (padded_coded_size != 0 && stream_size > padded_coded_size) return kOptionsBadSize;
  const uint32_t coded_size = std::max(static_cast<uint32_t>(stream_size), padded_coded_size);
  if (coded_size > kMaxOptionsCodedSize) return kOptionsBadSize;

  AppendU32(out, kTagQuin);
  AppendU32(out, kTagTerb);
  AppendU32(out, block_buffer_size);
  AppendU8(out, 0);
  AppendU32(out, kOptionsRecordSize);
  AppendU32(out, coded_size);
  AppendU32(out, coded.adler);
  AppendBytes(out, coded.bytes);
  // Appends the padding, zero bytes when the stream already fills the coded size.
  out.insert(out.end(), coded_size - stream_size, 0);
  if (present) AppendBytes(out, stored_metadata);
  return kOk;
}

uint32_t ReadOptionsBlock(ByteSource& in, OptionsBlock& block) {
  if (!in.IsOpen()) return kNoPackage;
  uint8_t fixed[kOptionsBlockFixedSize];
  if (!in.ReadExact(fixed, sizeof fixed)) return kOptionsShortOrBadTag;
  if (LoadU32(fixed) != kTagQuin || LoadU32(fixed + 4) != kTagTerb) return kOptionsShortOrBadTag;
  const uint32_t block_buffer_size = LoadU32(fixed + 8);
  // The reader's offsets follow the writer's order: buffer size at 8, the unchecked zero byte at
  // 12, then sizes at 13 and 17 and the checksum at 21.
  const uint32_t unpacked_size = LoadU32(fixed + 13);
  const uint32_t coded_size = LoadU32(fixed + 17);
  const uint32_t adler = LoadU32(fixed + 21);
  if (unpacked_size != kOptionsRecordSize || coded_size > kMaxOptionsCodedSize) return kOptionsBadSize;
  // Checked against the remaining input before allocating the coded buffer.
  if (coded_size > in.Remaining()) return kOptionsShortOrBadTag;
  std::vector<uint8_t> coded(coded_size);
  if (!in.ReadExact(coded.data(), coded.size())) return kOptionsShortOrBadTag;

  // The coded size may include padding after the stream; the stream knows its
  // own length.
  if (coded.empty() || !IsStreamType(coded[0])) return kOptionsBadChecksum;
  // Decoding is told to produce exactly the record size; any padding after the stream is not read
  // by it.
  const DecodedStream record = EntropyDecode(coded, kAdlerSeed, kOptionsRecordSize);
  if (record.status != EntropyStatus::kOk || record.adler != adler) return kOptionsBadChecksum;
  OptionsRecord rec;
  std::memcpy(&rec, record.bytes.data(), sizeof rec);

  std::vector<uint8_t> metadata;
  if (rec.metadata_present != 0) {
    const uint32_t size = rec.metadata_size;
    const uint32_t stored_size = rec.metadata_stored_size;
    // Metadata is read immediately after the coded record and any padding.
    if (stored_size > in.Remaining()) return kMetadataShort;
    std::vector<uint8_t> stored(stored_size);
    if (!in.ReadExact(stored.data(), stored.size())) return kMetadataShort;
    // A stored size equal to the raw size marks raw metadata, which skips the metadata checksum;
    // only coded metadata is checked against metadata_adler.
    if (stored_size == size) {
      metadata = std::move(stored);  // raw, taken as is
    } else {
      if (stored.empty() || !IsStreamType(stored[0])) return kMetadataBad;
      DecodedStream unpacked = EntropyDecode(stored, kAdlerSeed, size);
      if (unpacked.status != EntropyStatus::kOk || unpacked.adler != rec.metadata_adler)
        return kMetadataBad;
      metadata = std::move(unpacked.bytes);
    }
  }
  // `block` is only written once every step has succeeded, so errors leave it unchanged.
  block.block_buffer_size = block_buffer_size;
  block.record = rec;
  block.metadata = std::move(metadata);
  block.coded_size = coded_size;
  return kOk;
}

}  // namespace bw::package
