/* Records shared by the encoder library, the decoder library and their callers.
 *
 * Every record here crosses a library boundary, is stored in a package or both,
 * so its byte layout is fixed: the static assertions below pin every size and
 * offset that peers rely on. Texts are UTF-16 code units (char16_t) on every OS,
 * so a record written on Linux reads the same on Windows. This header is C. */
#ifndef BRAMBLEWORTH_TYPES_H
#define BRAMBLEWORTH_TYPES_H

#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
#include <cstdint>
#else
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Marks the entry points of both libraries: exported while a library itself
 * is built (its build defines BW_BUILDING_LIBRARY), imported by the callers
 * that link it on Windows, default visibility elsewhere. */
#if defined(_WIN32)
#if defined(BW_BUILDING_LIBRARY)
#define BW_EXPORT __declspec(dllexport)
#else
#define BW_EXPORT __declspec(dllimport)
#endif
#else
#define BW_EXPORT __attribute__((visibility("default")))
#endif

/* Result codes every entry point of both libraries may return. */
#define BW_RESULT_OK 0u
/* Out of memory; also what an entry point returns for any other failure the
 * code beneath it throws, since no exception crosses an export. */
#define BW_RESULT_OUT_OF_MEMORY 105u

/* Length in UTF-16 units of every path array in the exported records. */
#define BW_PATH_UNITS 320

/* Package options, stored entropy-coded in the package and read back by the
 * decoder. Bytes the system gives no meaning to are carried unchanged. */
typedef struct OptionsRecord {
  uint8_t create_event_log;            /* 0 */
  uint8_t reserved_1;
  char16_t log_file_name[320];         /* 2 */
  uint8_t create_backups;              /* 642 */
  uint8_t reserved_643;
  char16_t backup_folder[320];         /* 644 */
  uint8_t close_application;           /* 1284 */
  uint8_t reserved_1285;
  char16_t application_title[320];     /* 1286 */
  uint8_t reserved_1926;
  uint8_t format_word[2];              /* 1927: u16 written as 1, unaligned */
  uint8_t reserved_1929;
  uint8_t carried[2560];               /* 1930 */
  uint8_t reserved_4490[640];
  uint8_t metadata_present;            /* 5130 */
  uint8_t metadata_coded;              /* 5131 */
  uint32_t metadata_adler;             /* 5132 */
  uint32_t metadata_size;              /* 5136: unpacked size M */
  uint32_t metadata_stored_size;       /* 5140: stored size M' */
  char16_t metadata_file_name[640];    /* 5144 */
  uint8_t overrides_allowed;           /* 6424 */
  uint8_t rollback;                    /* 6425 */
  uint8_t delete_legacy_files;         /* 6426 */
  uint8_t always_verify_crc;           /* 6427 */
  uint8_t create_empty_folders;        /* 6428 */
  uint8_t create_zero_sized_files;     /* 6429 */
  uint8_t reserved_6430[18];
} OptionsRecord;

/* One progress report. `text` may be null or empty; `value` is a percentage,
 * a count or two packed 32-bit sizes depending on `code`. */
typedef struct ProgressMessage {
  uint32_t code;
  const char16_t* text;
  int64_t value;
} ProgressMessage;

/* Receives progress; where the library uses the result, nonzero asks it to stop
 * and becomes the entry point's result. */
typedef int (*ProgressCallback)(const ProgressMessage* message, uint64_t user_data);

/* Receives a library's narration (UTF-8, not NUL-terminated). Installed with
 * a library's _Set_Narration_Writer_ export; until then, or after a null
 * writer is installed, the library narrates on standard output. May be called
 * from several threads, one call at a time. */
typedef void (*NarrationWriter)(const char* utf8, size_t size, void* context);

typedef struct ComponentVersionPair {
  uint32_t version_word;
  uint32_t build;
} ComponentVersionPair;

/* Filled slot by slot by the two _Get_Versions_ exports; untouched slots keep
 * whatever the caller put there. */
typedef struct ComponentVersions {
  ComponentVersionPair slot[8];
} ComponentVersions;

#ifdef __cplusplus
#define BW_STATIC_ASSERT static_assert
#else
#define BW_STATIC_ASSERT _Static_assert
#endif

BW_STATIC_ASSERT(sizeof(char16_t) == 2, "UTF-16 units are two bytes");
BW_STATIC_ASSERT(sizeof(OptionsRecord) == 6448, "OptionsRecord is 6448 bytes");
BW_STATIC_ASSERT(offsetof(OptionsRecord, log_file_name) == 2, "log name");
BW_STATIC_ASSERT(offsetof(OptionsRecord, create_backups) == 642, "backup flag");
BW_STATIC_ASSERT(offsetof(OptionsRecord, backup_folder) == 644, "backup folder");
BW_STATIC_ASSERT(offsetof(OptionsRecord, close_application) == 1284, "close app");
BW_STATIC_ASSERT(offsetof(OptionsRecord, application_title) == 1286, "app title");
BW_STATIC_ASSERT(offsetof(OptionsRecord, format_word) == 1927, "format word");
BW_STATIC_ASSERT(offsetof(OptionsRecord, carried) == 1930, "carried bytes");
BW_STATIC_ASSERT(offsetof(OptionsRecord, metadata_present) == 5130, "metadata flag");
BW_STATIC_ASSERT(offsetof(OptionsRecord, metadata_coded) == 5131, "metadata coded");
BW_STATIC_ASSERT(offsetof(OptionsRecord, metadata_adler) == 5132, "metadata adler");
BW_STATIC_ASSERT(offsetof(OptionsRecord, metadata_size) == 5136, "metadata size");
BW_STATIC_ASSERT(offsetof(OptionsRecord, metadata_stored_size) == 5140, "metadata stored");
BW_STATIC_ASSERT(offsetof(OptionsRecord, metadata_file_name) == 5144, "metadata name");
BW_STATIC_ASSERT(offsetof(OptionsRecord, overrides_allowed) == 6424, "overrides");
BW_STATIC_ASSERT(offsetof(OptionsRecord, rollback) == 6425, "rollback");
BW_STATIC_ASSERT(offsetof(OptionsRecord, delete_legacy_files) == 6426, "legacy");
BW_STATIC_ASSERT(offsetof(OptionsRecord, always_verify_crc) == 6427, "verify");
BW_STATIC_ASSERT(offsetof(OptionsRecord, create_empty_folders) == 6428, "empty folders");
BW_STATIC_ASSERT(offsetof(OptionsRecord, create_zero_sized_files) == 6429, "zero-size");
BW_STATIC_ASSERT(sizeof(ComponentVersions) == 64, "ComponentVersions");

#ifdef __cplusplus
}
#endif
#endif
