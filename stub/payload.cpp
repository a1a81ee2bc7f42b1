#include "stub/payload.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/checksum/adler32.h"
#include "stub/installer_layout.h"

namespace bw::installer {
namespace {

constexpr size_t kElfHeaderSize = 64;
// Tables larger than this are no program's; refusing them bounds the reads.
constexpr uint32_t kMaxTableEntries = 4096;

uint64_t GetLe(const uint8_t* p, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

bool ReadAt(platform::File& file, uint64_t offset, void* data, size_t size) {
  return file.ReadAt(offset, data, size) == size;
}

// End of a table of `count` entries of `entry_size` bytes at `offset`, or
// nullopt when it overflows.
std::optional<uint64_t> TableEnd(uint64_t offset, uint64_t count, uint64_t entry_size) {
  const uint64_t length = count * entry_size;
  if (offset > UINT64_MAX - length) return std::nullopt;
  return offset + length;
}

std::optional<uint64_t> AddChecked(uint64_t a, uint64_t b) {
  if (a > UINT64_MAX - b) return std::nullopt;
  return a + b;
}

uint32_t ChecksumOfPrefix(platform::File& file, uint64_t size, bool& ok) {
  std::vector<uint8_t> piece(64 * 1024);
  uint32_t checksum = kAdlerSeed;
  for (uint64_t at = 0; at < size;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(piece.size(), size - at));
    if (!ReadAt(file, at, piece.data(), want)) {
      ok = false;
      return 0;
    }
    checksum = Adler32(checksum, piece.data(), want);
    at += want;
  }
  ok = true;
  return checksum;
}

// The block at `offset`, checked through to the stub's checksum.
LocatedPayload CheckAt(platform::File& file, uint64_t offset, uint64_t file_size) {
  LocatedPayload located;
  Block block;
  if (!ReadAt(file, offset, block.data(), block.size())) {
    located.status = PayloadStatus::kReadError;
    return located;
  }
  Payload& p = located.payload;
  const BlockStatus status = ReadBlock(block, p.record);
  if (status == BlockStatus::kNoHeader) return located;
  if (status != BlockStatus::kOk || p.record.stub_size != offset) {
    located.status = PayloadStatus::kDamagedRecord;
    return located;
  }
  bool read = false;
  const uint32_t checksum = ChecksumOfPrefix(file, offset, read);
  if (!read) {
    located.status = PayloadStatus::kReadError;
    return located;
  }
  if (checksum != p.record.stub_checksum) {
    located.status = PayloadStatus::kDamagedStub;
    return located;
  }
  p.stub_size = offset;
  p.package_start = offset + kBlockSize;
  if (p.package_start >= file_size) {
    located.status = PayloadStatus::kNoPackage;
    return located;
  }
  p.package_size = file_size - p.package_start;
  located.status = PayloadStatus::kOk;
  return located;
}

// Offsets in the stub-size window where the 20-byte header stands.
std::vector<uint64_t> ScanForHeaders(platform::File& file, uint64_t file_size) {
  std::vector<uint64_t> found;
  if (file_size < kMinStubSize + kBlockSize) return found;
  const uint64_t last = std::min<uint64_t>(kMaxStubSize, file_size - kBlockSize);
  const uint64_t end = last + kHeaderSize;
  std::vector<uint8_t> window(static_cast<size_t>(end - kMinStubSize));
  if (!ReadAt(file, kMinStubSize, window.data(), window.size())) return found;
  for (size_t i = 0; i + kHeaderSize <= window.size(); ++i) {
    if (window[i] != 'B') continue;
    if (IsHeader(std::span<const uint8_t, kHeaderSize>(window.data() + i, kHeaderSize))) {
      found.push_back(kMinStubSize + i);
    }
  }
  return found;
}

}  // namespace

std::optional<uint64_t> ElfImageSize(platform::File& file) {
  uint8_t h[kElfHeaderSize];
  if (!ReadAt(file, 0, h, sizeof(h))) return std::nullopt;
  // 64-bit, little-endian, version 1.
  if (std::memcmp(h, "\x7f" "ELF", 4) != 0 || h[4] != 2 || h[5] != 1 || h[6] != 1) return std::nullopt;
  const uint64_t ph_offset = GetLe(h + 32, 8);
  const uint64_t sh_offset = GetLe(h + 40, 8);
  const uint64_t ph_entry = GetLe(h + 54, 2);
  const uint64_t ph_count = GetLe(h + 56, 2);
  const uint64_t sh_entry = GetLe(h + 58, 2);
  const uint64_t sh_count = GetLe(h + 60, 2);
  if (ph_count > kMaxTableEntries || sh_count > kMaxTableEntries) return std::nullopt;
  if ((ph_count > 0 && ph_entry < 56) || (sh_count > 0 && sh_entry < 64)) return std::nullopt;

  uint64_t end = kElfHeaderSize;
  const auto extend = [&end](std::optional<uint64_t> candidate) {
    if (!candidate) return false;
    end = std::max(end, *candidate);
    return true;
  };
  if (ph_count > 0 && !extend(TableEnd(ph_offset, ph_count, ph_entry))) return std::nullopt;
  if (sh_count > 0 && !extend(TableEnd(sh_offset, sh_count, sh_entry))) return std::nullopt;

  std::vector<uint8_t> entry(static_cast<size_t>(std::max(ph_entry, sh_entry)));
  for (uint64_t i = 0; i < ph_count; ++i) {
    if (!ReadAt(file, ph_offset + i * ph_entry, entry.data(), static_cast<size_t>(ph_entry))) return std::nullopt;
    if (!extend(AddChecked(GetLe(entry.data() + 8, 8), GetLe(entry.data() + 32, 8)))) return std::nullopt;
  }
  constexpr uint32_t kNoBits = 8;  // a section that takes no room in the file
  for (uint64_t i = 0; i < sh_count; ++i) {
    if (!ReadAt(file, sh_offset + i * sh_entry, entry.data(), static_cast<size_t>(sh_entry))) return std::nullopt;
    if (GetLe(entry.data() + 4, 4) == kNoBits) continue;
    if (!extend(AddChecked(GetLe(entry.data() + 24, 8), GetLe(entry.data() + 32, 8)))) return std::nullopt;
  }
  return end;
}

LocatedPayload LocatePayload(platform::File& file) {
  LocatedPayload located;
  uint64_t file_size = 0;
  if (!file.Size(&file_size)) {
    located.status = PayloadStatus::kReadError;
    return located;
  }
  if (const auto image = ElfImageSize(file); image && *image + kBlockSize <= file_size) {
    located = CheckAt(file, *image, file_size);
    if (located.status != PayloadStatus::kNotFound) return located;
  }
  // A damaged block found by the scan is reported only when no sound one is.
  LocatedPayload damaged;
  for (const uint64_t offset : ScanForHeaders(file, file_size)) {
    LocatedPayload candidate = CheckAt(file, offset, file_size);
    if (candidate.status == PayloadStatus::kOk) return candidate;
    if (candidate.status != PayloadStatus::kNotFound && damaged.status == PayloadStatus::kNotFound) {
      damaged = candidate;
    }
  }
  return damaged;
}

const char* DescribePayloadStatus(PayloadStatus status) {
  switch (status) {
    case PayloadStatus::kOk: return "the installer is complete";
    case PayloadStatus::kNotFound:
      return "no installer settings follow this program: it is the bare installer stub, or the installer was "
             "cut short (copy it again)";
    case PayloadStatus::kDamagedRecord:
      return "the installer's settings are damaged (their checksum does not match); the file was changed or "
             "copied incompletely";
    case PayloadStatus::kDamagedStub:
      return "the installer program itself is damaged (its checksum does not match); the file was changed or "
             "copied incompletely";
    case PayloadStatus::kNoPackage: return "the installer holds no update package after its settings";
    case PayloadStatus::kReadError: return "the installer's own file could not be read";
  }
  return "the installer is damaged";
}

}  // namespace bw::installer
