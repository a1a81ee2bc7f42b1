// Checking the signature a package may carry, before the decoder reads anything
// past the package-wide header or touches a folder. The publisher's public key
// travels separately, as a small key file the installer puts in the key folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "decoder/signature/signature_constants.h"

namespace bw::platform {
class File;
}

namespace bw::signature {

// True when the record asks for a check: signed flag set and a digest kind
// this decoder knows (MD5 or SHA-256). Any other digest kind means no check.
bool RecordRequestsCheck(const uint8_t* header_record);

// Validates the signature of the package at `package_start` inside
// `package_path`. `metadata_size` is the unpacked metadata size M from the
// options record (0 without metadata); `header_record` is the 416 plaintext
// bytes of the LanternhollowHeader record. The key file is
// kPublicKeyFileName in `key_folder`, or in the current directory when the
// folder text is empty.
//
// Once the signature verifies, the front binding at the end of the package
// (package/front_binding.h) is checked: the preamble, options, metadata and
// the plaintext `header_record` must hash to what it holds. A package without
// one passes unless `require_binding`.
//
// Returns kValid when the record asks for no check or every check passes;
// otherwise kNoPackageFile (package cannot be opened), kKeyFileBad (key file
// missing, short or without its tag), kDigestFailed (the signed range could not
// be read), kDoesNotVerify, kFrontChanged (binding present, front differs or
// cannot be read) or kFrontBindingMissing. Narrates the check and its outcome;
// the caller keeps the event log and progress (kLogValidating and
// kProgressValidating before, kLogValidated or kLogNotValidated after) when
// RecordRequestsCheck.
uint32_t ValidatePackageSignature(const std::u16string& package_path, uint64_t package_start,
                                  uint32_t metadata_size, const uint8_t* header_record,
                                  const std::u16string& key_folder, bool require_binding);

// Reads the 49 key bytes of the key file `file_name` in `key_folder_or_empty`
// (the current directory when empty): false, leaving `out` untouched, when the
// file is missing, shorter than 53 bytes or lacks the "QSPK" tag. The same
// bytes key the header cipher's key-file mode.
bool LoadPublicKeyFileKeyBytes(const std::u16string& key_folder_or_empty, const char16_t* file_name,
                               uint8_t out[kPublicKeySize]);

// ---- Building blocks, shared with the signer -----------------------------------

// Digest of the bytes of `path` from absolute offset `range_start` to the end,
// zero-padded to the 48-byte signed value. A start at or past the end leaves
// the value all zero. False when the file cannot be read or the kind is
// unknown. `byte_count` (optional) receives the number of bytes digested.
bool ComputeSignedValue(const std::u16string& path, uint64_t range_start, uint8_t digest_kind,
                        uint8_t out[kSignedValueSize], uint64_t* byte_count = nullptr);
bool ComputeSignedValue(platform::File& file, uint64_t range_start, uint8_t digest_kind,
                        uint8_t out[kSignedValueSize], uint64_t* byte_count = nullptr);

// ECDSA P-384 verification of r||s (`signature`, 96 bytes) over the 48-byte
// signed value, with the compressed public key. A key that is not a point on
// the curve, or r or s out of range, does not verify.
bool VerifySignedValue(const uint8_t value[kSignedValueSize], const uint8_t signature[kSignatureSize],
                       const uint8_t public_key[kPublicKeySize]);

}  // namespace bw::signature
