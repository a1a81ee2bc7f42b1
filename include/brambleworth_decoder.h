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


/* Result codes of Main_Delta_Folders_Decode_Main_ beyond those every decode
 * may return (0 success; 1 block count differs from the trailer, or no package
 * path; 105 out of memory; 700 the package says it is signed and the signature
 * does not verify or does not bind its options and header; 4128 the package
 * cannot be opened; 4130-4151 a header or list of the package is damaged;
 * 4146 the headers could not be pre-read; 4247 not enough disk space; 4354 a
 * delta record names a file outside the lists; 0xFFFFFFF7 the package ends
 * inside the block stream).
 * These were added so a caller can tell the cases apart: */

/* The package names a path that could escape or damage the target folder: an
 * absolute path, a drive or device prefix, a "." or ".." component, an empty
 * component or a name the system cannot hold, in any list or in the backup
 * folder option. Refused before anything is written. */
#define BW_DECODE_UNSAFE_PATH 4370u
/* The package's block buffer size is above 256 MiB, more than any encoder
 * writes; refused before anything is written or allocated. */
#define BW_DECODE_BLOCK_BUFFER_TOO_LARGE 4371u
/* A new-file block claims more bytes than the block buffer size; the decode
 * stops there (files already written stay; running it again finishes). */
#define BW_DECODE_BLOCK_TOO_LARGE 4372u
/* Some files could not be updated although the last block went well; the
 * files that failed keep their previous content. */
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

#if defined(BW_BUILDING_DECODER)
#define BW_DECODER_API BW_EXPORT
#elif defined(_WIN32)
#define BW_DECODER_API __declspec(dllimport)
#else
#define BW_DECODER_API
#endif

/* Applies one update package as the request says and returns the result code
 * (0 on success). Synchronous; runs on the caller's thread; never throws. */
BW_DECODER_API uint32_t Main_Delta_Folders_Decode_Main_(const DecodeRequest* request);

/* Fills this decoder's (version word, build) pairs into slots 0-3 and 6 of
 * `versions`, leaving every other byte as it was. Returns 0. */
BW_DECODER_API uint32_t Brambleworth_DLL_Decode_Get_Versions_(ComponentVersions* versions);

/* Sends this library's narration to `writer` instead of standard output (null
 * restores standard output). Set it before a decode, not during one. Returns 0. */
BW_DECODER_API uint32_t Brambleworth_DLL_Decode_Set_Narration_Writer_(NarrationWriter writer, void* context);

#ifdef __cplusplus
}
#endif
#endif
