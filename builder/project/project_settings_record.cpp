/*
 * Copies project settings between ProjectSettingsRecord and the named project variables, driven by
 * one table that pairs each variable name with a member pointer. Fill walks that table once per
 * call and reads each value through two supplied callables, so ResetToDefaults draws on the
 * default table and TakeFrom on the current one. WriteInto walks the same table the other way into
 * the current table. The project file name and folder are not in the table and are handled after
 * each loop. log_mode has no row, so none of the three functions ever reads or changes it.
 */
#include "builder/project/project_settings_record.h"

#include <string_view>
#include <variant>

#include "builder/project/project_paths.h"
#include "core/text/path.h"

namespace bw::builder {
namespace {

using Member = std::variant<uint8_t ProjectSettingsRecord::*, int32_t ProjectSettingsRecord::*,
                            std::u16string ProjectSettingsRecord::*>;

// The variant alternative held in member decides, at compile time, whether a field is read and
// written as text, as a number cut to 8 bits, or as a full 32-bit number.
struct Field {
  std::u16string_view name;
  Member member;
};

// Every field that mirrors a variable one to one. The project file name and
// folder are derived and handled apart.
const Field kFields[] = {
    {var::kCreateLogFile, &ProjectSettingsRecord::create_log_file},
    {var::kLogFileName, &ProjectSettingsRecord::log_file_name},
    {var::kDefaultInstallerType, &ProjectSettingsRecord::installer_type},
    {var::kDefaultInstallerName, &ProjectSettingsRecord::installer_name},
    {var::kDefaultInstallerPath, &ProjectSettingsRecord::installer_path},
    {var::kCreateBackupFile, &ProjectSettingsRecord::create_backup},
    {var::kBackupFolder, &ProjectSettingsRecord::backup_folder},
    {var::kSourceFolder, &ProjectSettingsRecord::source_folder},
    {var::kTargetFolder, &ProjectSettingsRecord::target_folder},
    {var::kBrambleworthArchiveName, &ProjectSettingsRecord::archive_name},
    {var::kBrambleworthArchivePath, &ProjectSettingsRecord::archive_path},
    {var::kUseVersioning, &ProjectSettingsRecord::use_versioning},
    {var::kTargetFolderVersion, &ProjectSettingsRecord::target_version},
    {var::kSourceFolderVersion, &ProjectSettingsRecord::source_version},
    {var::kEnableOtherFoldersSearch, &ProjectSettingsRecord::search_other_folders},
    {var::kEnableCurFolderSearch, &ProjectSettingsRecord::search_current_folder},
    {var::kEnableRegKeyNameSearch, &ProjectSettingsRecord::search_registry},
    {var::kEnableOtherFoldersPathsSearch, &ProjectSettingsRecord::other_folders_to_search},
    {var::kProductExeName, &ProjectSettingsRecord::product_exe_name},
    {var::kInstallRegKeyNameAndVal, &ProjectSettingsRecord::registry_root},
    {var::kInstallRegSubKeyName, &ProjectSettingsRecord::registry_sub_key_name},
    {var::kInstallRegSubKeyValue, &ProjectSettingsRecord::registry_sub_key_value},
    {var::kCompanyName, &ProjectSettingsRecord::company_name},
    {var::kCompanyUrl, &ProjectSettingsRecord::company_url},
    {var::kCompanyDescription, &ProjectSettingsRecord::company_description},
    {var::kProductName, &ProjectSettingsRecord::product_name},
    {var::kProductCopyright, &ProjectSettingsRecord::product_copyright},
    {var::kPurchaseLink, &ProjectSettingsRecord::purchase_link},
    {var::kPurchaseLinkName, &ProjectSettingsRecord::purchase_link_name},
    {var::kRequestAppToClose, &ProjectSettingsRecord::request_app_to_close},
    {var::kRequestAppNameToClose, &ProjectSettingsRecord::app_name_to_close},
    {var::kUseMetadataFile, &ProjectSettingsRecord::use_metadata_file},
    {var::kMetadataFileName, &ProjectSettingsRecord::metadata_file_name},
    {var::kAutoSaveProject, &ProjectSettingsRecord::auto_save_project},
    {var::kEnableRoolbackSupport, &ProjectSettingsRecord::enable_rollback},
    {var::kDeleteLegacyFiles, &ProjectSettingsRecord::delete_legacy_files},
    {var::kProcessEmptyFolders, &ProjectSettingsRecord::process_empty_folders},
    {var::kProcessZeroSizedFiles, &ProjectSettingsRecord::process_zero_sized_files},
    {var::kAlwaysPerformCrcCheck, &ProjectSettingsRecord::always_verify},
    {var::kUsersMayOverrideOptions, &ProjectSettingsRecord::users_may_override},
    {var::kDefaultDeltaEngine, &ProjectSettingsRecord::delta_engine},
    {var::kDefaultEncryptionType, &ProjectSettingsRecord::encryption_type},
    {var::kDefaultCompressionType, &ProjectSettingsRecord::compression_type},
    {var::kDefaultCpuPrio, &ProjectSettingsRecord::cpu_priority},
    {var::kProductDefaultAllowThreading, &ProjectSettingsRecord::allow_threading},
};

// Fills the record from one table, read through `text` and `number`.
template <typename TextOf, typename NumberOf>
void Fill(ProjectSettingsRecord& record, TextOf text, NumberOf number) {
  for (const Field& field : kFields) {
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(record.*member)>;
          // Text members take the text. uint8_t members keep only the low byte of the number, so
          // 256 becomes 0 and 257 becomes 1. int32_t members take the number unchanged.
          if constexpr (std::is_same_v<T, std::u16string>)
            record.*member = text(field.name);
          else if constexpr (std::is_same_v<T, uint8_t>)
            record.*member = static_cast<uint8_t>(number(field.name));
          else
            record.*member = number(field.name);
        },
        field.member);
  }
  // The name and folder are copied as stored. The extension stripping and folder fallback happen
  // only on the way back, in WriteInto.
  record.project_file_name = text(var::kCurrentProjectName);
  record.project_folder = text(var::kProjectSavePath);
}

}  // namespace

// Only reads the default table and changes no variable. The record's values reach the current
// table only through a later WriteInto.
void ResetToDefaults(ProjectSettingsRecord& record, const ProjectVariables& variables) {
  Fill(
      record, [&](std::u16string_view name) { return variables.ReadDefaultText(name); },
      [&](std::u16string_view name) { return variables.ReadDefaultNumber(name); });
}

// The same walk as ResetToDefaults, but it reads the current table, for example to fill a dialog
// with what the project holds now.
void TakeFrom(ProjectSettingsRecord& record, const ProjectVariables& variables) {
  Fill(
      record, [&](std::u16string_view name) { return variables.ReadText(name); },
      [&](std::u16string_view name) { return variables.ReadNumber(name); });
}

// Each write goes through WriteText or WriteNumber, which return false for a name with no slot.
// That result is ignored, so a table row whose name is unknown is silently skipped.
void WriteInto(const ProjectSettingsRecord& record, ProjectVariables& variables) {
  for (const Field& field : kFields) {
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(record.*member)>;
          // record is const here, so record.*member is a const reference. remove_reference_t alone
          // would keep the const, and then both is_same checks would fail for every member.
          if constexpr (std::is_same_v<T, std::u16string>)
            variables.WriteText(field.name, record.*member);
          else
            variables.WriteNumber(field.name, static_cast<int32_t>(record.*member));
        },
        field.member);
  }
  // A name may carry dots of its own ("release.2"), so only the project
  // extension is taken off.
  variables.WriteText(var::kCurrentProjectName,
                      WithoutProjectExtension(SplitPath(record.project_file_name).name));
  // The project name has already been written from the same project_file_name. An empty folder is
  // then derived from that file name, so a record that holds only a full path still sets both
  // variables.
  variables.WriteText(var::kProjectSavePath, record.project_folder.empty()
                                                 ? ProjectFolderOf(record.project_file_name)
                                                 : record.project_folder);
}

}  // namespace bw::builder
