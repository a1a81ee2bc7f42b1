// Whether a package can be read whole, checked before anything acts on it: a
// package cut short by a download, or with bytes changed on the way, is named
// with the block where it goes wrong instead of failing halfway through an
// update. The front (preamble, options, header) has its own checks as it is
// read (package/package_front.h); these cover what lies behind it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "package/byte_source.h"
#include "package/package_front.h"

namespace bw::package {

enum class CheckDepth {
  kStructure,  // block headers, lengths and the trailer: seeks only, nothing inflated
  kFull,       // also every block's data and every delta record's streams
};

struct IntegrityFault {
  uint32_t block = 0;     // 1-based number of the block where the fault is; 0 for the front or lists
  uint64_t position = 0;  // byte offset relative to the package start
  std::u16string what;    // short cause, lower case, no final period
};

// What a check that found no fault walked, for a summary.
struct IntegrityTally {
  uint32_t blocks = 0;          // every block before the trailer
  uint32_t data_blocks = 0;     // QTB1
  uint32_t delta_records = 0;   // QTB3
  uint32_t copy_blocks = 0;     // QTB0
  uint64_t data_bytes = 0;      // raw bytes the QTB1 blocks carry
  // QTB3 records whose header is keyed with a key file: without the key only
  // their length is checked.
  uint32_t keyed_records = 0;
  bool front_binding = false;   // a signer's front binding follows the trailer
};

// Reads the lists section at the current position of `in` and decodes its
// four path lists; `in` ends after the section (where the blocks start) when
// nothing is wrong. Narrates as the list readers do.
std::optional<IntegrityFault> CheckListsSection(ByteSource& in);

// `in` positioned right after the lists section (where the block stream
// starts), `front` the already read front (its block buffer size bounds every
// block). kStructure walks every block header and the trailer: every length
// within the package, the trailer present, its count equal to the blocks
// walked as the decoder counts them (a QTB0 only when it moves bytes), no
// QTB1 without bytes, and nothing after it but a signer's front binding. kFull also
// inflates every QTB1 block and checks its CRC-32C, and checks each QTB3
// record as far as it can be checked without the OLD file: its header pair's
// checksum, every stream within the record, enough elements for every
// command, every copy inside the OLD file's size or the bytes already built,
// the literal stream used exactly, and the size built equal to the header's.
// No allocation is larger than about the block buffer size. `tally`, when
// given, receives what was walked.
std::optional<IntegrityFault> CheckPackageIntegrity(ByteSource& in, const PackageFront& front, CheckDepth depth,
                                                    IntegrityTally* tally = nullptr);

// The kStructure check alone, for programs that must stay small (the
// installer): it does not bring in the code of the full check.
std::optional<IntegrityFault> CheckPackageStructure(ByteSource& in, const PackageFront& front,
                                                    IntegrityTally* tally = nullptr);

}  // namespace bw::package
