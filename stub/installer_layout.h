// The settings block behind the stub in an installer file: written by the
// builder, read back by the stub on the customer's machine. Both sides use
// these functions, so the obscuring and the checksum chain exist once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "brambleworth_installer.h"

namespace bw::installer {

inline constexpr size_t kHeaderSize = BW_INSTALLER_HEADER_SIZE;
inline constexpr size_t kRecordSize = BW_INSTALLER_RECORD_SIZE;
inline constexpr size_t kBlockSize = BW_INSTALLER_BLOCK_SIZE;
inline constexpr uint32_t kWrittenFormat = BW_INSTALLER_FORMAT_WRITTEN;
inline constexpr uint32_t kMinStubSize = BW_INSTALLER_MIN_STUB_SIZE;
inline constexpr uint32_t kMaxStubSize = BW_INSTALLER_MAX_STUB_SIZE;
// Byte 0 of the record in memory; the file carries the path length there
// instead, so a reader puts the tag back before checking the record.
inline constexpr uint8_t kRecordTag = 0xF0;

using RecordBytes = std::array<uint8_t, kRecordSize>;
using Block = std::array<uint8_t, kBlockSize>;

// The stub's Adler-32, seeded with all bits set.
uint32_t StubChecksum(std::span<const uint8_t> stub);

// The record's Adler-32 continued from `stub_checksum`, taken with the
// record checksum field set to all bits.
uint32_t RecordChecksum(const InstallerSettingsRecord& record, uint32_t stub_checksum);

// Fills what the writer sets before the record leaves memory: the record
// tag, stub checksum and size, record size, the written format number, then
// the record checksum.
void SealRecord(InstallerSettingsRecord& record, uint32_t stub_checksum, uint32_t stub_size);

// XORs record bytes 1..4558 with (L + i) mod 256, L being byte 0. Applied
// twice it gives the bytes back, so it both obscures and reveals.
void ToggleObscuring(std::span<uint8_t, kRecordSize> record);

// The 4580 bytes written after the stub: the header, then the sealed record
// with byte 0 replaced by the installer path's length in characters (its low
// 8 bits) and obscured.
Block BuildBlock(const InstallerSettingsRecord& sealed, size_t installer_path_length);

// True when the 20 bytes are the header the writer puts after the stub.
bool IsHeader(std::span<const uint8_t, kHeaderSize> bytes);

enum class BlockStatus {
  kOk,
  kNoHeader,        // the 20 bytes are not "BELU" "SFX1" 161 4560 4560
  kBadRecord,       // signatures, sizes or format number are not what a writer puts there
  kRecordChecksum,  // the record's checksum does not match its bytes
};

// Reads a block built by BuildBlock: checks the header, reveals the record,
// puts its tag back and checks its fields and its checksum (continued from
// the stub checksum the record states; the caller checks the stub itself).
BlockStatus ReadBlock(std::span<const uint8_t, kBlockSize> block, InstallerSettingsRecord& record);

}  // namespace bw::installer
