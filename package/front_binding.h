// The front binding: a small record a signer appends after the trailer so that
// the signature also vouches for the bytes in front of the signed range.
//
// The signed range starts at P + 6993 + M and runs to the end of the file, so
// the preamble, the options block, the metadata and the package-wide header
// lie outside it; anyone could re-code the options of a signed package. The
// record holds a SHA-256 of that front and sits at the very end of the file,
// inside the signed range, so the signature covers the hash and the hash
// covers the front. Decoders that know nothing of it stop at the trailer.
//
//   0 tag "QFBR" | 4 u32 version 1 | 8 u64 front length F | 16 SHA-256 (32)
//
// F is the number of bytes from P to the start of the signed range. The hash
// is taken over those F bytes, except that the 465-byte header is replaced by
// its 416-byte plaintext record with the signature bytes zeroed: the hash then
// does not depend on the header's cipher or on the signature, so a signer can
// compute it before signing, while the flags and options the decoder acts on
// are bound. The record always directly follows the trailer ("QTBE" and its
// count); a package, on its own or inside an installer, ends with it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "package/byte_source.h"
#include "package/format_constants.h"

namespace bw::package {

inline constexpr uint32_t kFrontBindingTag = TagValue("QFBR");
inline constexpr uint32_t kFrontBindingVersion = 1;
inline constexpr size_t kFrontHashSize = 32;
inline constexpr size_t kFrontBindingSize = 4 + 4 + 8 + kFrontHashSize;  // 48

// The signature bytes of the LanternhollowHeader record, zeroed in the front.
inline constexpr size_t kRecordSignatureOffset = 316;
inline constexpr size_t kRecordSignatureSize = 96;

using FrontHash = std::array<uint8_t, kFrontHashSize>;

struct FrontBinding {
  uint64_t front_length = 0;
  FrontHash front_hash{};
};

std::array<uint8_t, kFrontBindingSize> SerializeFrontBinding(const FrontBinding& binding);

enum class FrontBindingStatus {
  kAbsent,       // the package does not end with a trailer followed by a record
  kPresent,      // a record this reader understands
  kUnsupported,  // a record with a version this reader does not know
};

struct FoundFrontBinding {
  FrontBindingStatus status = FrontBindingStatus::kAbsent;
  FrontBinding binding;       // kPresent only
  uint64_t position = 0;      // where the record starts, relative to P (kPresent, kUnsupported)
};

// Looks at the last bytes of the package in `in` (everything up to the end of
// the data belongs to the package): the record counts only when its tag is
// preceded by a trailer tag eight bytes earlier. The source's position is
// unspecified afterwards.
FoundFrontBinding FindFrontBinding(ByteSource& in);

// SHA-256 of the front of the package in `in`: the bytes [0, front_length)
// with the 465 header bytes at `header_position` replaced by `plain_record`
// (its signature bytes zeroed). False when the header does not lie wholly
// inside the front or a byte cannot be read.
bool ComputeFrontHash(ByteSource& in, uint64_t header_position, uint64_t front_length,
                      std::span<const uint8_t, kLanternhollowRecordSize> plain_record, FrontHash& out);

}  // namespace bw::package
