// The project settings record: the builder's typed copy of the project
// settings, one field per variable. The host owns the live record; dialogs,
// the wizard and scripted front ends work on copies and hand values back
// through the three moves below.
#pragma once

#include <cstdint>
#include <string>

#include "builder/project/project_variables.h"

namespace bw::builder {

struct ProjectSettingsRecord {
  uint8_t create_log_file = 0;
  uint8_t log_mode = 0;  // no variable: 0 append, 1 overwrite
  std::u16string log_file_name;
  int32_t installer_type = 0;
  std::u16string installer_name;
  std::u16string installer_path;
  uint8_t create_backup = 0;
  std::u16string backup_folder;
  std::u16string source_folder;
  std::u16string target_folder;
  std::u16string archive_name;
  std::u16string archive_path;
  uint8_t use_versioning = 0;
  std::u16string target_version;
  std::u16string source_version;
  uint8_t search_other_folders = 0;
  uint8_t search_current_folder = 0;
  uint8_t search_registry = 0;
  std::u16string other_folders_to_search;
  std::u16string product_exe_name;
  int32_t registry_root = 0;
  std::u16string registry_sub_key_name;
  std::u16string registry_sub_key_value;
  std::u16string company_name;
  std::u16string company_url;
  std::u16string company_description;
  std::u16string product_name;
  std::u16string product_copyright;
  std::u16string purchase_link;
  std::u16string purchase_link_name;
  uint8_t request_app_to_close = 0;
  std::u16string app_name_to_close;
  uint8_t use_metadata_file = 0;
  std::u16string metadata_file_name;
  int32_t auto_save_project = 0;
  // "$CURRENT_PROJECT_NAME$"; when written back, only its file-name part
  // without extension counts.
  std::u16string project_file_name;
  // "$PROJECT_SAVE_PATH$"; when written back empty, the folder of the
  // project file name takes its place.
  std::u16string project_folder;
  uint8_t enable_rollback = 0;
  uint8_t delete_legacy_files = 0;
  uint8_t process_empty_folders = 0;
  uint8_t process_zero_sized_files = 0;
  uint8_t always_verify = 0;
  uint8_t users_may_override = 0;
  int32_t delta_engine = 0;
  int32_t encryption_type = 0;
  int32_t compression_type = 0;
  int32_t cpu_priority = 0;
  uint8_t allow_threading = 0;

  bool operator==(const ProjectSettingsRecord&) const = default;
};

// The record as the default table holds it (the log mode is kept).
void ResetToDefaults(ProjectSettingsRecord& record, const ProjectVariables& variables);
// The record into the current table: after a dialog was accepted.
void WriteInto(const ProjectSettingsRecord& record, ProjectVariables& variables);
// The current table into the record: before a dialog opens. Flags keep the
// lowest 8 bits of their number; the log mode is left alone.
void TakeFrom(ProjectSettingsRecord& record, const ProjectVariables& variables);

}  // namespace bw::builder
