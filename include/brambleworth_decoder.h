/* Public interface of the decoder library Brambleworth_Decoder_x64. C. */
#ifndef BRAMBLEWORTH_DECODER_H
#define BRAMBLEWORTH_DECODER_H

#include "brambleworth_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Override values: -1 takes the package's option, anything else is the option. */
#define BW_OVERRIDE_FROM_PACKAGE ((int8_t)-1)

/* Bits of DecodeRequest.flags. The byte was unused padding, so a caller that
 * zeroes the record gets the safe defaults. */
/* Refuse a package that carries no signature (the caller named a key folder
 * and expects signed updates only). */
#define BW_DECODE_FLAG_REQUIRE_SIGNATURE 0x01u
/* Let the package's paths pass through folder links inside the target. */
#define BW_DECODE_FLAG_FOLLOW_LINKS 0x02u
/* Refuse at once, instead of waiting, when another update holds the target. */
#define BW_DECODE_FLAG_NO_WAIT 0x04u

/* What the caller asks one decode to do. The library only reads it. */
typedef struct DecodeRequest {
  uint8_t print_metadata;
  uint8_t flags;                       /* BW_DECODE_FLAG_* below; 0 for the defaults */
  char16_t package_path[BW_PATH_UNITS];
  char16_t old_folder[BW_PATH_UNITS];
  char16_t new_folder[BW_PATH_UNITS];  /* equal to old_folder: update in place */
  char16_t key_folder[BW_PATH_UNITS];  /* empty: the current directory */
  char16_t metadata_output_path[BW_PATH_UNITS];
  uint8_t save_metadata;
  int8_t create_empty_folders;
  int8_t create_zero_sized_files;
  int8_t event_log;
  int8_t rollback;
  int8_t delete_legacy_files;
  int8_t backup;
  int8_t always_verify_crc;
  uint8_t progress_enabled;
  uint8_t reserved_3211;
  uint32_t package_start;
  uint64_t user_data;
  ProgressCallback callback;           /* its return value is ignored */
} DecodeRequest;

BW_STATIC_ASSERT(offsetof(DecodeRequest, flags) == 1, "flags");
BW_STATIC_ASSERT(offsetof(DecodeRequest, package_path) == 2, "package path");
BW_STATIC_ASSERT(offsetof(DecodeRequest, save_metadata) == 3202, "save metadata");
BW_STATIC_ASSERT(offsetof(DecodeRequest, package_start) == 3212, "package start");
BW_STATIC_ASSERT(offsetof(DecodeRequest, user_data) == 3216, "user data");
BW_STATIC_ASSERT(sizeof(DecodeRequest) == 3224 + sizeof(void*), "DecodeRequest");


/* Result codes of Main_Delta_Folders_Decode_Main_, besides BW_RESULT_OK and
 * BW_RESULT_OUT_OF_MEMORY. */
/* Finished, but the trailer's block count differs from the blocks seen. */
#define BW_DECODE_BLOCK_COUNT_MISMATCH 1u
/* No package path was given (or no request). */
#define BW_DECODE_NO_PACKAGE_PATH 1u
/* The package says it is signed and the signature does not verify, or does
 * not bind its options and header. */
#define BW_DECODE_SIGNATURE_INVALID 700u
/* A new-file block's checksum differs. */
#define BW_DECODE_BLOCK_CRC_MISMATCH 4120u
/* The package cannot be opened. */
#define BW_DECODE_CANNOT_OPEN_PACKAGE 4128u
/* A header, list or option of the package is damaged. */
#define BW_DECODE_HEADER_FAILED 4130u
#define BW_DECODE_LISTS_SECTION_FAILED 4133u
#define BW_DECODE_OLD_LIST_FAILED 4134u
#define BW_DECODE_NEW_LIST_FAILED 4135u
#define BW_DECODE_EMPTY_FOLDER_LIST_FAILED 4136u
#define BW_DECODE_ZERO_SIZE_LIST_FAILED 4137u
#define BW_DECODE_PRE_INITIAL_FAILED 4144u
#define BW_DECODE_OPTIONS_FAILED 4145u
/* The front of the package (preamble, options, header) could not be read. */
#define BW_DECODE_PRE_READ_FAILED 4146u
/* The package's block buffer size is 0. */
#define BW_DECODE_ZERO_BLOCK_BUFFER_SIZE 4151u
/* Not enough free disk space; nothing was changed. */
#define BW_DECODE_NOT_ENOUGH_DISK_SPACE 4247u
/* A finished file could not replace the file in the target. */
#define BW_DECODE_REPLACE_FAILED 4250u
/* A block names a file outside the lists. */
#define BW_DECODE_BAD_BLOCK_INDEX 4354u
/* A NEW file could not be created. */
#define BW_DECODE_CANNOT_CREATE_NEW_FILE 4356u
/* The package ends inside the block stream (-9). */
#define BW_DECODE_PACKAGE_ENDED_EARLY 0xFFFFFFF7u
/* A copy block's lists are damaged (-1). */
#define BW_DECODE_QTB0_BAD_LISTS 0xFFFFFFFFu

/* These were added so a caller can tell the cases apart: */

/* The package names a path that could escape or damage the target folder: an
 * absolute path, a drive or device prefix, a "." or ".." component, an empty
 * component or a name the system cannot hold, in any list or in the backup
 * folder option. Refused before anything is written. */
#define BW_DECODE_UNSAFE_PATH 4370u
/* The package's block buffer size is above 256 MiB, more than any encoder
 * writes; refused before anything is written or allocated. */
#define BW_DECODE_BLOCK_BUFFER_TOO_LARGE 4371u
/* A new-file block claims more bytes than the block buffer size; the decode
 * stops there and nothing of the update lands. */
#define BW_DECODE_BLOCK_TOO_LARGE 4372u
/* Some files could not be written or copied (not for a fault of the
 * package); without rollback nothing of the update lands then, and the
 * message names the first such file. */
#define BW_DECODE_UPDATE_ERRORS 4373u
/* Rollback: the new version was built but could not be swapped into the
 * target folder; the target keeps the previous version. */
#define BW_DECODE_ROLLBACK_SWAP_FAILED 4374u
/* The target folder does not hold the version this package updates: an OLD
 * file that a delta or a copy starts from, or an unchanged file, is missing or
 * differs (a file that already holds its NEW content passes). Refused before
 * anything is created or changed; the message names the first such file. */
#define BW_DECODE_WRONG_FOLDER 4375u
/* The decode ran, but the check at its end found NEW files missing or wrong,
 * or listed empty folders or zero-size files missing; the message names them.
 * Running the update again (or restoring the files) is needed. */
#define BW_DECODE_RESULT_UNVERIFIED 4376u
/* BW_DECODE_FLAG_REQUIRE_SIGNATURE was set and the package is not signed (or
 * names a digest kind no decoder checks). Refused before any folder is
 * touched. A signed package whose signature does not bind its options and
 * header (changed after signing, or signed without a front binding while the
 * flag is set) ends with 700 like any other failed signature check. */
#define BW_DECODE_UNSIGNED_REFUSED 4377u
/* A path the package writes, copies or deletes passes through a folder link
 * inside the target (and BW_DECODE_FLAG_FOLLOW_LINKS was not set). Refused
 * before anything is written; the message names the link. */
#define BW_DECODE_LINK_IN_PATH 4378u
/* Another update holds the target folder and BW_DECODE_FLAG_NO_WAIT was set,
 * or the folder could not be locked. Nothing was changed. */
#define BW_DECODE_TARGET_BUSY 4379u
/* In place, a path is a file in the installed version and a folder in the new
 * one (or the reverse), and legacy deletion is off: replacing it would delete
 * the OLD item, which only legacy deletion may do. Refused before anything is
 * written; the message names the path. */
#define BW_DECODE_NEEDS_LEGACY_DELETION 4380u
/* The package is damaged: its blocks end early or do not add up to its
 * trailer (found before anything is written), or a block's data or a delta
 * record fails its checks as the update is built. Either way nothing of the
 * update lands (with rollback the target keeps the previous version); the
 * message names the block and says to download the package again. */
#define BW_DECODE_PACKAGE_DAMAGED 4381u

/* Progress codes of a decode, in the order a run sends them. */
#define BW_DECODE_PROGRESS_STARTING 768u
#define BW_DECODE_PROGRESS_READING_HEADER 769u
#define BW_DECODE_PROGRESS_PACKAGE_OPENED 770u
#define BW_DECODE_PROGRESS_OPTIONS_READ 771u
#define BW_DECODE_PROGRESS_SIGNATURE 772u
#define BW_DECODE_PROGRESS_READING_LISTS 773u
#define BW_DECODE_PROGRESS_OLD_LIST 784u
#define BW_DECODE_PROGRESS_NEW_LIST 785u
#define BW_DECODE_PROGRESS_EMPTY_FOLDER_LIST 786u
#define BW_DECODE_PROGRESS_ZERO_SIZE_LIST 787u
#define BW_DECODE_PROGRESS_CREATING_FOLDERS 800u
#define BW_DECODE_PROGRESS_BLOCK_LOOP 801u
#define BW_DECODE_PROGRESS_NEW_FILE_BLOCK 802u
#define BW_DECODE_PROGRESS_DELTA_FILE 803u
#define BW_DECODE_PROGRESS_METADATA_READ 816u
#define BW_DECODE_PROGRESS_METADATA_OR_CLOSE 817u
#define BW_DECODE_PROGRESS_DECODE_ABOUT_TO_START 819u
/* Value: the number of files the package brings. */
#define BW_DECODE_PROGRESS_FILE_COUNT 820u
#define BW_DECODE_PROGRESS_COPY_SAME 850u
#define BW_DECODE_PROGRESS_COPY_CPY1 851u
#define BW_DECODE_PROGRESS_COPY_CPY2 852u
#define BW_DECODE_PROGRESS_TRAILER 864u
#define BW_DECODE_PROGRESS_ROLLBACK_SWAP 865u
#define BW_DECODE_PROGRESS_FINISHED 866u
/* A progress code beyond the package's protocol, as the encoder's: its text
 * says why the decode is about to fail, naming the file and the cause, and
 * its value is the result code. Front ends show it instead of a generic
 * sentence. */
#define BW_DECODE_PROGRESS_ERROR_DETAIL 1025u
/* Sent four times when the finishing steps end, before 866: the text names a
 * count, "written" (files rebuilt or unpacked from the package), "copied"
 * (files copied from another file), "deleted" (legacy files removed) or
 * "unchanged" (files already right), and the value is that count. A second
 * run of the same update reports 0 written, copied and deleted. */
#define BW_DECODE_PROGRESS_COUNT 1026u

/* Applies one update package as the request says and returns the result code
 * (0 on success). Synchronous; runs on the caller's thread; never throws. */
BW_EXPORT uint32_t Main_Delta_Folders_Decode_Main_(const DecodeRequest* request);

/* Fills this decoder's (version word, build) pairs into slots 0-3 and 6 of
 * `versions`, leaving every other byte as it was. Returns 0. */
BW_EXPORT uint32_t Brambleworth_DLL_Decode_Get_Versions_(ComponentVersions* versions);

/* Sends this library's narration to `writer` instead of standard output (null
 * restores standard output). Set it before a decode, not during one. Returns 0. */
BW_EXPORT uint32_t Brambleworth_DLL_Decode_Set_Narration_Writer_(NarrationWriter writer, void* context);

#ifdef __cplusplus
}
#endif
#endif
