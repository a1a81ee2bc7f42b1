/*
 * Finds the settings block the builder places after the stub program and the package after it. The
 * stub's size is first taken from its ELF or PE headers, and the block at that offset is checked.
 * The record must name that very offset as the stub's size, and the Adler-32 of every byte before
 * it must match the stored checksum. The package then runs from the end of the block to the end of
 * the file. If the headers give no size or no block header stands there, a window of possible stub
 * sizes is scanned for headers. The first sound block found wins; otherwise the first damaged one
 * is reported. DescribePayloadStatus turns the outcome into a sentence.
 */
#include "stub/payload.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/checksum/adler32.h"
#include "stub/installer_layout.h"

namespace bw::installer {
namespace {

// The ELF64 file header's size, which also bounds the offsets read from it.
constexpr size_t kElfHeaderSize = 64;
// Tables larger than this are no program's; refusing them bounds the reads.
constexpr uint32_t kMaxTableEntries = 4096;

// Little-endian, built from the last byte down: bytes {0x34, 0x12} with `bytes` 2 give 0x1234; at
// most 8 bytes fit.
uint64_t GetLe(const uint8_t* p, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | p[i];
  return value;
}

// A short read counts as failure, just like an error.
bool ReadAt(platform::File& file, uint64_t offset, void* data, size_t size) {
  return file.ReadAt(offset, data, size) == size;
}

// End of a table of `count` entries of `entry_size` bytes at `offset`, or
// nullopt when it overflows.
std::optional<uint64_t> TableEnd(uint64_t offset, uint64_t count, uint64_t entry_size) {
  // Callers pass counts of at most 2^32 and entry sizes of at most 65535, so the product fits in
  // 64 bits; only the sum can overflow.
  const uint64_t length = count * entry_size;
  if (offset > UINT64_MAX - length) return std::nullopt;
  return offset + length;
}

std::optional<uint64_t> AddChecked(uint64_t a, uint64_t b) {
  if (a > UINT64_MAX - b) return std::nullopt;
  return a + b;
}

// Feeds bytes [0, size) to Adler32 in 64 KiB pieces, carrying the running value from kAdlerSeed; a
// size of 0 returns the seed. Any short read sets `ok` false and returns 0.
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
  // A block that does not fit in the file reads short and is reported as a read error.
  if (!ReadAt(file, offset, block.data(), block.size())) {
    located.status = PayloadStatus::kReadError;
    return located;
  }
  Payload& p = located.payload;
  const BlockStatus status = ReadBlock(block, p.record);
  // The default status is left in place; LocatePayload reads it as "nothing here" and goes on
  // looking.
  if (status == BlockStatus::kNoHeader) return located;
  // A header found at 0x9000 whose record names a stub size of 0xA000 is refused as a damaged
  // record, not accepted at the wrong place.
  if (status != BlockStatus::kOk || p.record.stub_size != offset) {
    located.status = PayloadStatus::kDamagedRecord;
    return located;
  }
  bool read = false;
  // The checksum covers exactly the stub: every byte before the block.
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
  // The package needs at least one byte after the block.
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
  // The file is too small to hold the smallest stub plus a block, so no offset can qualify.
  if (file_size < kMinStubSize + kBlockSize) return found;
  // The last candidate offset leaves room for a whole block and is no larger than the largest
  // stub; `end` extends the window so a header starting there fits.
  const uint64_t last = std::min<uint64_t>(kMaxStubSize, file_size - kBlockSize);
  const uint64_t end = last + kHeaderSize;
  std::vector<uint8_t> window(static_cast<size_t>(end - kMinStubSize));
  if (!ReadAt(file, kMinStubSize, window.data(), window.size())) return found;
  for (size_t i = 0; i + kHeaderSize <= window.size(); ++i) {
    // A cheap first-byte filter; only offsets holding 'B' go on to the full IsHeader test.
    if (window[i] != 'B') continue;
    if (IsHeader(std::span<const uint8_t, kHeaderSize>(window.data() + i, kHeaderSize))) {
      found.push_back(kMinStubSize + i);
    }
  }
  return found;
}

}  // namespace

// Computes the file extent of an ELF64 image as the furthest end of the file header, both header
// tables, each segment's file range (offset at +8, file size at +32) and each section's range
// (offset at +24, size at +32).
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
  // The table bounds cap how many entries are read and keep the table-size product within 64 bits.
  if (ph_count > kMaxTableEntries || sh_count > kMaxTableEntries) return std::nullopt;
  // The entries must be at least as long as the ELF64 records (56 and 64 bytes), so every field
  // read lies inside `entry`.
  if ((ph_count > 0 && ph_entry < 56) || (sh_count > 0 && sh_entry < 64)) return std::nullopt;

  uint64_t end = kElfHeaderSize;
  // A nullopt candidate means overflow, and it fails the whole computation instead of being
  // skipped.
  const auto extend = [&end](std::optional<uint64_t> candidate) {
    if (!candidate) return false;
    end = std::max(end, *candidate);
    return true;
  };
  if (ph_count > 0 && !extend(TableEnd(ph_offset, ph_count, ph_entry))) return std::nullopt;
  if (sh_count > 0 && !extend(TableEnd(sh_offset, sh_count, sh_entry))) return std::nullopt;

  // Sized for the larger entry size, so one buffer serves both loops.
  std::vector<uint8_t> entry(static_cast<size_t>(std::max(ph_entry, sh_entry)));
  for (uint64_t i = 0; i < ph_count; ++i) {
    if (!ReadAt(file, ph_offset + i * ph_entry, entry.data(), static_cast<size_t>(ph_entry))) return std::nullopt;
    if (!extend(AddChecked(GetLe(entry.data() + 8, 8), GetLe(entry.data() + 32, 8)))) return std::nullopt;
  }
  constexpr uint32_t kNoBits = 8;  // a section that takes no room in the file
  for (uint64_t i = 0; i < sh_count; ++i) {
    if (!ReadAt(file, sh_offset + i * sh_entry, entry.data(), static_cast<size_t>(sh_entry))) return std::nullopt;
    // Such a section takes no room in the file, so its offset and size are not counted.
    if (GetLe(entry.data() + 4, 4) == kNoBits) continue;
    if (!extend(AddChecked(GetLe(entry.data() + 24, 8), GetLe(entry.data() + 32, 8)))) return std::nullopt;
  }
  return end;
}

// Computes the file extent of a PE image as the furthest end of the headers, the section table,
// each section's raw data, the certificate table and the symbol and string tables. The offsets
// follow the PE layout: the header's offset at 0x3C, and the section count, symbol offset, symbol
// count and optional header size at +6, +12, +16 and +20 from the signature.
std::optional<uint64_t> PeImageSize(platform::File& file) {
  uint8_t dos[64];
  if (!ReadAt(file, 0, dos, sizeof(dos)) || dos[0] != 'M' || dos[1] != 'Z') return std::nullopt;
  const uint64_t pe = GetLe(dos + 0x3C, 4);
  // Signature, file header, and the optional header's fields up to the end of
  // the data directories of a 64-bit image.
  uint8_t h[24 + 240];
  if (!ReadAt(file, pe, h, 24) || std::memcmp(h, "PE\0\0", 4) != 0) return std::nullopt;
  const uint64_t sections = GetLe(h + 6, 2);
  const uint64_t symbols_at = GetLe(h + 12, 4);
  const uint64_t symbol_count = GetLe(h + 16, 4);
  const uint64_t optional_size = GetLe(h + 20, 2);
  // The optional header must fit the fixed buffer, which caps it at 240 bytes.
  if (sections == 0 || sections > kMaxTableEntries || optional_size > sizeof(h) - 24) return std::nullopt;
  if (!ReadAt(file, pe + 24, h + 24, static_cast<size_t>(optional_size))) return std::nullopt;
  const uint8_t* opt = h + 24;
  uint64_t end = 0;
  // The headers' size field; a shorter optional header leaves `end` at 0 until the sections raise
  // it.
  if (optional_size >= 64) end = GetLe(opt + 60, 4);  // the headers
  const auto extend = [&end](std::optional<uint64_t> candidate) {
    if (!candidate) return false;
    end = std::max(end, *candidate);
    return true;
  };
  // A signature's certificates sit after the sections, at a file offset.
  const uint64_t magic = optional_size >= 2 ? GetLe(opt, 2) : 0;
  // The data directories start at byte 112 of a PE32+ optional header and byte 96 of a PE32 one;
  // any other magic skips the certificate entry.
  const uint64_t directories = magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0;
  constexpr uint64_t kCertificates = 4;
  // The count of directories just before them must exceed 4, or the certificate entry is absent.
  if (directories != 0 && optional_size >= directories + (kCertificates + 1) * 8 &&
      GetLe(opt + directories - 4, 4) > kCertificates) {
    const uint8_t* entry = opt + directories + kCertificates * 8;
    // An entry of size 0 means no certificates and adds nothing.
    if (GetLe(entry + 4, 4) != 0 && !extend(AddChecked(GetLe(entry, 4), GetLe(entry + 4, 4)))) return std::nullopt;
  }
  // The section table follows the optional header, with 40 bytes per section.
  const uint64_t table = pe + 24 + optional_size;
  if (!extend(TableEnd(table, sections, 40))) return std::nullopt;
  uint8_t section[40];
  for (uint64_t i = 0; i < sections; ++i) {
    if (!ReadAt(file, table + i * 40, section, sizeof(section))) return std::nullopt;
    const uint64_t raw_size = GetLe(section + 16, 4);
    // Raw data of size at +16 starting at +20; sections with no raw data are skipped.
    if (raw_size != 0 && !extend(AddChecked(GetLe(section + 20, 4), raw_size))) return std::nullopt;
  }
  // An unstripped image keeps its symbols and their string table last.
  if (symbols_at != 0) {
    // The symbols take 18 bytes each, and the string table follows them: 100 symbols at 0x8000 put
    // the strings at 0x8708.
    const auto strings = TableEnd(symbols_at, symbol_count, 18);
    uint8_t length[4];
    if (!strings || !ReadAt(file, *strings, length, sizeof(length))) return std::nullopt;
    // The table's first 4 bytes hold its length, those bytes included, so at least 4 bytes are
    // counted.
    if (!extend(AddChecked(*strings, std::max<uint64_t>(4, GetLe(length, 4))))) return std::nullopt;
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
  std::optional<uint64_t> image = ElfImageSize(file);
  if (!image) image = PeImageSize(file);
  // The computed stub size is tried only when a whole block fits after it.
  if (image && *image + kBlockSize <= file_size) {
    located = CheckAt(file, *image, file_size);
    // A damaged block at the computed offset is final; the scan runs only when no header stands
    // there.
    if (located.status != PayloadStatus::kNotFound) return located;
  }
  // A damaged block found by the scan is reported only when no sound one is.
  LocatedPayload damaged;
  for (const uint64_t offset : ScanForHeaders(file, file_size)) {
    LocatedPayload candidate = CheckAt(file, offset, file_size);
    if (candidate.status == PayloadStatus::kOk) return candidate;
    // Only the first damaged candidate is kept, and it is reported only when no later candidate is
    // sound.
    if (candidate.status != PayloadStatus::kNotFound && damaged.status == PayloadStatus::kNotFound) {
      damaged = candidate;
    }
  }
  // When the scan finds nothing, this still holds the default status.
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
  // Reached only for a value outside the enumerators.
  return "the installer is damaged";
}

}  // namespace bw::installer
