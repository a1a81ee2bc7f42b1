/*
 * Builds and reads the settings block that follows the stub. SealRecord fills the writer's fields
 * and chains the record's Adler-32 on from the stub's. BuildBlock puts the 20-byte header in
 * front, writes the path length over byte 0 and obscures the record. ReadBlock undoes these steps
 * in reverse order. ToggleObscuring is its own inverse, so both directions share it, and the
 * record checksum is always taken with the tag in byte 0 and the checksum field at all bits.
 */
#include "stub/installer_layout.h"

#include <cstring>

#include "core/checksum/adler32.h"

namespace bw::installer {
namespace {

constexpr uint8_t kBelu[4] = {'B', 'E', 'L', 'U'};
constexpr uint8_t kSfx1[4] = {'S', 'F', 'X', '1'};

// Little-endian, low byte first: 0x000000A1 is written as A1 00 00 00, and GetU32 reads it back
// the same way.
void PutU32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
         static_cast<uint32_t>(in[3]) << 24;
}

// A raw memory copy, so the checksum covers the struct's bytes exactly as laid out in memory.
RecordBytes BytesOf(const InstallerSettingsRecord& record) {
  RecordBytes bytes;
  std::memcpy(bytes.data(), &record, kRecordSize);
  return bytes;
}

}  // namespace

uint32_t StubChecksum(std::span<const uint8_t> stub) { return Adler32(kAdlerSeed, stub.data(), stub.size()); }

uint32_t RecordChecksum(const InstallerSettingsRecord& record, uint32_t stub_checksum) {
  InstallerSettingsRecord copy = record;
  // The field cannot hold its own checksum, so it is fixed at all bits while summing; a reader
  // recomputing it gets the same bytes whatever value is stored.
  copy.record_checksum = 0xFFFFFFFFu;
  const RecordBytes bytes = BytesOf(copy);
  return Adler32(stub_checksum, bytes.data(), bytes.size());
}

void SealRecord(InstallerSettingsRecord& record, uint32_t stub_checksum, uint32_t stub_size) {
  // A reader can only restore the tag it knows, so the checksum is always
  // taken over this one.
  record.record_tag = kRecordTag;
  record.stub_checksum = stub_checksum;
  record.stub_size = stub_size;
  record.record_size = static_cast<uint32_t>(kRecordSize);
  record.format = kWrittenFormat;
  // Must come last: every field set above is part of the summed bytes.
  record.record_checksum = RecordChecksum(record, stub_checksum);
}

void ToggleObscuring(std::span<uint8_t, kRecordSize> record) {
  // Byte 0 is the key and is never changed, so both passes see the same L; with L = 250, byte 1 is
  // XORed with 251 and byte 6 with 0, since (250 + 6) & 0xFF wraps to 0.
  const uint32_t length = record[0];
  // The last byte is left as it is.
  for (size_t i = 1; i + 1 < kRecordSize; ++i) record[i] ^= static_cast<uint8_t>((length + i) & 0xFFu);
}

Block BuildBlock(const InstallerSettingsRecord& sealed, size_t installer_path_length) {
  Block block{};
  std::memcpy(block.data(), kBelu, 4);
  std::memcpy(block.data() + 4, kSfx1, 4);
  PutU32(block.data() + 8, kWrittenFormat);
  PutU32(block.data() + 12, static_cast<uint32_t>(kRecordSize));
  PutU32(block.data() + 16, static_cast<uint32_t>(kRecordSize));
  std::span<uint8_t, kRecordSize> record(block.data() + kHeaderSize, kRecordSize);
  std::memcpy(record.data(), &sealed, kRecordSize);
  // Replaces the tag after sealing, so the stored record only matches its checksum once ReadBlock
  // restores kRecordTag. Only the low 8 bits survive: a path of 300 characters gives 44.
  record[0] = static_cast<uint8_t>(installer_path_length & 0xFFu);
  // Runs after byte 0 is set, because that byte is the key the reader will use.
  ToggleObscuring(record);
  return block;
}

bool IsHeader(std::span<const uint8_t, kHeaderSize> bytes) {
  return std::memcmp(bytes.data(), kBelu, 4) == 0 && std::memcmp(bytes.data() + 4, kSfx1, 4) == 0 &&
         GetU32(bytes.data() + 8) == kWrittenFormat && GetU32(bytes.data() + 12) == kRecordSize &&
         GetU32(bytes.data() + 16) == kRecordSize;
}

BlockStatus ReadBlock(std::span<const uint8_t, kBlockSize> block, InstallerSettingsRecord& record) {
  if (!IsHeader(block.first<kHeaderSize>())) return BlockStatus::kNoHeader;
  RecordBytes bytes;
  std::memcpy(bytes.data(), block.data() + kHeaderSize, kRecordSize);
  // Reveals before the tag goes back, since byte 0 still has to hold the writer's key during this
  // pass.
  ToggleObscuring(bytes);
  bytes[0] = kRecordTag;
  std::memcpy(&record, bytes.data(), kRecordSize);
  if (std::memcmp(record.signature_sbsd, "SBSD", 4) != 0 || std::memcmp(record.signature_sdop, "SDOP", 4) != 0 ||
      record.record_size != kRecordSize || record.format != kWrittenFormat) {
    return BlockStatus::kBadRecord;
  }
  // Chained from the stub checksum the record states, so this step proves only that the record is
  // consistent; comparing that value with the actual stub bytes is left to the caller.
  if (RecordChecksum(record, record.stub_checksum) != record.record_checksum) return BlockStatus::kRecordChecksum;
  return BlockStatus::kOk;
}

}  // namespace bw::installer
