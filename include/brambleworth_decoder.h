/* Public interface of the decoder library Brambleworth_Decoder_x64. C. */
#ifndef BRAMBLEWORTH_DECODER_H
#define BRAMBLEWORTH_DECODER_H

#include "brambleworth_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Override values: -1 takes the package's option, anything else is the option. */
#define BW_OVERRIDE_FROM_PACKAGE ((int8_t)-1)

/* What the caller asks one decode to do. The library only reads it. */
typedef struct DecodeRequest {
  uint8_t print_metadata;
  uint8_t reserved_1;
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

BW_STATIC_ASSERT(offsetof(DecodeRequest, package_path) == 2, "package path");
BW_STATIC_ASSERT(offsetof(DecodeRequest, save_metadata) == 3202, "save metadata");
BW_STATIC_ASSERT(offsetof(DecodeRequest, package_start) == 3212, "package start");
BW_STATIC_ASSERT(offsetof(DecodeRequest, user_data) == 3216, "user data");
BW_STATIC_ASSERT(sizeof(DecodeRequest) == 3224 + sizeof(void*), "DecodeRequest");

#ifdef __cplusplus
}
#endif
#endif
