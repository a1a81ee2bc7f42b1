/*
 * Fills the encoder's BuildParameters from project variables in layers. ResetToLibraryDefaults
 * clears the record and sets the library's defaults. FillAnalysisParameters adds the output
 * fallback, folders, buffer size, scan threading and the two process options. FillBuildParameters
 * builds on that with the caller's output path, optional folder versions, the exclusion switch and
 * the deployment options. Each layer first calls the one before it, so a reused record starts
 * again from the defaults on every fill.
 */
#include "builder/workflow/project_build_record.h"

#include <array>

#include "builder/project/variable_names.h"
#include "builder/workflow/version_text.h"
#include "core/text/path.h"
#include "core/text/utf16.h"

namespace bw::builder {

namespace {

// The library's default buffer; FillAnalysisParameters replaces it with kBuilderBufferSize.
constexpr uint32_t kLibraryBufferSize = 0xA0000;
// Default for both folder versions, kept when versioning is off or a version text is empty.
constexpr uint16_t kDefaultVersion[4] = {1, 10, 100, 1000};

// Keeps only the lowest byte of the number, so 257 becomes 1 and -1 becomes 255; the fallback goes
// through the same cut.
uint8_t Flag(const ProjectVariables& variables, std::u16string_view name, int32_t fallback) {
  return static_cast<uint8_t>(variables.ReadNumber(name, fallback) & 0xFF);
}

// An empty text returns early so the field keeps its default; otherwise all four parsed parts
// replace it, e.g. "1.10.100" gives 1, 10, 100, 0.
void SetVersion(std::u16string_view text, uint16_t (&field)[4]) {
  if (text.empty()) return;
  const std::array<uint16_t, 4> version = ParseVersionText(text);
  std::copy(version.begin(), version.end(), field);
}

}  // namespace

void ResetToLibraryDefaults(BuildParameters& record) {
  // Value-initialising first zeroes every field not set below, texts included.
  record = BuildParameters{};
  record.buffer_size = kLibraryBufferSize;
  record.package_format = 1;
  std::copy(std::begin(kDefaultVersion), std::end(kDefaultVersion), record.target_version);
  std::copy(std::begin(kDefaultVersion), std::end(kDefaultVersion), record.source_version);
  record.options.format_word[0] = 1;
  record.options.create_empty_folders = 1;
  record.options.create_zero_sized_files = 1;
}

void FillAnalysisParameters(const ProjectVariables& variables, std::u16string_view source,
                            std::u16string_view target, BuildParameters& record) {
  ResetToLibraryDefaults(record);
  // The archive path variable, or the fallback name when it is unset, becomes an analysis's
  // output; FillBuildParameters overwrites it.
  ToUnits(variables.ReadText(var::kBrambleworthArchivePath, kAnalysisOutputFallback), record.output_path);
  ToUnits(source, record.old_folder);
  ToUnits(target, record.new_folder);
  record.buffer_size = kBuilderBufferSize;
  // Both folders are scanned at once, with as many checksum threads as cores.
  record.scan_on_two_threads = 1;
  record.worker_threads = 0;
  // Both process options are 1 when the project sets neither.
  record.options.create_empty_folders = Flag(variables, var::kProcessEmptyFolders, 1);
  record.options.create_zero_sized_files = Flag(variables, var::kProcessZeroSizedFiles, 1);
}

void FillBuildParameters(const ProjectVariables& variables, std::u16string_view source, std::u16string_view target,
                         std::u16string_view output_path, bool include_all, BuildParameters& record) {
  FillAnalysisParameters(variables, source, target, record);
  // Replaces the analysis output with the caller's path.
  ToUnits(output_path, record.output_path);
  // Versions are written only when the variable is exactly 1; any other value keeps both defaults.
  if (variables.ReadNumber(var::kUseVersioning, 0) == 1) {
    SetVersion(variables.ReadText(var::kSourceFolderVersion), record.source_version);
    SetVersion(variables.ReadText(var::kTargetFolderVersion), record.target_version);
  }
  record.exclude_marked_items = include_all ? 0 : 1;
  // A deliberate mend: the record used to carry only the library's defaults,
  // the folders and the two process options, so rollback, legacy deletion
  // and every other deployment setting of the project never reached the
  // package, and the customer's decoder did not do what the publisher set.
  WriteDeploymentOptions(variables, record.options);
}

void WriteDeploymentOptions(const ProjectVariables& variables, OptionsRecord& options) {
  options.create_event_log = Flag(variables, var::kCreateLogFile, 0);
  ToUnits(variables.ReadText(var::kLogFileName), options.log_file_name);
  options.create_backups = Flag(variables, var::kCreateBackupFile, 0);
  ToUnits(variables.ReadText(var::kBackupFolder), options.backup_folder);
  options.close_application = Flag(variables, var::kRequestAppToClose, 0);
  ToUnits(variables.ReadText(var::kRequestAppNameToClose), options.application_title);
  options.metadata_present = Flag(variables, var::kUseMetadataFile, 0);
  // The metadata flag is read first because it decides whether the name is copied; with the flag 0
  // an empty text is written, clearing any name from an earlier fill.
  ToUnits(options.metadata_present != 0 ? variables.ReadText(var::kMetadataFileName) : std::u16string(),
          options.metadata_file_name);
  // Three flags default to 1 when unset, this one, delete_legacy_files and always_verify_crc; the
  // other deployment flags default to 0.
  options.overrides_allowed = Flag(variables, var::kUsersMayOverrideOptions, 1);
  options.rollback = Flag(variables, var::kEnableRoolbackSupport, 0);
  options.delete_legacy_files = Flag(variables, var::kDeleteLegacyFiles, 1);
  options.always_verify_crc = Flag(variables, var::kAlwaysPerformCrcCheck, 1);
}

std::u16string ArchiveFolder(const ProjectVariables& variables) {
  return AsFolderRoot(variables.ReadText(var::kBrambleworthArchivePath));
}

std::u16string ArchivePath(const ProjectVariables& variables) {
  // With an empty archive path the folder is empty, so the result is the name alone.
  return ArchiveFolder(variables) + variables.ReadText(var::kBrambleworthArchiveName);
}

}  // namespace bw::builder
