// The names of the project variables, each written with a dollar sign at both
// ends. They are the one vocabulary through which the project file, the build
// workflow, the installer writer and every view exchange settings; name a
// variable through these constants rather than a spelled-out literal.
#pragma once

#include <string_view>

namespace bw::builder::var {

// The 77 rows of the variable table, in table order. The first twelve are
// target-machine variables: their values exist only where the installer runs.
inline constexpr std::u16string_view kTime = u"$TIME$";
// Position 1; positions follow declaration order, counted from $TIME$ at 0.
inline constexpr std::u16string_view kDate = u"$DATE$";
inline constexpr std::u16string_view kDateTime = u"$DATE_TIME$";
inline constexpr std::u16string_view kComputerName = u"$COMPUTER_NAME$";
inline constexpr std::u16string_view kTempPath = u"$TEMP_PATH$";
inline constexpr std::u16string_view kApplicationDataPath = u"$APPLICATION_DATA_PATH$";
inline constexpr std::u16string_view kWindowsRootPath = u"$WINDOWS_ROOT_PATH$";
inline constexpr std::u16string_view kProgramFilesPath = u"$PROGRAM_FILES_PATH$";
// Position 8.
inline constexpr std::u16string_view kProgramFilesX86Path = u"$PROGRAM_FILES_x86_PATH$";
inline constexpr std::u16string_view kInstallPath = u"$INSTALL_PATH$";
inline constexpr std::u16string_view kInstallDrive = u"$INSTALL_DRIVE$";
// Position 11, the last target-machine row: listed 0, no factory text.
inline constexpr std::u16string_view kCurrentFolder = u"$CURRENT_FOLDER$";
// Position 12, the first listed row, with browse 1. ApplyStartUpDefaults writes the projects
// folder into it, and WriteInto derives it from a full project file name when the record has no
// folder.
inline constexpr std::u16string_view kProjectSavePath = u"$PROJECT_SAVE_PATH$";
// Position 13, factory text "Untitled". WriteInto sets it from the file name, so
// "D:\elsewhere\Next.brambleworth_project" gives "Next".
inline constexpr std::u16string_view kCurrentProjectName = u"$CURRENT_PROJECT_NAME$";
inline constexpr std::u16string_view kAutoSaveProject = u"$AUTO_SAVE_PROJECT$";
inline constexpr std::u16string_view kBrambleworthArchiveName = u"$BRAMBLEWORTH_ARCHIVE_NAME$";
// ApplyStartUpDefaults writes the archives folder into both tables.
inline constexpr std::u16string_view kBrambleworthArchivePath = u"$BRAMBLEWORTH_ARCHIVE_PATH$";
// TakeFrom copies its text into the record's source_folder.
inline constexpr std::u16string_view kSourceFolder = u"$SOURCE_FOLDER$";
inline constexpr std::u16string_view kTargetFolder = u"$TARGET_FOLDER$";
// A Flag whose choices are "Disable(0)" and "Enable (1)"; TakeFrom keeps the low 8 bits of its
// number, so 0x101 becomes 1.
inline constexpr std::u16string_view kCreateLogFile = u"$CREATE_LOG_FILE$";
// Start-up default "Brambleworth %DATE%.log", kept unexpanded.
inline constexpr std::u16string_view kLogFileName = u"$LOG_FILE_NAME$";
inline constexpr std::u16string_view kCreateBackupFile = u"$CREATE_BACKUP_FILE$";
// Start-up default "Brambleworth Backup %DATE%\".
inline constexpr std::u16string_view kBackupFolder = u"$BACKUP_FOLDER$";
inline constexpr std::u16string_view kUseMetadataFile = u"$USE_METADATA_FILE$";
inline constexpr std::u16string_view kMetadataFileName = u"$METADATA_FILE_NAME$";
// Position 25, a Flag with factory number 1; ResetToDefaults gives the record
// process_empty_folders 1.
inline constexpr std::u16string_view kProcessEmptyFolders = u"$PROCESS_EMPTY_FOLDERS$";
inline constexpr std::u16string_view kProcessZeroSizedFiles = u"$PROCESS_ZERO_SIZED_FILES$";
inline constexpr std::u16string_view kUseVersioning = u"$USE_VERSIONING$";
inline constexpr std::u16string_view kSourceFolderVersion = u"$SOURCE_FOLDER_VERSION$";
inline constexpr std::u16string_view kTargetFolderVersion = u"$TARGET_FOLDER_VERSION$";
inline constexpr std::u16string_view kEnableCurFolderSearch = u"$ENABLE_CUR_FOLDER_SEARCH$";
inline constexpr std::u16string_view kEnableRegKeyNameSearch = u"$ENABLE_REG_KEY_NAME_SEARCH$";
// Position 32, a Choice with number 2 and text "HKEY_CURRENT_USER"; writing the number leaves the
// text alone.
inline constexpr std::u16string_view kInstallRegKeyNameAndVal = u"$INSTALL_REG_KEY_NAME_AND_VAL$";
// Position 33; its factory text holds $COMPANY_NAME$ and $PRODUCT_NAME$ unexpanded.
inline constexpr std::u16string_view kInstallRegSubKeyName = u"$INSTALL_REG_SUB_KEY_NAME$";
inline constexpr std::u16string_view kInstallRegSubKeyValue = u"$INSTALL_REG_SUB_KEY_VALUE$";
inline constexpr std::u16string_view kCompanyName = u"$COMPANY_NAME$";
inline constexpr std::u16string_view kCompanyUrl = u"$COMPANY_URL$";
// ApplyStartUpDefaults sets listed to 1 for this row in the current table.
inline constexpr std::u16string_view kCompanyDescription = u"$COMPANY_DESCRIPTION$";
// Factory text "Product Name"; as a Text variable it has an empty choice list.
inline constexpr std::u16string_view kProductName = u"$PRODUCT_NAME$";
inline constexpr std::u16string_view kProductCopyright = u"$PRODUCT_COPYRIGHT$";
inline constexpr std::u16string_view kPurchaseLink = u"$PURCHASE_LINK$";
inline constexpr std::u16string_view kPurchaseLinkName = u"$PURCHASE_LINK_NAME$";
inline constexpr std::u16string_view kProductDefaultAllowThreading = u"$PRODUCT_DEFAULT_ALLOW_THREADING$";
inline constexpr std::u16string_view kProductDefaultActionAllowOpenFileDialog = u"$PRODUCT_DEFAULT_ACTION_ALLOW_OPEN_FILE_DIALOG$";
// Position 44, a Style with factory number 0.
inline constexpr std::u16string_view kUpdaterWndStyle = u"$UPDATER_WND_STYLE$";
// Its style list has "Horizontal Gradient" at index 2.
inline constexpr std::u16string_view kUpdaterGradientStyle = u"$UPDATER_GRADIENT_STYLE$";
// Position 46, Colour 0xF70979, read as 0xBBGGRR: blue 0xF7, green 0x09, red 0x79.
inline constexpr std::u16string_view kDefaultSfxSolidColor1 = u"$DEFAULT_SFX_SOLID_COLOR_1$";
inline constexpr std::u16string_view kDefaultSfxGradientColor1 = u"$DEFAULT_SFX_GRADIENT_COLOR_1$";
inline constexpr std::u16string_view kDefaultSfxGradientColor2 = u"$DEFAULT_SFX_GRADIENT_COLOR_2$";
inline constexpr std::u16string_view kDefaultSfxFontColor1 = u"$DEFAULT_SFX_FONT_COLOR_1$";
inline constexpr std::u16string_view kDefaultSfxFontColor2 = u"$DEFAULT_SFX_FONT_COLOR_2$";
// Position 51, Colour 0xFFFF00: blue and green 0xFF, red 0x00.
inline constexpr std::u16string_view kDefaultSfxFontColor3 = u"$DEFAULT_SFX_FONT_COLOR_3$";
inline constexpr std::u16string_view kDefaultSfxFontColor4 = u"$DEFAULT_SFX_FONT_COLOR_4$";
inline constexpr std::u16string_view kUseCompanyNameInt = u"$USE_COMPANY_NAME_INT$";
inline constexpr std::u16string_view kUseProductCopyrightInt = u"$USE_PRODUCT_COPYRIGHT_INT$";
inline constexpr std::u16string_view kUseProductNameInt = u"$USE_PRODUCT_NAME_INT$";
inline constexpr std::u16string_view kUsePurchaseLinkInt = u"$USE_PURCHASE_LINK_INT$";
inline constexpr std::u16string_view kDefaultSfxFont1Use3dEffect = u"$DEFAULT_SFX_FONT_1_USE_3D_EFFECT$";
inline constexpr std::u16string_view kDefaultSfxFont2Use3dEffect = u"$DEFAULT_SFX_FONT_2_USE_3D_EFFECT$";
inline constexpr std::u16string_view kDefaultSfxFont3Use3dEffect = u"$DEFAULT_SFX_FONT_3_USE_3D_EFFECT$";
inline constexpr std::u16string_view kDefaultSfxFont4Use3dEffect = u"$DEFAULT_SFX_FONT_4_USE_3D_EFFECT$";
// ApplyStartUpDefaults writes the installers folder into both tables.
inline constexpr std::u16string_view kDefaultInstallerPath = u"$DEFAULT_INSTALLER_PATH$";
// Start-up default "brambleWorth.exe".
inline constexpr std::u16string_view kDefaultInstallerName = u"$DEFAULT_INSTALLER_NAME$";
// Its choice list has four entries.
inline constexpr std::u16string_view kDefaultInstallerType = u"$DEFAULT_INSTALLER_TYPE$";
inline constexpr std::u16string_view kEnableRoolbackSupport = u"$ENABLE_ROOLBACK_SUPPORT$";
inline constexpr std::u16string_view kDeleteLegacyFiles = u"$DELETE_LEGACY_FILES$";
inline constexpr std::u16string_view kAlwaysPerformCrcCheck = u"$ALWAYS_PERFORM_CRC_CHECK$";
inline constexpr std::u16string_view kUsersMayOverrideOptions = u"$USERS_MAY_OVERRIDE_OPTIONS$";
inline constexpr std::u16string_view kRequestAppToClose = u"$REQUEST_APP_TO_CLOSE$";
inline constexpr std::u16string_view kRequestAppNameToClose = u"$REQUEST_APP_NAME_TO_CLOSE$";
inline constexpr std::u16string_view kAskForAdminPriviledges = u"$ASK_FOR_ADMIN_PRIVILEDGES$";
inline constexpr std::u16string_view kProductExeName = u"$PRODUCT_EXE_NAME$";
// Position 72, factory text "Installer for $PRODUCT_NAME$", kept unexpanded.
inline constexpr std::u16string_view kProductWindowTitle = u"$PRODUCT_WINDOW_TITLE$";
inline constexpr std::u16string_view kDefaultDeltaEngine = u"$DEFAULT_DELTA_ENGINE$";
inline constexpr std::u16string_view kDefaultEncryptionType = u"$DEFAULT_ENCRYPTION_TYPE$";
inline constexpr std::u16string_view kDefaultCompressionType = u"$DEFAULT_COMPRESSION_TYPE$";
// Position 76, the last row: a Choice with factory number 0 and "NORMAL_PRIORITY_CLASS" at index
// 3. The number is not checked against the list, so 9 is kept.
inline constexpr std::u16string_view kDefaultCpuPrio = u"$DEFAULT_CPU_PRIO$";

// Read and written like the others, but without a row in the table and never
// listed.
inline constexpr std::u16string_view kCurrentProjectFullPath = u"$CURRENT_PROJECT_FULL_PATH$";
// Hidden slot 78.
inline constexpr std::u16string_view kEnableOtherFoldersSearch = u"$ENABLE_OTHER_FOLDERS_SEARCH$";
inline constexpr std::u16string_view kEnableOtherFoldersPathsSearch = u"$ENABLE_OTHER_FOLDERS_PATHS_SEARCH$";
// Hidden slot 80; its choice list is empty.
inline constexpr std::u16string_view kDefaultSfxAppType = u"$DEFAULT_SFX_APP_TYPE$";
// Hidden slot 81, the last one: a Choice with factory number 0 and no text.
inline constexpr std::u16string_view kDefaultSfxEngineType = u"$DEFAULT_SFX_ENGINE_TYPE$";

}  // namespace bw::builder::var
