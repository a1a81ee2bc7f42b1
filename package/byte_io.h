// Little-endian byte helpers for the package format: a bounds-checked read
// cursor over untrusted bytes and append functions for writers.
//
// The cursor never reads past its span: a read that does not fit returns false
// (or an empty optional), leaves the cursor where it was and marks it failed,
// so a parser can run a sequence of reads and test once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace bw::package {

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t Position() const { return pos_; }
  size_t Remaining() const { return bytes_.size() - pos_; }
  bool Failed() const { return failed_; }
  // The unread bytes.
  std::span<const uint8_t> Rest() const { return bytes_.subspan(pos_); }

  bool ReadU8(uint8_t& v);
  bool ReadU16(uint16_t& v);
  bool ReadU32(uint32_t& v);
  bool ReadU64(uint64_t& v);
  bool ReadU16BigEndian(uint16_t& v);
  // `count` bytes as a view into the span (no copy).
  bool ReadBytes(size_t count, std::span<const uint8_t>& out);
  bool CopyBytes(void* dst, size_t count);
  // `units` UTF-16LE code units; checks that 2 * units bytes remain first.
  bool ReadUtf16(size_t units, std::u16string& out);
  bool Skip(size_t count);

 private:
  bool Take(size_t count);

  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool failed_ = false;
};

void AppendU8(std::vector<uint8_t>& out, uint8_t v);
void AppendU16(std::vector<uint8_t>& out, uint16_t v);
void AppendU32(std::vector<uint8_t>& out, uint32_t v);
void AppendU64(std::vector<uint8_t>& out, uint64_t v);
void AppendU16BigEndian(std::vector<uint8_t>& out, uint16_t v);
void AppendBytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes);
void AppendUtf16(std::vector<uint8_t>& out, std::u16string_view text);

// Fixed-offset access for records of known size (caller guarantees bounds).
uint16_t LoadU16(const uint8_t* p);
uint32_t LoadU32(const uint8_t* p);
uint64_t LoadU64(const uint8_t* p);
void StoreU16(uint8_t* p, uint16_t v);
void StoreU32(uint8_t* p, uint32_t v);
void StoreU64(uint8_t* p, uint64_t v);

}  // namespace bw::package
