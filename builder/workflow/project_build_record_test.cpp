/*
 * Tests that FillBuildParameters carries every deployment and process setting into the package's
 * options and build fields, and that folder versions are applied only under versioning. The first
 * test drives a table of variable, value and member pointer, so one loop writes the settings and
 * another checks them. The second runs a table of cases, each through fresh variables.
 */
#include "builder/workflow/project_build_record.h"

#include <gtest/gtest.h>

#include <array>

#include "builder/project/variable_names.h"
#include "core/text/utf16.h"

namespace bw::builder {
namespace {

// Every deployment setting of the project reaches its field of the package's
// options, the flags set against their defaults so a field left alone shows.
TEST(ProjectBuildRecord, DeploymentSettingsReachTheirOptionFields) {
  ProjectVariables variables;
  // Pairs a variable with the value to write and, as a pointer to member, the options field it
  // must reach, so a single loop checks every field.
  struct FlagCase {
    std::u16string_view variable;
    int32_t value;
    uint8_t OptionsRecord::*field;
  };
  const FlagCase flags[] = {
      {var::kCreateLogFile, 1, &OptionsRecord::create_event_log},
      {var::kCreateBackupFile, 1, &OptionsRecord::create_backups},
      {var::kRequestAppToClose, 1, &OptionsRecord::close_application},
      {var::kUseMetadataFile, 1, &OptionsRecord::metadata_present},
      {var::kUsersMayOverrideOptions, 0, &OptionsRecord::overrides_allowed},
      {var::kEnableRoolbackSupport, 1, &OptionsRecord::rollback},
      {var::kDeleteLegacyFiles, 0, &OptionsRecord::delete_legacy_files},
      {var::kAlwaysPerformCrcCheck, 0, &OptionsRecord::always_verify_crc},
      {var::kProcessEmptyFolders, 0, &OptionsRecord::create_empty_folders},
      {var::kProcessZeroSizedFiles, 0, &OptionsRecord::create_zero_sized_files},
  };
  // ASSERT stops the test if a number cannot be stored, since every later check would then test
  // nothing.
  for (const FlagCase& c : flags) ASSERT_TRUE(variables.WriteNumber(c.variable, c.value));
  variables.WriteText(var::kLogFileName, u"Update %DATE%.log");
  variables.WriteText(var::kBackupFolder, u"Backup %DATE%\\");
  variables.WriteText(var::kRequestAppNameToClose, u"Product Window");
  variables.WriteText(var::kMetadataFileName, u"\\home\\ann\\notes.txt");

  BuildParameters record;
  // include_all is false here, so exclude_marked_items must come out 1.
  FillBuildParameters(variables, u"\\o\\", u"\\n\\", u"\\out\\p.archive", false, record);
  const OptionsRecord& o = record.options;
  // The variable name is printed on failure so the failing row can be told apart.
  for (const FlagCase& c : flags) EXPECT_EQ(o.*c.field, c.value) << Utf16ToUtf8(c.variable);
  EXPECT_EQ(FromUnits(o.log_file_name), u"Update %DATE%.log");
  EXPECT_EQ(FromUnits(o.backup_folder), u"Backup %DATE%\\");
  EXPECT_EQ(FromUnits(o.application_title), u"Product Window");
  EXPECT_EQ(FromUnits(o.metadata_file_name), u"\\home\\ann\\notes.txt");
  // format_word[0] comes from the library defaults and must survive the deployment options written
  // over them.
  EXPECT_EQ(o.format_word[0], 1);
  EXPECT_EQ(record.exclude_marked_items, 1);
  EXPECT_EQ(record.buffer_size, kBuilderBufferSize);
  EXPECT_EQ(FromUnits(record.output_path), u"\\out\\p.archive");
  EXPECT_EQ(FromUnits(record.old_folder), u"\\o\\");

  // Without the metadata file its path stays on the publisher's machine.
  variables.WriteNumber(var::kUseMetadataFile, 0);
  // The same record is reused: include_all true turns the exclusion off, and the reset inside the
  // fill drops the earlier metadata name.
  FillBuildParameters(variables, u"\\o\\", u"\\n\\", u"\\out\\p.archive", true, record);
  EXPECT_EQ(FromUnits(record.options.metadata_file_name), u"");
  EXPECT_EQ(record.exclude_marked_items, 0);
}

TEST(ProjectBuildRecord, FolderVersionsOnlyWithVersioning) {
  struct Case {
    int32_t use_versioning;
    std::u16string_view source;
    std::u16string_view target;
    std::array<uint16_t, 4> source_version;
    std::array<uint16_t, 4> target_version;
  };
  // Dot- and dash-separated texts both parse, and missing parts become 0, e.g. "3.4" gives 3, 4,
  // 0, 0.
  const Case cases[] = {
      {1, u"1.10.100", u"2-20-200-7", {1, 10, 100, 0}, {2, 20, 200, 7}},
      {1, u"3.4", u"", {3, 4, 0, 0}, {1, 10, 100, 1000}},  // empty keeps the default
      {0, u"3.4", u"5.6", {1, 10, 100, 1000}, {1, 10, 100, 1000}},
  };
  for (const Case& c : cases) {
    // Fresh variables per case, so no earlier case's texts carry over.
    ProjectVariables variables;
    variables.WriteNumber(var::kUseVersioning, c.use_versioning);
    variables.WriteText(var::kSourceFolderVersion, c.source);
    variables.WriteText(var::kTargetFolderVersion, c.target);
    BuildParameters record;
    FillBuildParameters(variables, u"\\o\\", u"\\n\\", u"\\p", true, record);
    // std::to_array turns the record's C array into a std::array that compares against the case.
    EXPECT_EQ(std::to_array(record.source_version), c.source_version) << Utf16ToUtf8(c.source);
    EXPECT_EQ(std::to_array(record.target_version), c.target_version) << Utf16ToUtf8(c.target);
  }
}

}  // namespace
}  // namespace bw::builder
