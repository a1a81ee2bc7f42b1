// Writes the self-extracting installer: the stub, the 20-byte header, the
// obscured settings record and the archive, into the file the record names.
#pragma once

#include <cstdint>
#include <span>

#include "brambleworth_installer.h"

namespace bw::builder {

// Writes the installer named at the record's offset 164 from the stub the
// builder carries and the archive named at offset 724. Returns 0 or one of
// the BW_INSTALLER_* codes of brambleworth_installer.h. The file is written
// under a temporary name beside the installer and takes its name only once
// complete: on failure nothing is left, and an installer already there stays
// as it was. The record is not changed; the copy written carries the stub
// checksum and size, the record size, format 161 and the record checksum.
uint32_t WriteInstaller(const InstallerSettingsRecord& record);

// The same with the stub given (tests, and hosts that carry another stub).
uint32_t WriteInstaller(const InstallerSettingsRecord& record, std::span<const uint8_t> stub);

}  // namespace bw::builder
