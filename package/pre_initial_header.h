// The 44 bytes at the package start: magic text, format revision and the two
// folder versions entered when building.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "package/byte_source.h"
#include "package/format_constants.h"

namespace bw::package {

struct PreInitialHeader {
  std::array<uint8_t, kMagicTextSize> magic{};  // as read; filled with kMagicText by the writer
  uint8_t revision = kFormatRevision;           // readers ignore it
  std::array<uint16_t, 4> new_version{1, 10, 100, 1000};
  std::array<uint16_t, 4> old_version{1, 10, 100, 1000};
};

// Appends the 44 bytes with the magic text (whatever `header.magic` holds).
void WritePreInitialHeader(const PreInitialHeader& header, std::vector<uint8_t>& out);

// Reads 44 bytes → 0, 311 (no open package) or 319 (fewer than 44 bytes).
// The magic text is not judged here; see HasMagicText.
uint32_t ReadPreInitialHeader(ByteSource& in, PreInitialHeader& header);

// The 24-byte magic text compared byte for byte.
bool HasMagicText(const PreInitialHeader& header);

}  // namespace bw::package
