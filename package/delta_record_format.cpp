/*
 * Turns the 120-byte delta header into bytes and back at fixed offsets, writes the 12-byte start
 * of a QTB3 record, and converts copy lengths to and from their high, low, long and remainder
 * parts. Serialise and parse mirror each other field by field. Only the ULEB tag, which serialise
 * always writes and parse skips, and the two unused bytes at offsets 6 and 7, which stay zero, are
 * not carried through the struct.
 */
#include "package/delta_record_format.h"

#include "package/byte_io.h"

namespace bw::package {

std::array<uint8_t, kDeltaHeaderSize> SerializeDeltaHeader(const DeltaHeader& h) {
  // The {} initialiser leaves bytes 6–7 zero, since no field is stored there.
  std::array<uint8_t, kDeltaHeaderSize> b{};
  uint8_t* p = b.data();
  // The tag is the constant, never taken from the struct.
  StoreU32(p + 0, kTagUleb);
  StoreU16(p + 4, h.version);
  StoreU32(p + 8, h.engine_major);
  StoreU32(p + 12, h.engine_minor);
  StoreU32(p + 16, h.engine_build);
  p[20] = h.sable;
  p[21] = h.map_old_file;
  p[22] = h.signed_flag;
  p[23] = h.digest_kind;
  StoreU64(p + 24, h.reserved);
  StoreU32(p + 32, h.header_length);
  StoreU32(p + 36, h.copy_unit);
  StoreU64(p + 40, h.all_ones);
  StoreU32(p + 48, h.old_size);
  StoreU32(p + 52, h.new_size);
  StoreU32(p + 56, h.old_adler);
  StoreU32(p + 60, h.new_adler);
  StoreU64(p + 64, h.one);
  StoreU64(p + 72, h.uleb_position);
  StoreU64(p + 80, h.zero_80);
  StoreU64(p + 88, h.literal_total);
  StoreU64(p + 96, h.command_count);
  StoreU32(p + 104, h.delta_length);
  StoreU32(p + 108, h.all_ones_32);
  StoreU32(p + 112, h.format_constant);
  StoreU32(p + 116, h.zero_116);
  return b;
}

DeltaHeader ParseDeltaHeader(std::span<const uint8_t, kDeltaHeaderSize> bytes) {
  const uint8_t* p = bytes.data();
  DeltaHeader h;
  // Offset 0 is never read, so the caller must check the tag before parsing.
  h.version = LoadU16(p + 4);
  h.engine_major = LoadU32(p + 8);
  h.engine_minor = LoadU32(p + 12);
  h.engine_build = LoadU32(p + 16);
  h.sable = p[20];
  h.map_old_file = p[21];
  h.signed_flag = p[22];
  h.digest_kind = p[23];
  h.reserved = LoadU64(p + 24);
  h.header_length = LoadU32(p + 32);
  h.copy_unit = LoadU32(p + 36);
  h.all_ones = LoadU64(p + 40);
  h.old_size = LoadU32(p + 48);
  h.new_size = LoadU32(p + 52);
  h.old_adler = LoadU32(p + 56);
  h.new_adler = LoadU32(p + 60);
  h.one = LoadU64(p + 64);
  h.uleb_position = LoadU64(p + 72);
  h.zero_80 = LoadU64(p + 80);
  h.literal_total = LoadU64(p + 88);
  h.command_count = LoadU64(p + 96);
  h.delta_length = LoadU32(p + 104);
  h.all_ones_32 = LoadU32(p + 108);
  h.format_constant = LoadU32(p + 112);
  h.zero_116 = LoadU32(p + 116);
  return h;
}

void WriteQtb3Prefix(uint16_t new_index, uint16_t old_index, std::vector<uint8_t>& out) {
  AppendU32(out, kTagQtb3);
  // NEW in the high half: 0x1234 and 0xABCD pack to 0x1234ABCD.
  AppendU32(out, static_cast<uint32_t>(new_index) << 16 | old_index);
  // This zero word sits at kQtb3EndPositionOffset, still to be patched.
  AppendU32(out, 0);
}

CopyLengthCode EncodeCopyLength(uint64_t length) {
  CopyLengthCode code;
  // v is the number of whole 16-byte units and remainder is the low 4 bits: 1000 gives v = 62 and
  // remainder 8.
  const uint64_t v = length >> 4;
  code.remainder = static_cast<uint8_t>(length & 0xF);
  // Below the threshold v is at most 0xFFF0, so the short form never produces the 0xFFFF escape.
  if (length < 0xFFF10) {
    code.high = static_cast<uint8_t>(v >> 8);
    code.low = static_cast<uint8_t>(v);
  } else {
    code.high = 0xFF;
    code.low = 0xFF;
    code.has_long = true;
    // The cast keeps 32 bits, enough for lengths up to 16 * 0xFFFFFFFF + 15.
    code.long_value = static_cast<uint32_t>(v);
  }
  return code;
}

uint64_t DecodeCopyLength(uint8_t high, uint8_t low, uint32_t long_value, uint8_t remainder) {
  uint64_t v = static_cast<uint64_t>(high) << 8 | low;
  // long_value is used only after the 0xFFFF escape; otherwise it is ignored.
  if (v == kLongCopyEscape) v = long_value;
  // Always uses kCopyLengthUnit, whatever copy_unit the header holds.
  return kCopyLengthUnit * v + remainder;
}

}  // namespace bw::package
