// Finds the update package inside a self-extracting installer file, so the
// tools can read, check and apply an installer as the package it carries.
// The stub finds its own package by its program headers; a tool may be given
// another system's installer, so this reader looks for the settings block in
// the window a stub's size may take and trusts it only when the record and
// the stub's bytes match their checksums.
#pragma once

#include <cstdint>

#include "core/platform/file.h"

namespace bw::builder {

enum class InstallerStatus {
  kFound,          // a sound installer; `package_start` is where its package begins
  kNotInstaller,   // no settings block where a stub would end
  kDamagedRecord,  // a settings block whose record fails its checks
  kDamagedStub,    // a sound record, but the stub's bytes differ from its checksum
  kNoPackage,      // nothing follows the settings block
  kReadError,      // the file could not be read
};

struct InstallerPackage {
  InstallerStatus status = InstallerStatus::kNotInstaller;
  uint64_t stub_size = 0;      // where the settings block starts
  uint64_t package_start = 0;  // stub size + the block (kFound, kNoPackage)
};

// Reads only; `file` is read with positioned reads.
InstallerPackage FindInstallerPackage(platform::File& file);

// A clause for a status other than kFound and kNotInstaller, after the
// installer's quoted name ("... is damaged: CLAUSE").
const char* InstallerStatusText(InstallerStatus status);

}  // namespace bw::builder
