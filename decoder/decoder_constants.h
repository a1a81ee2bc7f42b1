// Result codes, progress codes, fixed names and limits of the decoder. The
// codes a caller sees are the public header's; the numbers travel to
// installers and the builder, so they never change.
#pragma once

#include <cstddef>
#include <cstdint>

#include "brambleworth_decoder.h"

namespace bw::decoder {

// ---- Results of one decode ------------------------------------------------------
inline constexpr uint32_t kOk = BW_RESULT_OK;
// Finished, but the trailer's block count differs from the blocks seen; also
// returned when no package path is given.
inline constexpr uint32_t kBlockCountMismatch = BW_DECODE_BLOCK_COUNT_MISMATCH;
inline constexpr uint32_t kNoPackagePath = BW_DECODE_NO_PACKAGE_PATH;
inline constexpr uint32_t kAllocationFailed = BW_RESULT_OUT_OF_MEMORY;
inline constexpr uint32_t kSignatureInvalid = BW_DECODE_SIGNATURE_INVALID;
inline constexpr uint32_t kBlockCrcMismatch = BW_DECODE_BLOCK_CRC_MISMATCH;
inline constexpr uint32_t kCannotOpenPackage = BW_DECODE_CANNOT_OPEN_PACKAGE;
inline constexpr uint32_t kHeaderFailed = BW_DECODE_HEADER_FAILED;
inline constexpr uint32_t kListsSectionFailed = BW_DECODE_LISTS_SECTION_FAILED;
inline constexpr uint32_t kOldListFailed = BW_DECODE_OLD_LIST_FAILED;
inline constexpr uint32_t kNewListFailed = BW_DECODE_NEW_LIST_FAILED;
inline constexpr uint32_t kEmptyFolderListFailed = BW_DECODE_EMPTY_FOLDER_LIST_FAILED;
inline constexpr uint32_t kZeroSizeListFailed = BW_DECODE_ZERO_SIZE_LIST_FAILED;
inline constexpr uint32_t kPreInitialFailed = BW_DECODE_PRE_INITIAL_FAILED;
inline constexpr uint32_t kOptionsFailed = BW_DECODE_OPTIONS_FAILED;
inline constexpr uint32_t kPreReadFailed = BW_DECODE_PRE_READ_FAILED;
inline constexpr uint32_t kZeroBlockBufferSize = BW_DECODE_ZERO_BLOCK_BUFFER_SIZE;
inline constexpr uint32_t kNotEnoughDiskSpace = BW_DECODE_NOT_ENOUGH_DISK_SPACE;
inline constexpr uint32_t kReplaceFailed = BW_DECODE_REPLACE_FAILED;
inline constexpr uint32_t kBadBlockIndex = BW_DECODE_BAD_BLOCK_INDEX;
inline constexpr uint32_t kCannotCreateNewFile = BW_DECODE_CANNOT_CREATE_NEW_FILE;
inline constexpr uint32_t kPackageEndedEarly = BW_DECODE_PACKAGE_ENDED_EARLY;  // -9
inline constexpr uint32_t kQtb0BadLists = BW_DECODE_QTB0_BAD_LISTS;       // -1

inline constexpr uint32_t kUnsafePath = BW_DECODE_UNSAFE_PATH;
inline constexpr uint32_t kBlockBufferTooLarge = BW_DECODE_BLOCK_BUFFER_TOO_LARGE;
inline constexpr uint32_t kBlockTooLarge = BW_DECODE_BLOCK_TOO_LARGE;
inline constexpr uint32_t kUpdateErrors = BW_DECODE_UPDATE_ERRORS;
inline constexpr uint32_t kRollbackSwapFailed = BW_DECODE_ROLLBACK_SWAP_FAILED;
inline constexpr uint32_t kWrongFolder = BW_DECODE_WRONG_FOLDER;
inline constexpr uint32_t kResultUnverified = BW_DECODE_RESULT_UNVERIFIED;
inline constexpr uint32_t kUnsignedRefused = BW_DECODE_UNSIGNED_REFUSED;
inline constexpr uint32_t kLinkInPath = BW_DECODE_LINK_IN_PATH;
inline constexpr uint32_t kTargetBusy = BW_DECODE_TARGET_BUSY;
inline constexpr uint32_t kNeedsLegacyDeletion = BW_DECODE_NEEDS_LEGACY_DELETION;
inline constexpr uint32_t kPackageDamaged = BW_DECODE_PACKAGE_DAMAGED;

// The largest block buffer size B accepted. Encoders write 640 KiB or 1 MiB;
// anything above this is a damaged or hostile package, and each QTB1 block is
// held whole in memory (twice), so B bounds the decode's memory.
inline constexpr uint32_t kMaxBlockBufferSize = 256u * 1024 * 1024;
// Extra room the block buffers keep beyond one block.
inline constexpr uint32_t kBlockBufferSlack = 8192;

// ---- Delta record results ---------------------------------------------------------
inline constexpr uint32_t kDeltaOldOpenFailed = 205;
inline constexpr uint32_t kDeltaNewCreateFailed = 206;
inline constexpr uint32_t kDeltaNoPackage = 207;
inline constexpr uint32_t kDeltaOldEmpty = 208;
inline constexpr uint32_t kDeltaOldSizeMismatch = 209;
inline constexpr uint32_t kDeltaOldAdlerMismatch = 210;
inline constexpr uint32_t kDeltaNoCommands = 211;
inline constexpr uint32_t kDeltaMapFailed = 212;
inline constexpr uint32_t kDeltaSeekFailed = 213;
inline constexpr uint32_t kDeltaNewAdlerMismatch = 214;
inline constexpr uint32_t kDeltaStreamFailed = 215;
inline constexpr uint32_t kDeltaBadHeader = 217;

// ---- Copy routine results -----------------------------------------------------------
inline constexpr uint32_t kCopySourceMissing = 4192;
inline constexpr uint32_t kCopyDestinationMissing = 4193;
inline constexpr uint32_t kCopyCrcMismatch = 4194;
inline constexpr uint32_t kCopyCrcFailed = 4195;
inline constexpr uint32_t kCopySizeMismatch = 4196;
inline constexpr uint32_t kCopyFileSystemError = 4225;
inline constexpr uint32_t kCopyZeroSizeFailed = 4226;

// ---- Backup results -------------------------------------------------------------------
inline constexpr uint32_t kBackupMoveFailed = 4224;
inline constexpr uint32_t kBackupFolderFailed = 4228;
inline constexpr uint32_t kUndoFailed = 4229;

// ---- Progress codes ----------------------------------------------------------------------
inline constexpr uint32_t kProgressStarting = BW_DECODE_PROGRESS_STARTING;
inline constexpr uint32_t kProgressReadingHeader = BW_DECODE_PROGRESS_READING_HEADER;
inline constexpr uint32_t kProgressPackageOpened = BW_DECODE_PROGRESS_PACKAGE_OPENED;
inline constexpr uint32_t kProgressOptionsRead = BW_DECODE_PROGRESS_OPTIONS_READ;
inline constexpr uint32_t kProgressSignature = BW_DECODE_PROGRESS_SIGNATURE;
inline constexpr uint32_t kProgressReadingLists = BW_DECODE_PROGRESS_READING_LISTS;
inline constexpr uint32_t kProgressOldList = BW_DECODE_PROGRESS_OLD_LIST;
inline constexpr uint32_t kProgressNewList = BW_DECODE_PROGRESS_NEW_LIST;
inline constexpr uint32_t kProgressEmptyFolderList = BW_DECODE_PROGRESS_EMPTY_FOLDER_LIST;
inline constexpr uint32_t kProgressZeroSizeList = BW_DECODE_PROGRESS_ZERO_SIZE_LIST;
inline constexpr uint32_t kProgressCreatingFolders = BW_DECODE_PROGRESS_CREATING_FOLDERS;
inline constexpr uint32_t kProgressBlockLoop = BW_DECODE_PROGRESS_BLOCK_LOOP;
inline constexpr uint32_t kProgressNewFileBlock = BW_DECODE_PROGRESS_NEW_FILE_BLOCK;
inline constexpr uint32_t kProgressDeltaFile = BW_DECODE_PROGRESS_DELTA_FILE;
inline constexpr uint32_t kProgressMetadataRead = BW_DECODE_PROGRESS_METADATA_READ;
inline constexpr uint32_t kProgressMetadataOrClose = BW_DECODE_PROGRESS_METADATA_OR_CLOSE;
inline constexpr uint32_t kProgressDecodeAboutToStart = BW_DECODE_PROGRESS_DECODE_ABOUT_TO_START;
inline constexpr uint32_t kProgressFileCount = BW_DECODE_PROGRESS_FILE_COUNT;
inline constexpr uint32_t kProgressCopySame = BW_DECODE_PROGRESS_COPY_SAME;
inline constexpr uint32_t kProgressCopyCpy1 = BW_DECODE_PROGRESS_COPY_CPY1;
inline constexpr uint32_t kProgressCopyCpy2 = BW_DECODE_PROGRESS_COPY_CPY2;
inline constexpr uint32_t kProgressTrailer = BW_DECODE_PROGRESS_TRAILER;
inline constexpr uint32_t kProgressRollbackSwap = BW_DECODE_PROGRESS_ROLLBACK_SWAP;
inline constexpr uint32_t kProgressFinished = BW_DECODE_PROGRESS_FINISHED;
// Text: why the decode is about to fail, naming the file; value: the result.
inline constexpr uint32_t kProgressErrorDetail = BW_DECODE_PROGRESS_ERROR_DETAIL;
// Sent four times as the decode ends, before kProgressFinished: the text names
// a count ("written", "copied", "deleted", "unchanged"), the value is it.
inline constexpr uint32_t kProgressCount = BW_DECODE_PROGRESS_COUNT;

// ---- Names on the target machine ------------------------------------------------------------
inline constexpr char16_t kEventLogFileName[] = u"Brambleworth_logfile.log";
inline constexpr char16_t kBackupFolderPrefix[] = u"Brambleworth_Backup_";
// Rollback folders are made with this prefix and a random suffix.
inline constexpr char16_t kRollbackFolderPrefix[] = u"brambleworth-rollback-";

inline constexpr char16_t kCaptionProduct[] = u"Quillstream(TM) Plus (Folders)";
inline constexpr char16_t kVersionText[] = u"2.57.113.4457";

// ---- Versions ------------------------------------------------------------------------------------
// The (version word, build) pairs Brambleworth_DLL_Decode_Get_Versions_ fills
// in, by slot of ComponentVersions; the other slots stay as the caller left them.
struct VersionSlot {
  size_t slot;
  uint32_t version_word;
  uint32_t build;
};
inline constexpr VersionSlot kVersionSlots[] = {
    {0, 145777, 810},   // 0x100
    {1, 145777, 1648},  // 0x200
    {2, 145777, 2856},  // 0x300
    {3, 145777, 4457},  // 0x400: this decoder
    {6, 145777, 1994},  // 0x500, after a 16-byte gap
};

// ---- Sizes -------------------------------------------------------------------------------------
inline constexpr size_t kChecksumPiece = 64 * 1024;  // below the size malloc maps on its own
inline constexpr size_t kCopyPiece = 1u << 20;
// Files above this are checksummed through a mapping, at most this many of
// its bytes resident at a time.
inline constexpr uint64_t kMapChecksumAbove = 256 * 1024;
inline constexpr size_t kChecksumResident = size_t{16} << 20;
// A work file's bytes are sent on to the disk every this many, while the
// rest of it is still being made.
inline constexpr uint64_t kWriteOutStep = uint64_t{1} << 20;
// ... and a finished one of at least this size, before it waits for the sync.
inline constexpr uint64_t kWriteOutFrom = uint64_t{64} << 10;

}  // namespace bw::decoder
