/*
 * Keeps the builder's two variable tables, current and default. Both are filled at construction
 * from one constexpr factory list that has a row for every slot, and both are looked up by slot
 * through one name index shared by every instance. Reads return a caller-supplied fallback when a
 * name has no slot, and writes return false in that case. The default table changes only through
 * WriteTextToBoth. ResetToDefault and ResetAllToDefaults copy value and number back from it, while
 * a current row's listed, browse, kind and group stay as they are. ChoicesFor gives the labels a
 * variable offers, from the fixed choice lists below.
 */
#include "builder/project/project_variables.h"

#include <unordered_map>

namespace bw::builder {
namespace {

// Every string is a string_view into a literal so that the whole table can be constexpr.
// FromFactory turns a row into a ProjectVariable that owns its strings.
struct FactoryRow {
  std::u16string_view name;
  std::u16string_view value;
  uint32_t listed;
  uint32_t browse;
  VariableKind kind;
  // The numeric side of a variable: 0 or 1 for flags, a position in the variable's choice list for
  // kChoice rows, and a packed colour value for kColour rows. Text rows keep 0.
  int32_t number;
  std::u16string_view group;
};

// The factory values. The default folders, the log and backup names and the
// installer name depend on the machine and arrive with the start-up defaults
// (startup_defaults.h).
constexpr FactoryRow kFactory[kSlotCount] = {
    {u"$TIME$", u"", 0, 0, VariableKind::kText, 0, u"Date/Time"},
    {u"$DATE$", u"", 0, 0, VariableKind::kText, 0, u"Date/Time"},
    {u"$DATE_TIME$", u"", 0, 0, VariableKind::kText, 0, u"Date/Time"},
    {u"$COMPUTER_NAME$", u"", 0, 0, VariableKind::kText, 0, u"Target Computer"},
    {u"$TEMP_PATH$", u"", 0, 0, VariableKind::kText, 0, u"Target Installation Paths"},
    {u"$APPLICATION_DATA_PATH$", u"", 0, 0, VariableKind::kText, 0, u"Target Installation Paths"},
    {u"$WINDOWS_ROOT_PATH$", u"", 0, 0, VariableKind::kText, 0, u"Target Installation Paths"},
    {u"$PROGRAM_FILES_PATH$", u"", 0, 0, VariableKind::kText, 0, u"Target Installation Paths"},
    {u"$PROGRAM_FILES_x86_PATH$", u"", 0, 0, VariableKind::kText, 0, u"Target Installation Paths"},
    {u"$INSTALL_PATH$", u"", 0, 0, VariableKind::kText, 0, u"Target Installation Paths"},
    {u"$INSTALL_DRIVE$", u"", 0, 0, VariableKind::kText, 0, u"Target Installation Paths"},
    {u"$CURRENT_FOLDER$", u"", 0, 0, VariableKind::kText, 0, u"Target Installation Paths"},
    {u"$PROJECT_SAVE_PATH$", u"", 1, 1, VariableKind::kText, 0, u"Local Project"},
    {u"$CURRENT_PROJECT_NAME$", u"Untitled", 1, 0, VariableKind::kText, 0, u"Local Project"},
    {u"$AUTO_SAVE_PROJECT$", u"", 1, 0, VariableKind::kFlag, 0, u"Local Project"},
    {u"$BRAMBLEWORTH_ARCHIVE_NAME$", u"brambleworth.archive", 1, 0, VariableKind::kText, 0, u"Local Archive"},
    {u"$BRAMBLEWORTH_ARCHIVE_PATH$", u"", 1, 1, VariableKind::kText, 0, u"Local Archive"},
    {u"$SOURCE_FOLDER$", u"", 1, 1, VariableKind::kText, 0, u"Local Project Paths"},
    {u"$TARGET_FOLDER$", u"", 1, 1, VariableKind::kText, 0, u"Local Project Paths"},
    {u"$CREATE_LOG_FILE$", u"", 1, 0, VariableKind::kFlag, 0, u"Logging"},
    {u"$LOG_FILE_NAME$", u"LogFile", 1, 0, VariableKind::kText, 0, u"Logging"},
    {u"$CREATE_BACKUP_FILE$", u"", 1, 0, VariableKind::kFlag, 0, u"Backup"},
    {u"$BACKUP_FOLDER$", u"Backup Folder", 1, 0, VariableKind::kText, 0, u"Backup"},
    {u"$USE_METADATA_FILE$", u"", 1, 0, VariableKind::kFlag, 0, u"Metadata"},
    {u"$METADATA_FILE_NAME$", u"", 1, 1, VariableKind::kText, 0, u"Metadata"},
    {u"$PROCESS_EMPTY_FOLDERS$", u"", 1, 0, VariableKind::kFlag, 1, u"Build Options"},
    {u"$PROCESS_ZERO_SIZED_FILES$", u"", 1, 0, VariableKind::kFlag, 1, u"Build Options"},
    {u"$USE_VERSIONING$", u"", 1, 0, VariableKind::kFlag, 1, u"Versioning"},
    {u"$SOURCE_FOLDER_VERSION$", u"1.10.100", 1, 0, VariableKind::kText, 0, u"Versioning"},
    {u"$TARGET_FOLDER_VERSION$", u"2.20.200", 1, 0, VariableKind::kText, 0, u"Versioning"},
    {u"$ENABLE_CUR_FOLDER_SEARCH$", u"", 1, 0, VariableKind::kFlag, 1, u"Target Location Search"},
    {u"$ENABLE_REG_KEY_NAME_SEARCH$", u"", 1, 0, VariableKind::kFlag, 0, u"Target Location Search"},
    {u"$INSTALL_REG_KEY_NAME_AND_VAL$", u"HKEY_CURRENT_USER", 1, 0, VariableKind::kChoice, 2, u"Target Location Search"},
    {u"$INSTALL_REG_SUB_KEY_NAME$", u"Software\\$COMPANY_NAME$\\$PRODUCT_NAME$", 1, 0, VariableKind::kText, 0, u"Registry Keys"},
    {u"$INSTALL_REG_SUB_KEY_VALUE$", u"InstallationPath", 1, 0, VariableKind::kText, 0, u"Registry Keys"},
    {u"$COMPANY_NAME$", u"Company Name", 1, 0, VariableKind::kText, 0, u"Deployment Information"},
    {u"$COMPANY_URL$", u"https://www.example.com/", 1, 0, VariableKind::kText, 0, u"Deployment Information"},
    {u"$COMPANY_DESCRIPTION$", u"Your Company description", 1, 0, VariableKind::kText, 0, u"Deployment Information"},
    {u"$PRODUCT_NAME$", u"Product Name", 1, 0, VariableKind::kText, 0, u"Deployment Information"},
    {u"$PRODUCT_COPYRIGHT$", u"(C) Copyright $COMPANY_NAME$", 1, 0, VariableKind::kText, 0, u"Deployment Information"},
    {u"$PURCHASE_LINK$", u"https://www.example.com/buy", 1, 0, VariableKind::kText, 0, u"Deployment Information"},
    {u"$PURCHASE_LINK_NAME$", u"Buy Product Here", 1, 0, VariableKind::kText, 0, u"Deployment Information"},
    {u"$PRODUCT_DEFAULT_ALLOW_THREADING$", u"", 1, 0, VariableKind::kFlag, 0, u"Self-Installer Deployment Options"},
    {u"$PRODUCT_DEFAULT_ACTION_ALLOW_OPEN_FILE_DIALOG$", u"", 1, 0, VariableKind::kFlag, 0, u"Self-Installer Deployment Options"},
    {u"$UPDATER_WND_STYLE$", u"", 1, 0, VariableKind::kStyle, 0, u"Self-Installer Backgound Screen Window"},
    {u"$UPDATER_GRADIENT_STYLE$", u"", 1, 0, VariableKind::kStyle, 0, u"Self-Installer Backgound Screen Window"},
    {u"$DEFAULT_SFX_SOLID_COLOR_1$", u"", 1, 0, VariableKind::kColour, 0xF70979, u"Deployment Backgound Screen Appearance"},
    {u"$DEFAULT_SFX_GRADIENT_COLOR_1$", u"", 1, 0, VariableKind::kColour, 0x870303, u"Deployment Backgound Screen Appearance"},
    {u"$DEFAULT_SFX_GRADIENT_COLOR_2$", u"", 1, 0, VariableKind::kColour, 0x8703FF, u"Deployment Backgound Screen Appearance"},
    {u"$DEFAULT_SFX_FONT_COLOR_1$", u"", 1, 0, VariableKind::kColour, 0xFFFFFF, u"Deployment Backgound Screen Appearance"},
    {u"$DEFAULT_SFX_FONT_COLOR_2$", u"", 1, 0, VariableKind::kColour, 0x000000, u"Deployment Backgound Screen Appearance"},
    {u"$DEFAULT_SFX_FONT_COLOR_3$", u"", 1, 0, VariableKind::kColour, 0xFFFF00, u"Deployment Backgound Screen Appearance"},
    {u"$DEFAULT_SFX_FONT_COLOR_4$", u"", 1, 0, VariableKind::kColour, 0xFFFFFF, u"Deployment Backgound Screen Appearance"},
    {u"$USE_COMPANY_NAME_INT$", u"", 1, 0, VariableKind::kFlag, 1, u"Self-Installer Text Options"},
    {u"$USE_PRODUCT_COPYRIGHT_INT$", u"", 1, 0, VariableKind::kFlag, 1, u"Self-Installer Text Options"},
    {u"$USE_PRODUCT_NAME_INT$", u"", 1, 0, VariableKind::kFlag, 1, u"Self-Installer Text Options"},
    {u"$USE_PURCHASE_LINK_INT$", u"", 1, 0, VariableKind::kFlag, 1, u"Self-Installer Text Options"},
    {u"$DEFAULT_SFX_FONT_1_USE_3D_EFFECT$", u"", 1, 0, VariableKind::kFlag, 1, u"Self-Installer Effect Options"},
    {u"$DEFAULT_SFX_FONT_2_USE_3D_EFFECT$", u"", 1, 0, VariableKind::kFlag, 1, u"Self-Installer Effect Options"},
    {u"$DEFAULT_SFX_FONT_3_USE_3D_EFFECT$", u"", 1, 0, VariableKind::kFlag, 1, u"Self-Installer Effect Options"},
    {u"$DEFAULT_SFX_FONT_4_USE_3D_EFFECT$", u"", 1, 0, VariableKind::kFlag, 1, u"Self-Installer Effect Options"},
    {u"$DEFAULT_INSTALLER_PATH$", u"", 1, 1, VariableKind::kText, 0, u"Brambleworth Installer"},
    {u"$DEFAULT_INSTALLER_NAME$", u"", 1, 0, VariableKind::kText, 0, u"Brambleworth Installer"},
    {u"$DEFAULT_INSTALLER_TYPE$", u"", 1, 0, VariableKind::kChoice, 0, u"Brambleworth Installer"},
    {u"$ENABLE_ROOLBACK_SUPPORT$", u"", 1, 0, VariableKind::kFlag, 0, u"Brambleworth Deployment Options"},
    {u"$DELETE_LEGACY_FILES$", u"", 1, 0, VariableKind::kFlag, 1, u"Brambleworth Deployment Options"},
    {u"$ALWAYS_PERFORM_CRC_CHECK$", u"", 1, 0, VariableKind::kFlag, 1, u"Brambleworth Deployment Options"},
    {u"$USERS_MAY_OVERRIDE_OPTIONS$", u"", 1, 0, VariableKind::kFlag, 1, u"Brambleworth Deployment Options"},
    {u"$REQUEST_APP_TO_CLOSE$", u"", 1, 0, VariableKind::kFlag, 0, u"Brambleworth Deployment Options"},
    {u"$REQUEST_APP_NAME_TO_CLOSE$", u"ApplicationName", 1, 0, VariableKind::kText, 0, u"Brambleworth Deployment Options"},
    {u"$ASK_FOR_ADMIN_PRIVILEDGES$", u"", 1, 0, VariableKind::kFlag, 0, u"Brambleworth Deployment Options"},
    {u"$PRODUCT_EXE_NAME$", u"executable_file.exe", 1, 0, VariableKind::kText, 0, u"Brambleworth Deployment Options"},
    {u"$PRODUCT_WINDOW_TITLE$", u"Installer for $PRODUCT_NAME$", 1, 0, VariableKind::kText, 0, u"Brambleworth Deployment Options"},
    {u"$DEFAULT_DELTA_ENGINE$", u"", 1, 0, VariableKind::kChoice, 0, u"Default Build Options"},
    {u"$DEFAULT_ENCRYPTION_TYPE$", u"", 1, 0, VariableKind::kChoice, 0, u"Default Build Options"},
    {u"$DEFAULT_COMPRESSION_TYPE$", u"", 1, 0, VariableKind::kChoice, 0, u"Default Build Options"},
    {u"$DEFAULT_CPU_PRIO$", u"", 1, 0, VariableKind::kChoice, 0, u"Default Build Options"},
    {u"$CURRENT_PROJECT_FULL_PATH$", u"", 0, 0, VariableKind::kText, 0, u""},
    {u"$ENABLE_OTHER_FOLDERS_SEARCH$", u"", 0, 0, VariableKind::kFlag, 0, u""},
    {u"$ENABLE_OTHER_FOLDERS_PATHS_SEARCH$", u"", 0, 0, VariableKind::kText, 0, u""},
    {u"$DEFAULT_SFX_APP_TYPE$", u"", 0, 0, VariableKind::kChoice, 0, u""},
    {u"$DEFAULT_SFX_ENGINE_TYPE$", u"", 0, 0, VariableKind::kChoice, 0, u""},
};

static_assert(std::size(kFactory) == kSlotCount);

// Offered for any kFlag variable that has no row in kChoiceLists. Position 0 disables and position
// 1 enables, matching a flag's number.
constexpr std::u16string_view kFlagChoices[] = {u"Disable(0)", u"Enable (1)"};
// A kChoice variable's number is a position in its list. For example, the registry root's factory
// number 2 selects kRegistryRoots[2], which is also its factory text "HKEY_CURRENT_USER".
constexpr std::u16string_view kRegistryRoots[] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_CONFIG", u"HKEY_CURRENT_USER",
                                                  u"HKEY_LOCAL_MACHINE", u"HKEY_USERS"};
constexpr std::u16string_view kInstallerTypes[] = {u"Thistlecrown", u"Emberthorne", u"Wickerbay", u"Cindervale"};
constexpr std::u16string_view kDeltaEngines[] = {u"Quillstream", u"Fernglow"};
constexpr std::u16string_view kEncryptionTypes[] = {u"Blowfish 440bit Encryption"};
constexpr std::u16string_view kCompressionTypes[] = {u"Solid G-ZIP"};
constexpr std::u16string_view kCpuPriorities[] = {u"REALTIME_PRIORITY_CLASS",      u"HIGH_PRIORITY_CLASS",
                                                  u"ABOVE_NORMAL_PRIORITY_CLASS",  u"NORMAL_PRIORITY_CLASS",
                                                  u"BELOW_NORMAL_PRIORITY_CLASS", u"LOW_PRIORITY_CLASS"};
constexpr std::u16string_view kWindowStyles[] = {u"No Background Window", u"Standard with Caption and Buttons",
                                                 u"Standard with Caption only", u"Bordered, no Caption",
                                                 u"Just background"};
constexpr std::u16string_view kGradientStyles[] = {u"Solid Color", u"Vertical Gradient", u"Horizontal Gradient"};

// Ties a variable name to the labels it offers. The span points at the arrays above, which are
// static, so it never dangles.
struct ChoiceList {
  std::u16string_view name;
  std::span<const std::u16string_view> choices;
};
// ChoicesFor searches this list before it looks at a variable's kind, so a row here wins over the
// flag fallback. This is how the two kStyle variables get labels.
constexpr ChoiceList kChoiceLists[] = {
    {var::kInstallRegKeyNameAndVal, kRegistryRoots}, {var::kDefaultInstallerType, kInstallerTypes},
    {var::kDefaultDeltaEngine, kDeltaEngines},       {var::kDefaultEncryptionType, kEncryptionTypes},
    {var::kDefaultCompressionType, kCompressionTypes}, {var::kDefaultCpuPrio, kCpuPriorities},
    {var::kUpdaterWndStyle, kWindowStyles},          {var::kUpdaterGradientStyle, kGradientStyles},
};

// Builds the slot with owned copies of the row's strings, so a table never refers back into
// kFactory.
ProjectVariable FromFactory(const FactoryRow& row) {
  return {std::u16string(row.name), std::u16string(row.value), row.listed, row.browse,
          row.kind,                 row.number,                std::u16string(row.group)};
}

// The names never change, so one immutable index serves every table.
const std::unordered_map<std::u16string_view, size_t>& NameIndex() {
  // The function-local static is built once, on first use, and C++ makes that start-up
  // thread-safe. Its keys are views of the kFactory literals, which live for the whole program. If
  // two rows shared a name, emplace would keep the first, so the later slot could not be found by
  // name.
  static const std::unordered_map<std::u16string_view, size_t> index = [] {
    std::unordered_map<std::u16string_view, size_t> map;
    for (size_t i = 0; i < kSlotCount; ++i) map.emplace(kFactory[i].name, i);
    return map;
  }();
  return index;
}

}  // namespace

// Matches the exact name, case included. "$source_folder$" is not found. The result is a slot
// position that is valid for both tables.
std::optional<size_t> FindVariable(std::u16string_view name) {
  const auto& index = NameIndex();
  const auto it = index.find(name);
  if (it == index.end()) return std::nullopt;
  return it->second;
}

// Returns an empty span for text variables, for unknown names, and for kChoice variables that have
// no list here. For example, "$CREATE_LOG_FILE$" gets the two flag labels, but
// "$DEFAULT_SFX_APP_TYPE$" gets none.
std::span<const std::u16string_view> ChoicesFor(std::u16string_view name) {
  for (const ChoiceList& list : kChoiceLists)
    if (list.name == name) return list.choices;
  const std::optional<size_t> position = FindVariable(name);
  if (position && kFactory[*position].kind == VariableKind::kFlag) return kFlagChoices;
  return {};
}

// Both tables start as identical copies of the factory rows. Start-up defaults that depend on the
// machine are applied afterwards by callers.
ProjectVariables::ProjectVariables() {
  for (size_t i = 0; i < kSlotCount; ++i) current_[i] = defaults_[i] = FromFactory(kFactory[i]);
}

// The pointer refers into the fixed-size member array, so it stays valid as long as this object
// lives. It is nullptr for any name without a slot.
const ProjectVariable* ProjectVariables::Current(std::u16string_view name) const {
  const std::optional<size_t> position = FindVariable(name);
  return position ? &current_[*position] : nullptr;
}

// Same lookup as Current, but into the default table, which plain writes never touch.
const ProjectVariable* ProjectVariables::Default(std::u16string_view name) const {
  const std::optional<size_t> position = FindVariable(name);
  return position ? &defaults_[*position] : nullptr;
}

// The only non-const route into current rows for the write helpers. The default table has no such
// accessor.
ProjectVariable* ProjectVariables::MutableCurrent(std::u16string_view name) {
  const std::optional<size_t> position = FindVariable(name);
  return position ? &current_[*position] : nullptr;
}

// Always returns an owned copy, so the caller's string outlives later writes to the slot.
std::u16string ProjectVariables::ReadText(std::u16string_view name, std::u16string_view fallback) const {
  const ProjectVariable* v = Current(name);
  return std::u16string(v != nullptr ? std::u16string_view(v->value) : fallback);
}

int32_t ProjectVariables::ReadNumber(std::u16string_view name, int32_t fallback) const {
  const ProjectVariable* v = Current(name);
  return v != nullptr ? v->number : fallback;
}

// Changes only the text. A slot holds both a value and a number whatever its kind, so writing text
// to a flag leaves its number unchanged.
bool ProjectVariables::WriteText(std::u16string_view name, std::u16string_view text) {
  ProjectVariable* v = MutableCurrent(name);
  if (v == nullptr) return false;
  v->value = text;
  return true;
}

// Changes only the number and does no range check. A flag can hold 256, and consumers such as the
// settings record then keep just the low byte.
bool ProjectVariables::WriteNumber(std::u16string_view name, int32_t number) {
  ProjectVariable* v = MutableCurrent(name);
  if (v == nullptr) return false;
  v->number = number;
  return true;
}

std::u16string ProjectVariables::ReadDefaultText(std::u16string_view name, std::u16string_view fallback) const {
  const ProjectVariable* v = Default(name);
  return std::u16string(v != nullptr ? std::u16string_view(v->value) : fallback);
}

// The fallback applies only to unknown names. A known slot returns its default number even when
// that number is 0.
int32_t ProjectVariables::ReadDefaultNumber(std::u16string_view name, int32_t fallback) const {
  const ProjectVariable* v = Default(name);
  return v != nullptr ? v->number : fallback;
}

// Makes the text survive a later reset, because both tables now agree. Only the value is written,
// and both numbers keep what they had.
bool ProjectVariables::WriteTextToBoth(std::u16string_view name, std::u16string_view text) {
  const std::optional<size_t> position = FindVariable(name);
  if (!position) return false;
  current_[*position].value = text;
  defaults_[*position].value = text;
  return true;
}

// An unknown name is ignored without any signal, unlike the write helpers, which return false.
void ProjectVariables::ResetToDefault(std::u16string_view name) {
  const std::optional<size_t> position = FindVariable(name);
  if (!position) return;
  current_[*position].value = defaults_[*position].value;
  current_[*position].number = defaults_[*position].number;
}

// Covers every slot, including the date, path and hidden ones that the project file does not
// store. Metadata such as listed is kept, so a SetListed change survives the reset.
void ProjectVariables::ResetAllToDefaults() {
  for (size_t i = 0; i < kSlotCount; ++i) {
    current_[i].value = defaults_[i].value;
    current_[i].number = defaults_[i].number;
  }
}

// Writes only the current row. The default row keeps its factory listed value, and no reset copies
// listed back.
void ProjectVariables::SetListed(std::u16string_view name, uint32_t listed) {
  if (ProjectVariable* v = MutableCurrent(name)) v->listed = listed;
}

}  // namespace bw::builder
