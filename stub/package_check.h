// Reads the update inside the installer before anything is asked or
// changed: its file lists and the frame of every block, so that an installer
// cut short by a download, or whose blocks do not add up, is refused before
// the customer is asked anything. The data of each block is checked by the
// decoder as it builds the update, and what fails there does not land either.
// (Only the frame: the full check's code would not fit in the stub's size.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform/file.h"

namespace bw::installer {

// Empty when the lists and blocks read whole, else what is damaged (a
// clause: "its update is damaged at block 3 (...)"). `key_folder` as for
// ReadPackageSummary. A block too large to hold in memory is left to the
// decoder, which says so itself.
std::string FindPackageDamage(platform::File& file, uint64_t package_start, std::u16string_view key_folder);

}  // namespace bw::installer
