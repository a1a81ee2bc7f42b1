/* Public interface of the encoder library Brambleworth_Encoder_x64. C. */
#ifndef BRAMBLEWORTH_ENCODER_H
#define BRAMBLEWORTH_ENCODER_H

#include "brambleworth_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 4)
/* The record every encoder export takes; copied whole at the start of a call. */
typedef struct BuildParameters {
  uint8_t verbose_block_log;           /* 0 */
  uint8_t scan_on_two_threads;         /* 1 */
  uint8_t delta_method;                /* 2: BW_METHOD_* */
  uint8_t exclude_marked_items;        /* 3 */
  char16_t output_path[BW_PATH_UNITS]; /* 4 */
  char16_t old_folder[BW_PATH_UNITS];  /* 644 */
  char16_t new_folder[BW_PATH_UNITS];  /* 1284 */
  uint32_t buffer_size;                /* 1924 */
  uint32_t package_format;             /* 1928 */
  uint32_t exclusion_count;            /* 1932 */
  uint32_t exclusion_length;           /* 1936 */
  uint64_t exclusion_address;          /* 1940 */
  uint16_t target_version[4];          /* 1948 */
  uint16_t source_version[4];          /* 1956 */
  uint8_t progress_enabled;            /* 1964 */
  uint8_t worker_threads;              /* 1965: threads for checksums and deltas; 0 = one per core */
  uint8_t package_layout;              /* 1966: BW_LAYOUT_* */
  uint8_t reserved_1967;
  uint64_t user_data;                  /* 1968 */
  uint64_t callback_address;           /* 1976: a ProgressCallback */
  OptionsRecord options;               /* 1984 */
} BuildParameters;
#pragma pack(pop)

BW_STATIC_ASSERT(sizeof(BuildParameters) == 8432, "BuildParameters is 8432 bytes");
BW_STATIC_ASSERT(offsetof(BuildParameters, output_path) == 4, "output path");
BW_STATIC_ASSERT(offsetof(BuildParameters, old_folder) == 644, "old folder");
BW_STATIC_ASSERT(offsetof(BuildParameters, new_folder) == 1284, "new folder");
BW_STATIC_ASSERT(offsetof(BuildParameters, buffer_size) == 1924, "buffer size");
BW_STATIC_ASSERT(offsetof(BuildParameters, package_format) == 1928, "format");
BW_STATIC_ASSERT(offsetof(BuildParameters, exclusion_count) == 1932, "exclusion count");
BW_STATIC_ASSERT(offsetof(BuildParameters, exclusion_length) == 1936, "exclusion length");
BW_STATIC_ASSERT(offsetof(BuildParameters, exclusion_address) == 1940, "exclusion address");
BW_STATIC_ASSERT(offsetof(BuildParameters, target_version) == 1948, "target version");
BW_STATIC_ASSERT(offsetof(BuildParameters, source_version) == 1956, "source version");
BW_STATIC_ASSERT(offsetof(BuildParameters, progress_enabled) == 1964, "progress");
BW_STATIC_ASSERT(offsetof(BuildParameters, user_data) == 1968, "user data");
BW_STATIC_ASSERT(offsetof(BuildParameters, callback_address) == 1976, "callback");
BW_STATIC_ASSERT(offsetof(BuildParameters, options) == 1984, "options record");
BW_STATIC_ASSERT(offsetof(BuildParameters, options) + offsetof(OptionsRecord, create_empty_folders) == 8412,
                 "empty folders flag");
BW_STATIC_ASSERT(offsetof(BuildParameters, options) + offsetof(OptionsRecord, create_zero_sized_files) == 8413,
                 "zero-size flag");

BW_STATIC_ASSERT(offsetof(BuildParameters, worker_threads) == 1965, "worker threads");
BW_STATIC_ASSERT(offsetof(BuildParameters, package_layout) == 1966, "package layout");

/* BuildParameters.delta_method. Normal and Sable are the block matcher's two
 * methods (any value not listed here selects Sable). Thorough indexes every
 * OLD offset, lets copies take bytes from any earlier part of the NEW file,
 * chooses commands by their byte cost and gives each record the smaller of
 * the two forms: smaller packages, longer builds, the same decoder. With
 * backups off or rollback on it also sends a changed file as new-file data
 * when that is smaller (such a file is not backed up when applied). */
#define BW_METHOD_NORMAL 0
#define BW_METHOD_SABLE 1
#define BW_METHOD_THOROUGH 2

/* BuildParameters.package_layout. A signing-ready package stores its metadata
 * raw and pads the coded options record to 6459 bytes, so its header ends
 * exactly at 6993 + M (M the metadata size) where the signed bytes begin and
 * the header can be rewritten with a signature later without moving them. */
#define BW_LAYOUT_COMPACT 0
#define BW_LAYOUT_SIGNING_READY 1

/* Result codes of the entry points, besides BW_RESULT_OK, BW_RESULT_OUT_OF_MEMORY
 * and the codes of the record formats they pass on. */
#define BW_ENCODER_TWO_THREAD_SCAN_NO_NEW_FILES 1u /* the scan on two threads found no NEW files; also a block written short */
#define BW_ENCODER_FOLDER_MISSING 4097u /* a folder is missing, or no parameters or containers were given */
#define BW_ENCODER_SAME_FOLDERS 4098u /* OLD and NEW are the same folder */
#define BW_ENCODER_DRIVE_ROOT 4099u /* a folder is a drive root */
#define BW_ENCODER_DIFFERENT_DRIVES 4100u /* OLD and NEW lie on different drives */
#define BW_ENCODER_NESTED_FOLDERS 4101u /* one folder lies inside the other */
#define BW_ENCODER_CREATE_OUTPUT_FAILED 4102u /* the package file cannot be created */
#define BW_ENCODER_PREAMBLE_FAILED 4103u /* the preamble cannot be written */
#define BW_ENCODER_OUTPUT_PATH_EMPTY 4104u /* no package path was given */
#define BW_ENCODER_FINAL_HEADER_FAILED 4118u /* the final header cannot be written */
#define BW_ENCODER_WORK_BUFFERS_FAILED 4183u /* reserved; not returned by this encoder */
#define BW_ENCODER_EMPTY_ROOT 4165u /* a folder to scan was not given */
#define BW_ENCODER_NO_OLD_FILES 4167u /* the OLD folder holds no files */
#define BW_ENCODER_NO_NEW_FILES 4168u /* the NEW folder holds no files */
#define BW_ENCODER_PREAMBLE_SHORT_WRITE 320u /* the preamble was written short */
#define BW_ENCODER_OPTIONS_SHORT_WRITE 323u /* the options block was written short */
#define BW_ENCODER_METADATA_NO_RECORD 4357u /* reserved; not returned by this encoder */
#define BW_ENCODER_METADATA_OPEN_FAILED 4359u /* the metadata file cannot be opened */
#define BW_ENCODER_METADATA_SIZE_FAILED 4360u /* the metadata file's size cannot be read */
#define BW_ENCODER_METADATA_SHORT_READ 4368u /* the metadata file was read short */
#define BW_ENCODER_METADATA_FAILED 4369u /* the metadata file is 4 GiB or larger */
#define BW_ENCODER_LISTS_HEADER_SHORT_WRITE 4170u /* the lists section was written short */
#define BW_ENCODER_LISTS_NO_OUTPUT 4178u /* reserved; not returned by this encoder */
#define BW_ENCODER_LISTS_ALLOCATION_FAILED 4179u /* the file lists are too large for a package */
#define BW_ENCODER_BLOCK_SHORT_WRITE 1u

/* Progress codes of the builder's protocol, which every entry point sends. */
#define BW_PROGRESS_DETAIL 0u
#define BW_PROGRESS_FILE_FOUND 256u
#define BW_PROGRESS_FOLDER_FOUND 257u
#define BW_PROGRESS_CLASSIFY_FILE 261u
#define BW_PROGRESS_CHECKSUM_START 272u
#define BW_PROGRESS_CHECKSUM_END 273u
#define BW_PROGRESS_CHECKSUM_OPEN_FAILED 274u
#define BW_PROGRESS_COMPRESSION_START 288u
#define BW_PROGRESS_BLOCK_WRITTEN 290u
#define BW_PROGRESS_COMPRESSION_END 291u
#define BW_PROGRESS_LISTS_CODED 304u
#define BW_PROGRESS_DELTA_PHASE_START 320u
#define BW_PROGRESS_DELTA_PHASE_END 321u
#define BW_PROGRESS_DELTA_FILE 322u
#define BW_PROGRESS_LIST_CHECK_START 336u
#define BW_PROGRESS_FILTERING_DONE 337u
#define BW_PROGRESS_LIST_CHECK_END 338u
#define BW_PROGRESS_CLASSIFY_PHASE1 352u
#define BW_PROGRESS_CLASSIFY_PHASE2 353u
#define BW_PROGRESS_CLASSIFY_PHASE3 354u
#define BW_PROGRESS_CLASSIFY_PHASE4 355u
#define BW_PROGRESS_FINAL_HEADER 368u
#define BW_PROGRESS_STATISTICS_FILLED 369u
#define BW_PROGRESS_OLD_DROPPED 384u
#define BW_PROGRESS_NEW_DROPPED 385u
#define BW_PROGRESS_EXCLUSION_ITEM 386u
#define BW_PROGRESS_SCAN_DONE 512u
#define BW_PROGRESS_OLD_CHECKSUMMED 514u
#define BW_PROGRESS_NEW_CHECKSUMMED 515u

/* Result codes added so a caller can tell the cases apart. */
#define BW_ENCODER_SCAN_FAILED 4184     /* a folder could not be enumerated or an entry's status read */
#define BW_ENCODER_FILE_TOO_LARGE 4185  /* a NEW file of 4 GiB or more: sizes are 32-bit in the package */
#define BW_ENCODER_TOO_MANY_ITEMS 4186  /* more files, folders or entries than 16-bit indexes hold */
#define BW_ENCODER_FILE_CHANGED 4187    /* a NEW file could not be read: at the scan (unless the build
                                           excludes it; a package without it would leave the customer's
                                           copy stale or let legacy deletion remove it), or while packing;
                                           or a NEW or OLD file changed size since the scan */
#define BW_ENCODER_UNNAMEABLE_PATH 4188 /* a file or folder name an updated system may not be able to create
                                           (the decoder refuses packages that carry one) */
#define BW_ENCODER_UNSAFE_BACKUP_FOLDER 4189 /* OptionsRecord.backup_folder is absolute, has a drive prefix, or
                                                an empty, "." or ".." component: the decoder refuses such a
                                                package; nothing is written */

/* Progress codes the library adds to those of the builder's protocol; a
 * callback that does not know them ignores them. Their answers are ignored. */
#define BW_PROGRESS_WARNING 1024      /* text: a sentence naming the path; value: a BW_WARNING_* kind */
#define BW_PROGRESS_ERROR_DETAIL 1025 /* text: why the run is about to fail, naming the path; value: the code */
/* How much work a long step has, so that a host can show a share done: */
#define BW_PROGRESS_PACK_TOTAL 1026   /* right after 288; value: the bytes of NEW files the blocks will carry */
#define BW_PROGRESS_DELTA_TOTAL 1027  /* right after 320; value: how many delta records follow (one 322 each) */
/* The thorough method computes every delta before the lists are written (it
 * may send a file as new-file data instead), so most of its work comes before
 * 320; these report it. The 322s that follow write what was computed. */
#define BW_PROGRESS_DELTAS_AHEAD 1028      /* the computation starts; value: how many deltas */
#define BW_PROGRESS_DELTA_AHEAD_DONE 1029  /* one is computed; text: the OLD file's full path */

/* What a BW_PROGRESS_WARNING reports; the run goes on in each case. */
#define BW_WARNING_SKIPPED_LINK 1    /* a symbolic link, never followed nor carried */
#define BW_WARNING_SKIPPED_SPECIAL 2 /* a FIFO, socket or device node: not carried */
#define BW_WARNING_KIND_CHANGE 4     /* a path is a file in one version and a folder in the other: applied
                                        in place, the update needs legacy deletion to replace it */
#define BW_WARNING_UNREADABLE_OLD 3  /* an OLD file that could not be read, left out of the OLD list: no
                                        delta source, and legacy deletion leaves it alone */

/* Progress: when progress_enabled is set and callback_address is not 0, the
 * entry points call that ProgressCallback with user_data. With
 * scan_on_two_threads set the calls come from the two scanning threads as
 * well as the caller's, but never at the same time: the library serialises
 * them, so a callback needs no lock of its own (it must not call back into
 * the library). Otherwise every call comes from the caller's thread. */

/* The entry points. All return 0 on success, else a result code (see above,
 * and the codes documented with the library); no exception crosses them.
 *
 * The list and map arguments of Parse_Folders and ComputeDelta2 point to the
 * C++ containers of this repository's package/file_lists.h (bw::FileList,
 * bw::FileList, bw::FolderList, bw::ZeroSizeFileList, bw::ExclusionSet,
 * bw::OldPathIndex, bw::OldCrcIndex, in that order); they are owned by the
 * caller, and the caller and the library must be built from the same
 * sources. */
BW_EXPORT uint32_t Main_Delta_Folders_Encode_Main_Parse_Folders(BuildParameters* parameters, void* new_files,
                                                                void* old_files, void* new_folders,
                                                                void* zero_size_files, void* exclusion_map,
                                                                void* old_path_map, void* old_crc_map);
BW_EXPORT uint32_t Main_Delta_Folders_Encode_Main_ComputeDelta2(BuildParameters* parameters, void* new_files,
                                                                void* old_files, void* new_folders,
                                                                void* zero_size_files, void* exclusion_map,
                                                                void* old_path_map, void* old_crc_map);
BW_EXPORT uint32_t Main_Delta_Folders_Encode_Main_ComputeDelta(BuildParameters* parameters);
BW_EXPORT uint32_t Main_Delta_Folders_Encode_Main_AnalyzeDelta(BuildParameters* parameters);
BW_EXPORT uint32_t Brambleworth_DLL_Encode_Get_Versions_(ComponentVersions* versions);
/* Sends this library's narration to `writer` instead of standard output (null
 * restores standard output). Set it before a call, not during one. Returns 0. */
BW_EXPORT uint32_t Brambleworth_DLL_Encode_Set_Narration_Writer_(NarrationWriter writer, void* context);

#ifdef __cplusplus
}
#endif
#endif
