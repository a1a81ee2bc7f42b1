// The package-wide header: tag "UPDT" and an enciphered header pair holding a
// 416-byte record of flags, signature and build statistics (465 bytes in all).
// The encoder writes a placeholder first and rewrites it in place once every
// block is written; `header_position` records where.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "package/byte_source.h"
#include "package/format_constants.h"
#include "package/header_cipher.h"

namespace bw::package {

struct LanternhollowRecord {
  uint16_t version = kLanternhollowRecordVersion;  // 4
  uint8_t sable = 0;                 // 12: deltas may copy from the NEW file
  uint8_t signed_flag = 0;           // 14
  uint8_t digest_kind = 0;           // 15: 16 MD5, 17 SHA-256
  uint32_t record_length = kLanternhollowRecordSize;  // 24
  uint32_t block_buffer_size = 0;    // 28
  uint64_t old_total_bytes = 0;      // 40
  uint64_t new_total_bytes = 0;      // 48
  uint64_t header_position = 0;      // 56: position of the "UPDT" tag relative to P
  uint64_t qtb1_raw_bytes = 0;       // 72
  uint64_t qtb1_stored_bytes = 0;    // 80
  uint64_t qtb3_new_bytes = 0;       // 88
  uint64_t qtb3_record_bytes = 0;    // 96
  uint32_t file_count_sum = 0;       // 112
  uint16_t zero_size_count = 0;      // 120
  uint16_t empty_folder_count = 0;   // 122
  // 126: NEW, SAME, UPD, CPY1, CPY2
  std::array<uint16_t, 5> action_counts{};
  // 136: NEW, UPD, CPY1, CPY2, SAME (low 32 bits)
  std::array<uint32_t, 5> action_bytes{};
  uint32_t last_record_end_biased = 0;  // 156: position after the last QTB3 record - 6984
  uint32_t format_constant = kFormatConstant;  // 160
  uint32_t time_minute_second = 0;   // 164: minute << 16 | second (UTC)
  uint32_t time_day_hour = 0;        // 168: day << 16 | hour
  uint32_t date_month_year = 0;      // 172: month << 16 | year
  std::array<uint8_t, 140> filler{};  // 176
  std::array<uint8_t, 96> signature{};  // 316: r then s, big-endian

  // Index helpers into action_counts / action_bytes.
  enum CountIndex { kCountNew, kCountSame, kCountUpd, kCountCpy1, kCountCpy2 };
  enum BytesIndex { kBytesNew, kBytesUpd, kBytesCpy1, kBytesCpy2, kBytesSame };
};

std::array<uint8_t, kLanternhollowRecordSize> SerializeLanternhollowRecord(
    const LanternhollowRecord& record);
LanternhollowRecord ParseLanternhollowRecord(std::span<const uint8_t, kLanternhollowRecordSize> bytes);

// Appends the 465-byte placeholder: four zero bytes, mode 0, checksum
// 0xFFFFFFFF, descriptor and record in plain.
void WriteLanternhollowPlaceholder(const LanternhollowRecord& record, std::vector<uint8_t>& out);

// Appends the final 465 bytes: "UPDT" and the enciphered pair (the encoder
// uses mode 1). Returns 0 or the pair writer's 1.
uint32_t WriteLanternhollowHeader(const LanternhollowRecord& record, uint8_t mode,
                                  const KeyFileKey* key_file, std::vector<uint8_t>& out);

// Reads tag and pair → 0; 311 (no open package); 4130 when the tag is not
// "UPDT" ("ULEB", forwards or reversed, is a single-file delta and is refused
// like any other tag); else the pair reader's 312 / 316. `key_file` is the
// mode-2 key (nullptr = all zero).
uint32_t ReadLanternhollowHeader(ByteSource& in, const KeyFileKey* key_file,
                                 LanternhollowRecord& record);

// Sum of the five action counts: the decoder's one progress value.
uint32_t TotalFileCount(const LanternhollowRecord& record);

}  // namespace bw::package
