// Fixed names, tags, offsets and result codes of package signatures and of the
// public-key file that carries the publisher's key.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bw::signature {

// The key folder holds this file for the package-wide header and signature.
inline constexpr char16_t kPublicKeyFileName[] = u"Brambleworth_public_key.bin";
// Per-file delta headers in cipher mode 2 take their key from this file.
inline constexpr char16_t kPerFileKeyFileName[] = u"Quillstream_public_key.bin";

// Public-key file: tag, then a P-384 point in compressed form (prefix 0x02 when
// y is even, 0x03 when odd, then x as 48 big-endian bytes); the rest is ignored.
inline constexpr char kKeyFileTag[4] = {'Q', 'S', 'P', 'K'};
inline constexpr size_t kKeyFileTagSize = 4;
inline constexpr size_t kPublicKeySize = 49;
inline constexpr size_t kKeyFileMinSize = kKeyFileTagSize + kPublicKeySize;  // 53
inline constexpr uint8_t kPrefixEvenY = 0x02;
inline constexpr uint8_t kPrefixOddY = 0x03;

// Fields of the 416-byte LanternhollowHeader record that concern signatures.
inline constexpr size_t kRecordSignedFlag = 14;
inline constexpr size_t kRecordDigestKind = 15;
inline constexpr size_t kRecordSignature = 316;
inline constexpr size_t kScalarSize = 48;  // r and s, each big-endian
inline constexpr size_t kSignatureSize = 2 * kScalarSize;

inline constexpr uint8_t kDigestMd5 = 16;
inline constexpr uint8_t kDigestSha256 = 17;
inline constexpr size_t kMd5Size = 16;
inline constexpr size_t kSha256Size = 32;
// The digest padded with zero bytes to this length is the signed value: the
// ECDSA hash input e, read big-endian.
inline constexpr size_t kSignedValueSize = 48;

// The signed range starts at P + kSignedRangeBase + M and runs to the end.
inline constexpr uint64_t kSignedRangeBase = 6993;
// The digest reads the range in pieces of this size.
inline constexpr size_t kDigestPieceSize = 10240;

// Results of ValidatePackageSignature; the decode turns any nonzero one into
// its own refusal code.
inline constexpr uint32_t kValid = 0;
inline constexpr uint32_t kDigestFailed = 33;
inline constexpr uint32_t kKeyFileBad = 36;
inline constexpr uint32_t kNoPackageFile = 48;
inline constexpr uint32_t kNoKeyFileName = 49;
inline constexpr uint32_t kDoesNotVerify = 57;
// The signature verifies, but the front binding it covers does not match the
// preamble, options, metadata or header: they changed after signing.
inline constexpr uint32_t kFrontChanged = 58;
// The signature verifies, but the package carries no front binding this
// decoder reads (an older signer), and the caller requires one.
inline constexpr uint32_t kFrontBindingMissing = 59;

// Event-log catalogue numbers and the progress code of the check.
inline constexpr uint32_t kLogValidating = 32;
inline constexpr uint32_t kLogValidated = 15;
inline constexpr uint32_t kLogNotValidated = 14;
inline constexpr uint32_t kProgressValidating = 772;

}  // namespace bw::signature
