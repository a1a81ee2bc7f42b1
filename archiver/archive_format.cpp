/*
 * Writes and checks the 8-byte archive header, and encodes and parses the file list block. The
 * block holds a 4-byte entry count and a 4-byte total size, then for each entry a length byte, the
 * path bytes and a 4-byte size, with every integer stored low byte first. ReadFileList reads the
 * 4-byte length prefix and refuses a length beyond what is left of the input before allocating
 * anything. It then hands the block to ParseFileList, which clears the output first; on failure
 * the entries parsed so far stay in it and total_size stays 0.
 */
#include "archiver/archive_format.h"

#include <cstring>

#include "archiver/format_constants.h"

namespace bw::archiver {
namespace {

// Appends v as four bytes, low byte first.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads four bytes low byte first, the inverse of PutU32.
uint32_t GetU32(const uint8_t* p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

}  // namespace

void BuildHeader(uint8_t out[8]) {
  std::memcpy(out, kMagic, 4);
  // Byte 4 is written as zero, but HeaderIsValid does not check it.
  out[4] = 0;
  out[5] = kFormatVersion;
  out[6] = kTableByteWritten;
  out[7] = kHeaderEndByte;
}

// The size test comes first so that && stops before any byte is read from a short input. Byte 6
// only has to be below kTableByteLimit, so readers accept more values than the kTableByteWritten
// that writers put there.
bool HeaderIsValid(const uint8_t* bytes, size_t size) {
  return size >= kHeaderSize && std::memcmp(bytes, kMagic, 4) == 0 && bytes[5] == kFormatVersion &&
         bytes[6] < kTableByteLimit && bytes[7] == kHeaderEndByte;
}

std::vector<uint8_t> EncodeFileList(const FileList& list) {
  std::vector<uint8_t> out;
  PutU32(out, static_cast<uint32_t>(list.entries.size()));
  PutU32(out, list.total_size);
  for (const StoredEntry& e : list.entries) {
    // The length byte truncates any path over 255 bytes, which is why entries must be checked
    // beforehand. Each entry takes 5 + path length bytes.
    out.push_back(static_cast<uint8_t>(e.path.size()));
    out.insert(out.end(), e.path.begin(), e.path.end());
    PutU32(out, e.size);
  }
  return out;
}

ListStatus ReadFileList(InputStream& in, FileList* list) {
  uint8_t length_bytes[4];
  // Fewer than four bytes left, as at the end of the input, counts as a short read.
  if (!ReadExact(in, length_bytes, 4)) return ListStatus::kShortRead;
  const uint32_t length = GetU32(length_bytes);
  // The length is checked against the archive before anything is allocated.
  if (length > in.Remaining()) return ListStatus::kShortRead;
  std::vector<uint8_t> block(length);
  if (!ReadExact(in, block.data(), length)) return ListStatus::kShortRead;
  return ParseFileList(block.data(), block.size(), list);
}

ListStatus ParseFileList(const uint8_t* block, size_t size, FileList* list) {
  list->entries.clear();
  list->total_size = 0;
  if (size < kListFixedSize) return ListStatus::kBadList;
  const uint32_t count = GetU32(block);
  const uint32_t total = GetU32(block + 4);
  // Every entry takes at least six bytes, which bounds the count.
  if (count > (size - kListFixedSize) / (kListEntryOverhead + 1)) return ListStatus::kBadList;
  // The count check above bounds this reserve by the block size, so a large count from a damaged
  // block cannot request a huge allocation.
  list->entries.reserve(count);
  size_t at = kListFixedSize;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Catches a count larger than the entries present, where the block ends before the next length
    // byte.
    if (at >= size) return ListStatus::kBadList;
    const size_t path_length = block[at];
    // A zero length is refused outright. Example: with 10 bytes left and a path length of 6, 5 + 6
    // = 11 exceeds them, so the list is refused.
    if (path_length == 0 || size - at < kListEntryOverhead + path_length) return ListStatus::kBadList;
    StoredEntry entry;
    entry.path.assign(reinterpret_cast<const char*>(block + at + 1), path_length);
    entry.size = GetU32(block + at + 1 + path_length);
    at += kListEntryOverhead + path_length;
    sum += entry.size;
    list->entries.push_back(std::move(entry));
  }
  // The sum is kept in 64 bits, so entry sizes cannot wrap past 32 bits and match the total by
  // accident. Any bytes after the last entry also refuse the list.
  if (at != size || sum != total) return ListStatus::kBadList;
  list->total_size = total;
  return ListStatus::kOk;
}

}  // namespace bw::archiver
