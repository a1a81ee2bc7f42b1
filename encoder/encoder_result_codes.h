// Result codes of the encoder's entry points and steps. Codes of the package
// writers (package/result_codes.h) pass through unchanged.
#pragma once

#include <cstdint>

#include "brambleworth_encoder.h"

namespace bw::encoder {

inline constexpr uint32_t kOk = 0;
inline constexpr uint32_t kTwoThreadScanNoNewFiles = 1;
inline constexpr uint32_t kAllocationFailed = 105;

// Folder checks and run frame.
inline constexpr uint32_t kFolderMissing = 4097;
inline constexpr uint32_t kSameFolders = 4098;
inline constexpr uint32_t kDriveRoot = 4099;
inline constexpr uint32_t kDifferentDrives = 4100;
inline constexpr uint32_t kNestedFolders = 4101;
inline constexpr uint32_t kCreateOutputFailed = 4102;
inline constexpr uint32_t kPreambleFailed = 4103;
inline constexpr uint32_t kOutputPathEmpty = 4104;
inline constexpr uint32_t kFinalHeaderFailed = 4118;
inline constexpr uint32_t kWorkBuffersFailed = 4183;

// Scan.
inline constexpr uint32_t kEmptyRoot = 4165;
inline constexpr uint32_t kNoOldFiles = 4167;
inline constexpr uint32_t kNoNewFiles = 4168;
inline constexpr uint32_t kScanFailed = BW_ENCODER_SCAN_FAILED;

// Package writer.
inline constexpr uint32_t kPreambleShortWrite = 320;
inline constexpr uint32_t kOptionsShortWrite = 323;
inline constexpr uint32_t kMetadataNoRecord = 4357;
inline constexpr uint32_t kMetadataOpenFailed = 4359;
inline constexpr uint32_t kMetadataSizeFailed = 4360;
inline constexpr uint32_t kMetadataShortRead = 4368;
inline constexpr uint32_t kMetadataFailed = 4369;
inline constexpr uint32_t kListsHeaderShortWrite = 4170;
inline constexpr uint32_t kListsNoOutput = 4178;
inline constexpr uint32_t kListsAllocationFailed = 4179;
inline constexpr uint32_t kBlockShortWrite = 1;

// Refusals: what the package cannot hold, and inputs that changed under us.
inline constexpr uint32_t kFileTooLarge = BW_ENCODER_FILE_TOO_LARGE;
inline constexpr uint32_t kTooManyItems = BW_ENCODER_TOO_MANY_ITEMS;
inline constexpr uint32_t kUnnameablePath = BW_ENCODER_UNNAMEABLE_PATH;
inline constexpr uint32_t kFileChanged = BW_ENCODER_FILE_CHANGED;
inline constexpr uint32_t kUnsafeBackupFolder = BW_ENCODER_UNSAFE_BACKUP_FOLDER;

// Delta of one file.
inline constexpr uint32_t kDeltaOpenFailed = 1;
inline constexpr uint32_t kDeltaOldEmpty = 58132;
inline constexpr uint32_t kDeltaNewEmpty = 58133;
inline constexpr uint32_t kDeltaHeaderWriteFailed = 58136;

// Sizes in lists and records are 32-bit.
inline constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;
// Positions in 16-bit index fields.
inline constexpr uint64_t kMaxListEntries = 0xFFFF;

}  // namespace bw::encoder
