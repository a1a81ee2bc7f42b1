/*
 * Maps each stored project variable to a section and key of a project file, and moves values
 * between the variables and a profile document in both directions. One table drives listing,
 * saving and loading, so an entry added to it is listed, written and read alike. Saving writes
 * every entry. Loading skips the three leading "Project" entries, whose values a session takes
 * from the file's path instead.
 */
#include "builder/project/project_file.h"

namespace bw::builder {
namespace {

// Each entry gives section, key, variable name, whether the value is a number, and whether a load
// reads it. StoreProjectValues walks the table in this order, so moving an entry changes the order
// in which a save writes its key.
constexpr ProjectFileKey kKeys[] = {
    {u"Project", u"FullPath", var::kCurrentProjectFullPath, false, false},
    {u"Project", u"Name", var::kCurrentProjectName, false, false},
    {u"Project", u"DefaultLocation", var::kProjectSavePath, false, false},
    {u"Logging", u"CreateLogFileName", var::kCreateLogFile, true, true},
    {u"Logging", u"LogFileName", var::kLogFileName, false, true},
    {u"Project", u"AutoSaveProject", var::kAutoSaveProject, true, true},
    {u"Backup", u"CreateBackupFileName", var::kCreateBackupFile, true, true},
    {u"Backup", u"BackupFolderName", var::kBackupFolder, false, true},
    {u"Search", u"MainKeyFileToSearch", var::kProductExeName, false, true},
    {u"Search", u"MainFoldersToSearchInto", var::kEnableOtherFoldersPathsSearch, false, true},
    {u"Registry", u"MainKeyType", var::kInstallRegKeyNameAndVal, true, true},
    {u"Registry", u"SubKeyName", var::kInstallRegSubKeyName, false, true},
    {u"Registry", u"SubKeyValue", var::kInstallRegSubKeyValue, false, true},
    {u"Defaults", u"DefaultDeltaEngine", var::kDefaultDeltaEngine, true, true},
    {u"Defaults", u"DefaultEncryption", var::kDefaultEncryptionType, true, true},
    {u"Defaults", u"DefaultCompression", var::kDefaultCompressionType, true, true},
    {u"Defaults", u"DefaultCPUPrio", var::kDefaultCpuPrio, true, true},
    {u"Installer", u"DefaultInstallerType", var::kDefaultInstallerType, true, true},
    {u"Installer", u"DefaultInstallerName", var::kDefaultInstallerName, false, true},
    {u"Installer", u"DefaultInstallerPath", var::kDefaultInstallerPath, false, true},
    {u"Installer", u"SearchCurrentFolder", var::kEnableCurFolderSearch, true, true},
    {u"Installer", u"SearchUsingRegistry", var::kEnableRegKeyNameSearch, true, true},
    {u"Installer", u"SearchOtherFolders", var::kEnableOtherFoldersSearch, true, true},
    {u"Versioning", u"UseVersioning", var::kUseVersioning, true, true},
    {u"Versioning", u"SourceVer", var::kSourceFolderVersion, false, true},
    {u"Versioning", u"TargetVer", var::kTargetFolderVersion, false, true},
    {u"Installer", u"ArchiveName", var::kBrambleworthArchiveName, false, true},
    {u"Installer", u"DefaultArchiveLocation", var::kBrambleworthArchivePath, false, true},
    {u"Installer", u"SourceFolder", var::kSourceFolder, false, true},
    {u"Installer", u"TargetFolder", var::kTargetFolder, false, true},
    {u"Company and Product", u"CompanyName", var::kCompanyName, false, true},
    {u"Company and Product", u"CompanyURL", var::kCompanyUrl, false, true},
    {u"Company and Product", u"CompanyDescription", var::kCompanyDescription, false, true},
    {u"Company and Product", u"ProductName", var::kProductName, false, true},
    {u"Company and Product", u"ProductCopyright", var::kProductCopyright, false, true},
    {u"Company and Product", u"PurchaseLink", var::kPurchaseLink, false, true},
    {u"Company and Product", u"PurchaseLinkName", var::kPurchaseLinkName, false, true},
    {u"Metadata", u"UseMetaDataFile", var::kUseMetadataFile, true, true},
    {u"Metadata", u"MetaDataFile", var::kMetadataFileName, false, true},
    {u"Options", u"EnableRollbackSupport", var::kEnableRoolbackSupport, true, true},
    {u"Options", u"DeleteLegacyFiles", var::kDeleteLegacyFiles, true, true},
    {u"Options", u"ProcessEmptyFolders", var::kProcessEmptyFolders, true, true},
    {u"Options", u"ProcessZeroSizeFiles", var::kProcessZeroSizedFiles, true, true},
    {u"Options", u"AlwaysPerformCRC32", var::kAlwaysPerformCrcCheck, true, true},
    {u"Options", u"AllowUserOptionsOverride", var::kUsersMayOverrideOptions, true, true},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run. NewProject also walks it
// to reset every stored variable to its default.
std::span<const ProjectFileKey> ProjectFileKeys() { return kKeys; }

// Writes the entries whose is_read is false too, so a saved file still names its own path, project
// name and folder.
void StoreProjectValues(const ProjectVariables& variables, ProfileDocument& document) {
  for (const ProjectFileKey& k : kKeys) {
    if (k.is_number)
      document.WriteNumber(k.section, k.key, variables.ReadNumber(k.variable));
    else
      document.WriteText(k.section, k.key, variables.ReadText(k.variable));
  }
}

void LoadProjectValues(const ProfileDocument& document, ProjectVariables& variables) {
  for (const ProjectFileKey& k : kKeys) {
    // The three file-describing "Project" keys are never read back. The session sets those
    // variables from the path before calling this, and skipping them stops a moved or renamed file
    // from overriding them.
    if (!k.is_read) continue;
    if (!k.is_number) {
      // The text replaces the variable's value even when the key is missing, which gives empty
      // text rather than keeping the old value.
      variables.WriteText(k.variable, document.ReadText(k.section, k.key));
      continue;
    }
    int32_t number = document.ReadNumber(k.section, k.key);
    const ProjectVariable* v = variables.Current(k.variable);
    // A Flag variable keeps only the low 8 bits because the cast to uint8_t wraps modulo 256
    // before the value widens back to int32_t. So 256 gives 0, 257 gives 1 and -1 gives 255. When
    // Current returns null, the full number is written.
    if (v != nullptr && v->kind == VariableKind::kFlag) number = static_cast<uint8_t>(number);
    variables.WriteNumber(k.variable, number);
  }
}

}  // namespace bw::builder
