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
  uint8_t delta_method;                /* 2: nonzero selects the second (Sable) method */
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
  uint8_t reserved_1965[3];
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

/* The entry points are declared by the encoder library itself once it exists;
 * see the encoder section of this header. */

#ifdef __cplusplus
}
#endif
#endif
