/*
 * Converts the package-wide 416-byte record to and from its fixed byte layout and frames it with
 * the "UPDT" tag inside a header pair. SerializeLanternhollowRecord and ParseLanternhollowRecord
 * use the same offsets, so changing one requires the same change in the other. The writer first
 * lays down a placeholder and later the enciphered header of the same 465 bytes. The reader checks
 * the tag before handing the rest to ReadHeaderPair.
 */
#include "package/lanternhollow_header.h"

#include <algorithm>

#include "package/byte_io.h"
#include "package/result_codes.h"

namespace bw::package {

std::array<uint8_t, kLanternhollowRecordSize> SerializeLanternhollowRecord(
    const LanternhollowRecord& r) {
  // Zero-initialised, so the unlisted gaps (6 to 11, 13, 16 to 23, 32 to 39, 64 to 71, 104 to 111,
  // 116 to 119, 124 to 125, 412 to 415) are written as zeros.
  std::array<uint8_t, kLanternhollowRecordSize> b{};
  uint8_t* p = b.data();
  // The tag is stored inside the record too, at offset 0, besides the one in front of the pair.
  StoreU32(p + 0, kTagUpdt);
  StoreU16(p + 4, r.version);
  p[12] = r.sable;
  p[14] = r.signed_flag;
  p[15] = r.digest_kind;
  StoreU32(p + 24, r.record_length);
  StoreU32(p + 28, r.block_buffer_size);
  StoreU64(p + 40, r.old_total_bytes);
  StoreU64(p + 48, r.new_total_bytes);
  StoreU64(p + 56, r.header_position);
  StoreU64(p + 72, r.qtb1_raw_bytes);
  StoreU64(p + 80, r.qtb1_stored_bytes);
  StoreU64(p + 88, r.qtb3_new_bytes);
  StoreU64(p + 96, r.qtb3_record_bytes);
  StoreU32(p + 112, r.file_count_sum);
  StoreU16(p + 120, r.zero_size_count);
  StoreU16(p + 122, r.empty_folder_count);
  for (size_t i = 0; i < 5; ++i) StoreU16(p + 126 + 2 * i, r.action_counts[i]);
  for (size_t i = 0; i < 5; ++i) StoreU32(p + 136 + 4 * i, r.action_bytes[i]);
  StoreU32(p + 156, r.last_record_end_biased);
  StoreU32(p + 160, r.format_constant);
  StoreU32(p + 164, r.time_minute_second);
  StoreU32(p + 168, r.time_day_hour);
  StoreU32(p + 172, r.date_month_year);
  std::copy(r.filler.begin(), r.filler.end(), p + 176);
  std::copy(r.signature.begin(), r.signature.end(), p + 316);
  return b;
}

// Does not check the tag at offset 0 or record_length; every field is taken as stored.
LanternhollowRecord ParseLanternhollowRecord(std::span<const uint8_t, kLanternhollowRecordSize> bytes) {
  const uint8_t* p = bytes.data();
  LanternhollowRecord r;
  r.version = LoadU16(p + 4);
  r.sable = p[12];
  r.signed_flag = p[14];
  r.digest_kind = p[15];
  r.record_length = LoadU32(p + 24);
  r.block_buffer_size = LoadU32(p + 28);
  r.old_total_bytes = LoadU64(p + 40);
  r.new_total_bytes = LoadU64(p + 48);
  r.header_position = LoadU64(p + 56);
  r.qtb1_raw_bytes = LoadU64(p + 72);
  r.qtb1_stored_bytes = LoadU64(p + 80);
  r.qtb3_new_bytes = LoadU64(p + 88);
  r.qtb3_record_bytes = LoadU64(p + 96);
  r.file_count_sum = LoadU32(p + 112);
  r.zero_size_count = LoadU16(p + 120);
  r.empty_folder_count = LoadU16(p + 122);
  for (size_t i = 0; i < 5; ++i) r.action_counts[i] = LoadU16(p + 126 + 2 * i);
  for (size_t i = 0; i < 5; ++i) r.action_bytes[i] = LoadU32(p + 136 + 4 * i);
  r.last_record_end_biased = LoadU32(p + 156);
  r.format_constant = LoadU32(p + 160);
  r.time_minute_second = LoadU32(p + 164);
  r.time_day_hour = LoadU32(p + 168);
  r.date_month_year = LoadU32(p + 172);
  // Filler fills 176 to 315 and the signature 316 to 411; the last four bytes are ignored.
  std::copy(p + 176, p + 316, r.filler.begin());
  std::copy(p + 316, p + 412, r.signature.begin());
  return r;
}

// Four zero bytes stand where "UPDT" goes, so reading a placeholder returns the
// not-a-folder-package code before the pair is looked at. In all: 4 + 1 + 4 + 40 + 416 = 465
// bytes.
void WriteLanternhollowPlaceholder(const LanternhollowRecord& record, std::vector<uint8_t>& out) {
  AppendU32(out, 0);
  WriteHeaderPairPlaceholder(HeaderKind::kLanternhollow, SerializeLanternhollowRecord(record), out);
}

uint32_t WriteLanternhollowHeader(const LanternhollowRecord& record, uint8_t mode,
                                  const KeyFileKey* key_file, std::vector<uint8_t>& out) {
  // The header is built in a local buffer, so `out` is left untouched when WriteHeaderPair fails.
  std::vector<uint8_t> bytes;
  AppendU32(bytes, kTagUpdt);
  const uint32_t r = WriteHeaderPair(HeaderKind::kLanternhollow, mode,
                                     SerializeLanternhollowRecord(record), key_file, bytes);
  if (r != kOk) return r;
  AppendBytes(out, bytes);
  return kOk;
}

uint32_t ReadLanternhollowHeader(ByteSource& in, const KeyFileKey* key_file,
                                 LanternhollowRecord& record) {
  if (!in.IsOpen()) return kNoPackage;
  uint8_t tag[4];
  // Too few bytes for the tag are reported with the pair reader's short code.
  if (!in.ReadExact(tag, sizeof tag)) return kPairBadModeOrShort;
  if (LoadU32(tag) != kTagUpdt) return kHeaderNotFolderPackage;
  HeaderPair parsed;
  const uint32_t r = ReadHeaderPair(in, HeaderKind::kLanternhollow, key_file, parsed);
  if (r != kOk) return r;
  // Relies on a successful ReadHeaderPair leaving exactly the 416-byte record, because the
  // fixed-extent span takes that many bytes.
  record = ParseLanternhollowRecord(
      std::span<const uint8_t, kLanternhollowRecordSize>(parsed.record.data(), kLanternhollowRecordSize));
  return kOk;
}

uint32_t TotalFileCount(const LanternhollowRecord& record) {
  uint32_t total = 0;
  // Five 16-bit counts sum to at most 5 × 65535 = 327675, so the 32-bit total cannot overflow.
  for (uint16_t c : record.action_counts) total += c;
  return total;
}

}  // namespace bw::package
