// Reads the whole update inside the installer before anything is changed:
// the file lists and every block of new-file data, unpacked and checked
// against its CRC-32C. The decoder finds a damaged block only when it gets
// there, after earlier files were written, and then reports the files it
// could not write rather than the damage; checked first, a damaged installer
// is refused with the folder untouched. Delta records are checked by the
// decoder as it applies them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/file.h"

namespace bw::installer {

// Empty when the lists and blocks read whole, else what is damaged (a
// clause: "the data block at 4096 fails its checksum"). `key_folder` as for
// ReadPackageSummary. A block too large to hold in memory is left to the
// decoder, which says so itself.
std::string FindPackageDamage(platform::File& file, uint64_t package_start, std::u16string_view key_folder);

}  // namespace bw::installer
