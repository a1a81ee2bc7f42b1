// The lists section: magic 0xA1B2C3D4, the sizes of the four coded path
// lists, their Adler-32/FF, the stored size T, and T bytes: the four lists
// raw back to back when T equals their sum, else one coded stream.
#pragma once

#include <cstdint>
#include <vector>

#include "package/byte_source.h"

namespace bw::package {

struct ListsSection {
  std::vector<uint8_t> old_files;
  std::vector<uint8_t> new_files;
  std::vector<uint8_t> empty_folders;
  std::vector<uint8_t> zero_size_files;
};

// Appends the section, entropy-coded when that makes it smaller and raw
// otherwise. Returns 0, or kListsStoredSizeZero (-4) when the four lists
// together are empty or do not fit 32-bit sizes.
uint32_t WriteListsSection(const ListsSection& lists, std::vector<uint8_t>& out);

// Reads the section → 0; 311 (no open package); 2 (magic); -7 (a size word
// short); 3 (checksum or stored-size word short, or fewer than T bytes left);
// -4 (T zero or negative as int32); 4150 (method byte outside 16..22 or the
// stream does not unpack to the sum of the sizes); 4149 (Adler-32/FF differs).
// Raw lists are taken without a checksum test. `in` ends after the T bytes.
uint32_t ReadListsSection(ByteSource& in, ListsSection& lists);

}  // namespace bw::package
