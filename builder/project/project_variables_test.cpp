/*
 * Tests the project variable tables and the helpers around them: table positions and factory
 * records, reading, writing and resetting, choice lists, the choice of start-up folders, project
 * path helpers and the settings record. Variable tests build a fresh ProjectVariables object each
 * time, so no test sees another's writes. File-system tests work inside a TestFolder, a temporary
 * folder of their own, and build paths in it with mixed separators. The start-up test runs
 * FindStartUpFolders before ApplyStartUpDefaults, the order a host follows.
 */
#include "builder/project/project_variables.h"

#include <gtest/gtest.h>

#include "builder/project/project_paths.h"
#include "builder/project/project_settings_record.h"
#include "builder/project/startup_defaults.h"
#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/platform/test_folder.h"
#include "core/text/utf16.h"

namespace bw::builder {
namespace {

using platform::TestFolder;

TEST(ProjectVariables, TableOrderAndFactoryValues) {
  const ProjectVariables variables;
  // current_table is the first 77 of the 82 slots and hidden_variables is the remaining five, so
  // together they cover every slot once.
  ASSERT_EQ(variables.current_table().size(), kVariableCount);
  ASSERT_EQ(variables.hidden_variables().size(), kHiddenVariableCount);
  // Each row pins one variable's position and factory record at a boundary: 11 is the last
  // target-machine row, 12 the first listed one, 76 the last table row, and 77 and 81 the first
  // and last hidden slots.
  struct Row {
    size_t position;
    std::u16string_view name;
    VariableKind kind;
    int32_t number;
    std::u16string_view text;
    uint32_t listed, browse;
  } rows[] = {
      {0, var::kTime, VariableKind::kText, 0, u"", 0, 0},
      {11, var::kCurrentFolder, VariableKind::kText, 0, u"", 0, 0},
      {12, var::kProjectSavePath, VariableKind::kText, 0, u"", 1, 1},
      {13, var::kCurrentProjectName, VariableKind::kText, 0, u"Untitled", 1, 0},
      {25, var::kProcessEmptyFolders, VariableKind::kFlag, 1, u"", 1, 0},
      {32, var::kInstallRegKeyNameAndVal, VariableKind::kChoice, 2, u"HKEY_CURRENT_USER", 1, 0},
      {33, var::kInstallRegSubKeyName, VariableKind::kText, 0, u"Software\\$COMPANY_NAME$\\$PRODUCT_NAME$", 1, 0},
      {44, var::kUpdaterWndStyle, VariableKind::kStyle, 0, u"", 1, 0},
      {46, var::kDefaultSfxSolidColor1, VariableKind::kColour, 0xF70979, u"", 1, 0},
      {51, var::kDefaultSfxFontColor3, VariableKind::kColour, 0xFFFF00, u"", 1, 0},
      {72, var::kProductWindowTitle, VariableKind::kText, 0, u"Installer for $PRODUCT_NAME$", 1, 0},
      {76, var::kDefaultCpuPrio, VariableKind::kChoice, 0, u"", 1, 0},
      {77, var::kCurrentProjectFullPath, VariableKind::kText, 0, u"", 0, 0},
      {81, var::kDefaultSfxEngineType, VariableKind::kChoice, 0, u"", 0, 0},
  };
  for (const Row& row : rows) {
    // The variable's name, turned into UTF-8, is streamed with each failure so that the failing
    // row is named.
    EXPECT_EQ(FindVariable(row.name), row.position) << Utf16ToUtf8(row.name);
    const ProjectVariable* v = variables.Current(row.name);
    // ASSERT rather than EXPECT, so that the dereferences below never run on a null pointer.
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, row.kind);
    EXPECT_EQ(v->number, row.number);
    EXPECT_EQ(v->value, row.text);
    EXPECT_EQ(v->listed, row.listed);
    EXPECT_EQ(v->browse, row.browse);
  }
  // Positions below kTargetMachineVariableCount (12) must have listed 0 and all later rows listed
  // 1: row 11 gives 0 and row 12 gives 1.
  for (size_t i = 0; i < kVariableCount; ++i)
    EXPECT_EQ(variables.current_table()[i].listed, i < kTargetMachineVariableCount ? 0u : 1u) << i;
}

TEST(ProjectVariables, ReadWriteAndReset) {
  ProjectVariables variables;
  // Names are exact; the fallback serves only names that do not exist.
  EXPECT_FALSE(FindVariable(u"$source_folder$"));
  // The lowercase name is unknown, so the fallback 7 comes back.
  EXPECT_EQ(variables.ReadNumber(u"$process_empty_folders$", 7), 7);
  EXPECT_FALSE(variables.WriteText(u"$NOT_A_VARIABLE$", u"x"));
  // Writing 0 and then reading with fallback 1 shows that a known variable's 0 is returned and not
  // replaced by the fallback.
  variables.WriteNumber(var::kProcessEmptyFolders, 0);
  EXPECT_EQ(variables.ReadNumber(var::kProcessEmptyFolders, 1), 0);

  // A choice's number and text are independent.
  variables.WriteNumber(var::kInstallRegKeyNameAndVal, 4);
  // The number is now 4, but the text is still the factory text of choice 2.
  EXPECT_EQ(variables.ReadText(var::kInstallRegKeyNameAndVal), u"HKEY_CURRENT_USER");

  // A hidden variable has a slot of its own.
  const ProjectVariables before = variables;
  variables.WriteText(var::kCurrentProjectFullPath, u"C:\\p\\a.brambleworth_project");
  EXPECT_EQ(variables.ReadText(var::kCurrentProjectFullPath), u"C:\\p\\a.brambleworth_project");
  // The defaulted operator== compares every field, so the write into hidden slot 77 left all 77
  // table rows unchanged.
  for (size_t i = 0; i < kVariableCount; ++i) EXPECT_EQ(variables.current_table()[i], before.current_table()[i]);

  variables.WriteText(var::kProductName, u"Mine");
  variables.ResetToDefault(var::kProductName);
  variables.ResetToDefault(var::kProcessEmptyFolders);
  // "Product Name" is the factory value, restored from the default table.
  EXPECT_EQ(variables.ReadText(var::kProductName), u"Product Name");
  EXPECT_EQ(variables.ReadNumber(var::kProcessEmptyFolders), 1);
  variables.ResetAllToDefaults();
  // A fresh object compares equal to both tables, so ResetAllToDefaults also restored hidden slot
  // 77, which was written earlier.
  EXPECT_EQ(variables, ProjectVariables());
}

TEST(ProjectVariables, ChoiceLists) {
  EXPECT_EQ(ChoicesFor(var::kDefaultCpuPrio)[3], u"NORMAL_PRIORITY_CLASS");
  EXPECT_EQ(ChoicesFor(var::kDefaultInstallerType).size(), 4u);
  EXPECT_EQ(ChoicesFor(var::kUpdaterGradientStyle)[2], u"Horizontal Gradient");
  // ASSERT on the size first, so that the [1] below stays within range.
  ASSERT_EQ(ChoicesFor(var::kCreateLogFile).size(), 2u);
  EXPECT_EQ(ChoicesFor(var::kCreateLogFile)[1], u"Enable (1)");
  EXPECT_TRUE(ChoicesFor(var::kProductName).empty());
  // A hidden numeric variable gets an empty list, like a Text row.
  EXPECT_TRUE(ChoicesFor(var::kDefaultSfxAppType).empty());
}

TEST(StartUpDefaults, DocumentsFolderOrBesideTheProgram) {
  TestFolder folder;
  const std::u16string documents = folder / u"Documents";
  const std::u16string program = folder / u"bin\\";
  // Only the documents folder exists; the program folder "bin\" is never created, because
  // ProjectFolderNamed never probes it.
  ASSERT_TRUE(platform::CreateDirectory(documents).ok());

  // The projects folder does not exist yet: the documents folder takes it.
  EXPECT_EQ(ProjectFolderNamed(kProjectsFolderName, documents, program),
            documents + u"\\Brambleworth Projects\\");
  // The probe wrote into the documents folder itself and did not create the projects folder.
  EXPECT_FALSE(platform::Exists(documents + u"\\Brambleworth Projects"));
  // Something that is no folder cannot take files: beside the program.
  ASSERT_TRUE(platform::OpenFile(documents + u"\\Brambleworth Archives", platform::OpenMode::kCreate).ok());
  // The program folder already ends in a backslash, and the result has no doubled separator before
  // the name.
  EXPECT_EQ(ProjectFolderNamed(kArchivesFolderName, documents, program), program + u"Brambleworth Archives\\");
  // No documents folder at all.
  const StartUpFolders beside = FindStartUpFolders(folder / u"missing", program);
  EXPECT_EQ(beside.projects, program + u"Brambleworth Projects\\");
  EXPECT_EQ(beside.installers, program + u"Brambleworth Installers\\");
  // An empty documents path skips the probe altogether.
  EXPECT_EQ(ProjectFolderNamed(kProjectsFolderName, u"", program), program + u"Brambleworth Projects\\");
  // No scratch file is left behind.
  EXPECT_FALSE(platform::Exists(documents + u"\\_temp_file.x"));

  ProjectVariables variables;
  // WriteTextToBoth puts the same value in both tables, so each name reads the same in current and
  // default, yet differs from the factory value.
  ApplyStartUpDefaults(variables, beside);
  for (std::u16string_view name : {var::kProjectSavePath, var::kDefaultInstallerName, var::kBackupFolder}) {
    EXPECT_EQ(variables.ReadText(name), variables.ReadDefaultText(name));
    EXPECT_NE(variables.ReadText(name), ProjectVariables().ReadText(name));
  }
  // %DATE% stays as written; nothing here expands it.
  EXPECT_EQ(variables.ReadText(var::kBackupFolder), u"Brambleworth Backup %DATE%\\");
}

TEST(ProjectPaths, NamesFoldersAndCreation) {
  // Only the last extension is stripped, and the dot in the folder "p.d" plays no part: the result
  // is "release.2".
  EXPECT_EQ(ProjectNameOf(u"C:\\p.d\\release.2.brambleworth_project"), u"release.2");
  // A name that starts with a dot is kept whole.
  EXPECT_EQ(ProjectNameOf(u"/home/u/.hidden"), u".hidden");
  EXPECT_EQ(ProjectFolderOf(u"C:\\p\\a.brambleworth_project"), u"C:\\p\\");
  // A bare file name has no folder, so the result is empty.
  EXPECT_EQ(ProjectFolderOf(u"a.brambleworth_project"), u"");

  TestFolder folder;
  // Backslashes and forward slashes are accepted in the same path.
  const std::u16string deep = folder / u"a\\b/c\\";
  EXPECT_TRUE(CreateFolderPath(deep));
  EXPECT_TRUE(platform::IsDirectory(folder / u"a\\b\\c"));
  // The last folder is created even without a final separator.
  EXPECT_TRUE(CreateFolderPath(folder / u"a\\b\\c\\d"));  // no final separator
  ASSERT_TRUE(platform::OpenFile(folder / u"file", platform::OpenMode::kCreate).ok());
  // A plain file in the middle of the path makes creation fail.
  EXPECT_FALSE(CreateFolderPath(folder / u"file\\sub\\"));
}

TEST(ProjectSettingsRecord, ThreeMoves) {
  ProjectVariables variables;
  // 0x101 keeps its low byte 0x01, so TakeFrom yields create_log_file 1.
  variables.WriteNumber(var::kCreateLogFile, 0x101);  // a flag keeps its lowest 8 bits
  // 9 lies past the priority list and is still carried over unchanged.
  variables.WriteNumber(var::kDefaultCpuPrio, 9);
  variables.WriteText(var::kSourceFolder, u"C:\\old");
  variables.WriteText(var::kCurrentProjectName, u"release.2");
  variables.WriteText(var::kProjectSavePath, u"C:\\projects\\");

  ProjectSettingsRecord record;
  // log_mode is set beforehand to show that TakeFrom leaves a field with no variable behind it
  // alone.
  record.log_mode = 1;
  TakeFrom(record, variables);
  EXPECT_EQ(record.create_log_file, 1);
  EXPECT_EQ(record.cpu_priority, 9);
  EXPECT_EQ(record.source_folder, u"C:\\old");
  EXPECT_EQ(record.log_mode, 1);  // no variable behind it
  EXPECT_EQ(record.project_file_name, u"release.2");

  ProjectVariables copy;
  WriteInto(record, copy);
  ProjectSettingsRecord again;
  again.log_mode = 1;
  TakeFrom(again, copy);
  // WriteInto followed by TakeFrom gives back an equal record, with log_mode preset again to
  // match.
  EXPECT_EQ(again, record);

  // A full file name gives the name and, with no folder of its own, the folder.
  record.project_file_name = u"D:\\elsewhere\\Next.brambleworth_project";
  // With the folder cleared, WriteInto derives $PROJECT_SAVE_PATH$ from the full file name.
  record.project_folder.clear();
  WriteInto(record, copy);
  EXPECT_EQ(copy.ReadText(var::kCurrentProjectName), u"Next");
  EXPECT_EQ(copy.ReadText(var::kProjectSavePath), u"D:\\elsewhere\\");

  // The record is filled from the default table: priority 0, empty folders processed (1) and name
  // "Untitled", while log_mode keeps its 1.
  ResetToDefaults(record, variables);
  EXPECT_EQ(record.cpu_priority, 0);
  EXPECT_EQ(record.process_empty_folders, 1);
  EXPECT_EQ(record.project_file_name, u"Untitled");
  EXPECT_EQ(record.log_mode, 1);
}

}  // namespace
}  // namespace bw::builder
