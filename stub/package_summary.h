// What the installer tells about the package it carries before applying it:
// the two versions, the package's options and, when its header can be read,
// how many files it brings and whether it is signed. Reads only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "brambleworth_types.h"
#include "core/platform/file.h"
#include "package/lanternhollow_header.h"

namespace bw::installer {

struct PackageSummary {
  bool front_read = false;   // preamble and options
  bool header_read = false;  // the package-wide header (needs the key file when the package is keyed)
  bool header_keyed = false;  // the header is locked with the publisher's public-key file
  std::array<uint16_t, 4> old_version{};
  std::array<uint16_t, 4> new_version{};
  uint32_t block_buffer_size = 0;
  OptionsRecord options{};
  package::LanternhollowRecord header;
};

// The header cipher's key from the public-key file in `key_folder`; all zero
// when the folder is empty or holds no usable key file.
package::KeyFileKey KeyFromFolder(std::u16string_view key_folder);

// Reads the front of the package at `package_start` in `file`. `key_folder`
// names the folder of the public-key file, or is empty when there is none.
PackageSummary ReadPackageSummary(platform::File& file, uint64_t package_start, std::u16string_view key_folder);

// The header asks for its signature to be checked (a digest kind the decoder
// knows), as the decoder decides it.
bool IsSignedForCheck(const package::LanternhollowRecord& header);

// "1.2.3.4".
std::string VersionText(const std::array<uint16_t, 4>& version);

}  // namespace bw::installer
