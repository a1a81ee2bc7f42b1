/*
 * Implements the bounds-checked ByteReader and the little-endian append, load and store helpers.
 * Every ByteReader read passes through Take. Take refuses a read that does not fit and marks the
 * reader failed. The position moves only after a read fits.
 */
#include "package/byte_io.h"

#include <cstring>

namespace bw::package {

// The failure is sticky: once a read has failed, every later read fails too, even one that would
// fit, so one Failed() test covers a whole sequence.
bool ByteReader::Take(size_t count) {
  if (failed_ || count > Remaining()) {
    failed_ = true;
    return false;
  }
  return true;
}

bool ByteReader::ReadU8(uint8_t& v) {
  if (!Take(1)) return false;
  v = bytes_[pos_++];
  return true;
}

bool ByteReader::ReadU16(uint16_t& v) {
  if (!Take(2)) return false;
  v = LoadU16(bytes_.data() + pos_);
  pos_ += 2;
  return true;
}

bool ByteReader::ReadU32(uint32_t& v) {
  if (!Take(4)) return false;
  v = LoadU32(bytes_.data() + pos_);
  pos_ += 4;
  return true;
}

bool ByteReader::ReadU64(uint64_t& v) {
  if (!Take(8)) return false;
  v = LoadU64(bytes_.data() + pos_);
  pos_ += 8;
  return true;
}

bool ByteReader::ReadU16BigEndian(uint16_t& v) {
  if (!Take(2)) return false;
  // The first byte is the high byte here, unlike LoadU16.
  v = static_cast<uint16_t>(bytes_[pos_] << 8 | bytes_[pos_ + 1]);
  pos_ += 2;
  return true;
}

bool ByteReader::ReadBytes(size_t count, std::span<const uint8_t>& out) {
  if (!Take(count)) return false;
  out = bytes_.subspan(pos_, count);
  pos_ += count;
  return true;
}

bool ByteReader::CopyBytes(void* dst, size_t count) {
  if (!Take(count)) return false;
  // With count 0, dst may be null, so memcpy is skipped.
  if (count != 0) std::memcpy(dst, bytes_.data() + pos_, count);
  pos_ += count;
  return true;
}

bool ByteReader::ReadUtf16(size_t units, std::u16string& out) {
  // Comparing against Remaining() / 2 avoids computing 2 * units, which could overflow. With 5
  // bytes left, 2 units fit and 3 do not.
  if (units > Remaining() / 2) {
    failed_ = true;
    return false;
  }
  out.resize(units);
  for (size_t i = 0; i < units; ++i) out[i] = static_cast<char16_t>(LoadU16(bytes_.data() + pos_ + 2 * i));
  pos_ += 2 * units;
  return true;
}

bool ByteReader::Skip(size_t count) {
  if (!Take(count)) return false;
  pos_ += count;
  return true;
}

void AppendU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }

void AppendU16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AppendU64(std::vector<uint8_t>& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AppendU16BigEndian(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void AppendBytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void AppendUtf16(std::vector<uint8_t>& out, std::u16string_view text) {
  for (char16_t c : text) AppendU16(out, static_cast<uint16_t>(c));
}

// The bytes are promoted to int before shifting, and the cast keeps the low 16 bits.
uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint64_t LoadU64(const uint8_t* p) {
  return static_cast<uint64_t>(LoadU32(p)) | static_cast<uint64_t>(LoadU32(p + 4)) << 32;
}

void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void StoreU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void StoreU64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace bw::package
