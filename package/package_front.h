// The front of a package: the preamble, the options block (with the metadata)
// and the package-wide header, read in that order from the package start. The
// decoder, the signer, the validator, the installer and the tools all start
// here, so what one of them accepts as a package every other one does too.
#pragma once

#include <cstdint>
#include <optional>

#include "package/byte_source.h"
#include "package/header_cipher.h"
#include "package/lanternhollow_header.h"
#include "package/options_block.h"
#include "package/pre_initial_header.h"

namespace bw::package {

struct PackageFront {
  PreInitialHeader preamble;
  OptionsBlock options;
  // Where the header starts: right after the options block and its metadata.
  uint64_t header_position = 0;
  // The header's cipher mode byte as stored; empty when fewer than five
  // bytes follow the options block.
  std::optional<uint8_t> header_mode;
  LanternhollowRecord header;
};

// The part of the front that could not be read; kNone when all was.
enum class FrontPart : uint8_t { kNone, kPreamble, kMagic, kOptions, kHeader };

// How far to read: a signature check needs only what lies before the header.
enum class FrontExtent : uint8_t { kThroughOptions, kThroughHeader };

struct FrontRead {
  FrontPart failed = FrontPart::kNone;
  uint32_t code = 0;  // that part's reader code (0 for kMagic)
  bool ok() const { return failed == FrontPart::kNone; }
  // The options block was read, whatever happened to the header after it.
  bool options_read() const { return failed == FrontPart::kNone || failed == FrontPart::kHeader; }
};

// Reads the front from the package start and stops at the first part that
// fails; a preamble without the magic text stops there. `key_file` deciphers
// a header keyed with the publisher's key (nullptr = all zero). On success
// `in` stands right after the last part read: the lists section, or the header
// for kThroughOptions.
FrontRead ReadPackageFront(ByteSource& in, const KeyFileKey* key_file, PackageFront& out,
                           FrontExtent extent = FrontExtent::kThroughHeader);

}  // namespace bw::package
