// Result codes of the encoder's entry points and steps. Codes of the package
// writers (package/result_codes.h) pass through unchanged.
#pragma once

#include <cstdint>

#include "brambleworth_encoder.h"

namespace bw::encoder {

// Every code here is a uint32_t, the type each export and step returns; those built from BW_ names
// take their values from brambleworth_encoder.h.
inline constexpr uint32_t kOk = BW_RESULT_OK;
// ScanBothFolders returns this when its two-thread path ends with an empty NEW list; its
// one-thread path reports the same case as kNoNewFiles.
inline constexpr uint32_t kTwoThreadScanNoNewFiles = BW_ENCODER_TWO_THREAD_SCAN_NO_NEW_FILES;
inline constexpr uint32_t kAllocationFailed = BW_RESULT_OUT_OF_MEMORY;

// Folder checks and run frame.
inline constexpr uint32_t kFolderMissing = BW_ENCODER_FOLDER_MISSING;
inline constexpr uint32_t kSameFolders = BW_ENCODER_SAME_FOLDERS;
inline constexpr uint32_t kDriveRoot = BW_ENCODER_DRIVE_ROOT;
inline constexpr uint32_t kDifferentDrives = BW_ENCODER_DIFFERENT_DRIVES;
inline constexpr uint32_t kNestedFolders = BW_ENCODER_NESTED_FOLDERS;
inline constexpr uint32_t kCreateOutputFailed = BW_ENCODER_CREATE_OUTPUT_FAILED;
inline constexpr uint32_t kPreambleFailed = BW_ENCODER_PREAMBLE_FAILED;
inline constexpr uint32_t kOutputPathEmpty = BW_ENCODER_OUTPUT_PATH_EMPTY;
inline constexpr uint32_t kFinalHeaderFailed = BW_ENCODER_FINAL_HEADER_FAILED;
inline constexpr uint32_t kWorkBuffersFailed = BW_ENCODER_WORK_BUFFERS_FAILED;

// Scan.
inline constexpr uint32_t kEmptyRoot = BW_ENCODER_EMPTY_ROOT;
// ScanBothFolders returns these from its one-thread path, each checked right after a root is
// walked and before that list is checksummed.
inline constexpr uint32_t kNoOldFiles = BW_ENCODER_NO_OLD_FILES;
inline constexpr uint32_t kNoNewFiles = BW_ENCODER_NO_NEW_FILES;
// ScanRoot returns this when the tree walker reports a failure, after it fills ScanContext::error
// with the root and the walker's message.
inline constexpr uint32_t kScanFailed = BW_ENCODER_SCAN_FAILED;

// Package writer.
inline constexpr uint32_t kPreambleShortWrite = BW_ENCODER_PREAMBLE_SHORT_WRITE;
inline constexpr uint32_t kOptionsShortWrite = BW_ENCODER_OPTIONS_SHORT_WRITE;
inline constexpr uint32_t kMetadataNoRecord = BW_ENCODER_METADATA_NO_RECORD;
inline constexpr uint32_t kMetadataOpenFailed = BW_ENCODER_METADATA_OPEN_FAILED;
inline constexpr uint32_t kMetadataSizeFailed = BW_ENCODER_METADATA_SIZE_FAILED;
inline constexpr uint32_t kMetadataShortRead = BW_ENCODER_METADATA_SHORT_READ;
inline constexpr uint32_t kMetadataFailed = BW_ENCODER_METADATA_FAILED;
inline constexpr uint32_t kListsHeaderShortWrite = BW_ENCODER_LISTS_HEADER_SHORT_WRITE;
inline constexpr uint32_t kListsNoOutput = BW_ENCODER_LISTS_NO_OUTPUT;
inline constexpr uint32_t kListsAllocationFailed = BW_ENCODER_LISTS_ALLOCATION_FAILED;
inline constexpr uint32_t kBlockShortWrite = BW_ENCODER_BLOCK_SHORT_WRITE;

// Refusals: what the package cannot hold, and inputs that changed under us.
inline constexpr uint32_t kFileTooLarge = BW_ENCODER_FILE_TOO_LARGE;
inline constexpr uint32_t kTooManyItems = BW_ENCODER_TOO_MANY_ITEMS;
inline constexpr uint32_t kUnnameablePath = BW_ENCODER_UNNAMEABLE_PATH;
// WriteDeltaRecords returns this with its error string naming the file, when an OLD or NEW file
// cannot be read or no longer has its listed size.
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
