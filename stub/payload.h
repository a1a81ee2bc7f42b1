// Where the installer's own file holds its settings and its package: right
// after the stub program, whose length the program's ELF or PE headers give.
#pragma once

#include <cstdint>
#include <optional>

#include "brambleworth_installer.h"
#include "core/platform/file.h"

namespace bw::installer {

// The length of the ELF image at the start of `file` as its headers describe
// it: the furthest end of the section header table, of any section with
// content in the file and of any segment. nullopt when the file does not
// start with a 64-bit little-endian ELF header whose tables can be read.
std::optional<uint64_t> ElfImageSize(platform::File& file);

// The length of the PE image (a Windows program) at the start of `file`: the
// furthest end of its headers, of any section's raw data, of the certificate
// table and of a symbol table with its strings. nullopt when the file does not
// start with DOS and PE headers whose section table can be read.
std::optional<uint64_t> PeImageSize(platform::File& file);

struct Payload {
  InstallerSettingsRecord record{};  // revealed, checked
  uint64_t stub_size = 0;            // where the 20-byte header starts
  uint64_t package_start = 0;        // stub size + 4580
  uint64_t package_size = 0;
};

enum class PayloadStatus {
  kOk,
  kNotFound,       // no settings block: the bare stub, or an installer cut short
  kDamagedRecord,  // the settings block is there, but its record fails its checks
  kDamagedStub,    // the program's own bytes differ from the checksum in the record
  kNoPackage,      // nothing follows the settings block
  kReadError,      // the file could not be read
};

struct LocatedPayload {
  PayloadStatus status = PayloadStatus::kNotFound;
  Payload payload;
};

// Finds the settings block at the end of the ELF or PE image; when it is not there
// (a program whose headers do not describe its length), scans the stub-size
// window for a block whose record names its own position. Then checks the
// stub's checksum over the bytes before the block. Reads only.
LocatedPayload LocatePayload(platform::File& file);

// A sentence for a failed status, for the person running the installer.
const char* DescribePayloadStatus(PayloadStatus status);

}  // namespace bw::installer
