// Result codes, progress codes, fixed names and limits of the decoder. The
// numbers travel to installers and the builder, so they never change.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bw::decoder {

// ---- Results of one decode ------------------------------------------------------
inline constexpr uint32_t kOk = 0;
// Finished, but the trailer's block count differs from the blocks seen; also
// returned when no package path is given.
inline constexpr uint32_t kBlockCountMismatch = 1;
inline constexpr uint32_t kNoPackagePath = 1;
inline constexpr uint32_t kAllocationFailed = 105;
inline constexpr uint32_t kSignatureInvalid = 700;
inline constexpr uint32_t kBlockCrcMismatch = 4120;
inline constexpr uint32_t kCannotOpenPackage = 4128;
inline constexpr uint32_t kHeaderFailed = 4130;
inline constexpr uint32_t kListsSectionFailed = 4133;
inline constexpr uint32_t kOldListFailed = 4134;
inline constexpr uint32_t kNewListFailed = 4135;
inline constexpr uint32_t kEmptyFolderListFailed = 4136;
inline constexpr uint32_t kZeroSizeListFailed = 4137;
inline constexpr uint32_t kPreInitialFailed = 4144;
inline constexpr uint32_t kOptionsFailed = 4145;
inline constexpr uint32_t kPreReadFailed = 4146;
inline constexpr uint32_t kZeroBlockBufferSize = 4151;
inline constexpr uint32_t kNotEnoughDiskSpace = 4247;
inline constexpr uint32_t kReplaceFailed = 4250;
inline constexpr uint32_t kBadBlockIndex = 4354;
inline constexpr uint32_t kCannotCreateNewFile = 4356;
inline constexpr uint32_t kPackageEndedEarly = 0xFFFFFFF7u;  // -9
inline constexpr uint32_t kQtb0BadLists = 0xFFFFFFFFu;       // -1

// Added for safety; documented in include/brambleworth_decoder.h.
inline constexpr uint32_t kUnsafePath = 4370;
inline constexpr uint32_t kBlockBufferTooLarge = 4371;
inline constexpr uint32_t kBlockTooLarge = 4372;
inline constexpr uint32_t kUpdateErrors = 4373;
inline constexpr uint32_t kRollbackSwapFailed = 4374;
inline constexpr uint32_t kWrongFolder = 4375;
inline constexpr uint32_t kResultUnverified = 4376;
inline constexpr uint32_t kUnsignedRefused = 4377;
inline constexpr uint32_t kLinkInPath = 4378;
inline constexpr uint32_t kTargetBusy = 4379;
inline constexpr uint32_t kNeedsLegacyDeletion = 4380;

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
inline constexpr uint32_t kProgressStarting = 768;
inline constexpr uint32_t kProgressReadingHeader = 769;
inline constexpr uint32_t kProgressPackageOpened = 770;
inline constexpr uint32_t kProgressOptionsRead = 771;
inline constexpr uint32_t kProgressSignature = 772;
inline constexpr uint32_t kProgressReadingLists = 773;
inline constexpr uint32_t kProgressOldList = 784;
inline constexpr uint32_t kProgressNewList = 785;
inline constexpr uint32_t kProgressEmptyFolderList = 786;
inline constexpr uint32_t kProgressZeroSizeList = 787;
inline constexpr uint32_t kProgressCreatingFolders = 800;
inline constexpr uint32_t kProgressBlockLoop = 801;
inline constexpr uint32_t kProgressNewFileBlock = 802;
inline constexpr uint32_t kProgressDeltaFile = 803;
inline constexpr uint32_t kProgressMetadataRead = 816;
inline constexpr uint32_t kProgressMetadataOrClose = 817;
inline constexpr uint32_t kProgressDecodeAboutToStart = 819;
inline constexpr uint32_t kProgressFileCount = 820;
inline constexpr uint32_t kProgressCopySame = 850;
inline constexpr uint32_t kProgressCopyCpy1 = 851;
inline constexpr uint32_t kProgressCopyCpy2 = 852;
inline constexpr uint32_t kProgressTrailer = 864;
inline constexpr uint32_t kProgressRollbackSwap = 865;
inline constexpr uint32_t kProgressFinished = 866;
// Text: why the decode is about to fail, naming the file; value: the result.
inline constexpr uint32_t kProgressErrorDetail = 1025;
// Sent four times as the decode ends, before kProgressFinished: the text names
// a count ("written", "copied", "deleted", "unchanged"), the value is it.
inline constexpr uint32_t kProgressCount = 1026;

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
inline constexpr size_t kChecksumPiece = 16384;
inline constexpr size_t kCopyPiece = 1u << 20;

}  // namespace bw::decoder
