/*
 * Writes and parses the fixed 44-byte package preamble: magic text, revision, a zero byte, four
 * 16-bit new-version parts, four old-version parts, then a zero 16-bit word. The reader only
 * copies the fields out, and HasMagicText judges the magic afterwards.
 */
#include "package/pre_initial_header.h"

#include <algorithm>

#include "package/byte_io.h"
#include "package/result_codes.h"

namespace bw::package {

void WritePreInitialHeader(const PreInitialHeader& header, std::vector<uint8_t>& out) {
  // The magic written is always kMagicText; header.magic is not consulted.
  AppendBytes(out, {reinterpret_cast<const uint8_t*>(kMagicText.data()), kMagicText.size()});
  AppendU8(out, header.revision);
  AppendU8(out, 0);
  for (uint16_t v : header.new_version) AppendU16(out, v);
  for (uint16_t v : header.old_version) AppendU16(out, v);
  AppendU16(out, 0);
}

uint32_t ReadPreInitialHeader(ByteSource& in, PreInitialHeader& header) {
  if (!in.IsOpen()) return kNoPackage;
  uint8_t raw[kPreInitialHeaderSize];
  if (!in.ReadExact(raw, sizeof raw)) return kPreInitialShort;
  std::copy(raw, raw + kMagicTextSize, header.magic.begin());
  // Byte 25 and the last two bytes are the zero padding and are skipped.
  header.revision = raw[24];
  for (size_t i = 0; i < 4; ++i) {
    header.new_version[i] = LoadU16(raw + 26 + 2 * i);
    header.old_version[i] = LoadU16(raw + 34 + 2 * i);
  }
  return kOk;
}

bool HasMagicText(const PreInitialHeader& header) {
  return std::equal(header.magic.begin(), header.magic.end(), kMagicText.begin());
}

}  // namespace bw::package
