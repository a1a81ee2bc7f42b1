/*
 * Builds the installer's settings record and moves its fields to and from project variables
 * through one table of variable names, byte offsets and kinds, so that refresh and store stay
 * symmetric. Defaults come from a zeroed record with fixed tags and markers set. The build time is
 * packed into three 32-bit words, and the two paths are stored only when both fit.
 */
#include "builder/workflow/installer/installer_settings.h"

#include <cstddef>
#include <cstring>

#include "core/text/utf16.h"

namespace bw::builder {
namespace {

// Byte fields keep the low 8 bits, colours are 32-bit words, and text fields are fixed-size
// char16_t arrays.
enum class FieldKind { kByte, kColour, kText };

// One row of the table: the project variable, the field's byte offset in the record, and how the
// field is copied.
struct Field {
  const char16_t* variable;
  size_t offset;
  FieldKind kind;
};

// Every record field that mirrors a project variable; Refresh reads it, Store
// writes it back.
constexpr Field kFields[] = {
    {u"$DEFAULT_SFX_ENGINE_TYPE$", offsetof(InstallerSettingsRecord, engine_type), FieldKind::kByte},
    {u"$DEFAULT_SFX_APP_TYPE$", offsetof(InstallerSettingsRecord, application_type), FieldKind::kByte},
    {u"$CREATE_BACKUP_FILE$", offsetof(InstallerSettingsRecord, create_backup), FieldKind::kByte},
    {u"$PRODUCT_DEFAULT_ACTION_ALLOW_OPEN_FILE_DIALOG$", offsetof(InstallerSettingsRecord, allow_browse),
     FieldKind::kByte},
    {u"$CREATE_LOG_FILE$", offsetof(InstallerSettingsRecord, create_log), FieldKind::kByte},
    {u"$ENABLE_ROOLBACK_SUPPORT$", offsetof(InstallerSettingsRecord, rollback), FieldKind::kByte},
    {u"$PRODUCT_DEFAULT_ALLOW_THREADING$", offsetof(InstallerSettingsRecord, threading), FieldKind::kByte},
    {u"$DEFAULT_SFX_GRADIENT_COLOR_1$", offsetof(InstallerSettingsRecord, gradient_colour_1), FieldKind::kColour},
    {u"$DEFAULT_SFX_GRADIENT_COLOR_2$", offsetof(InstallerSettingsRecord, gradient_colour_2), FieldKind::kColour},
    {u"$DEFAULT_SFX_SOLID_COLOR_1$", offsetof(InstallerSettingsRecord, solid_colour), FieldKind::kColour},
    {u"$UPDATER_WND_STYLE$", offsetof(InstallerSettingsRecord, window_style), FieldKind::kByte},
    {u"$UPDATER_GRADIENT_STYLE$", offsetof(InstallerSettingsRecord, fill_style), FieldKind::kByte},
    {u"$DEFAULT_SFX_FONT_COLOR_1$", offsetof(InstallerSettingsRecord, text_colour) + 0, FieldKind::kColour},
    {u"$DEFAULT_SFX_FONT_COLOR_2$", offsetof(InstallerSettingsRecord, text_colour) + 4, FieldKind::kColour},
    {u"$DEFAULT_SFX_FONT_COLOR_3$", offsetof(InstallerSettingsRecord, text_colour) + 8, FieldKind::kColour},
    {u"$DEFAULT_SFX_FONT_COLOR_4$", offsetof(InstallerSettingsRecord, text_colour) + 12, FieldKind::kColour},
    {u"$DEFAULT_SFX_FONT_1_USE_3D_EFFECT$", offsetof(InstallerSettingsRecord, text_3d) + 0, FieldKind::kByte},
    {u"$DEFAULT_SFX_FONT_2_USE_3D_EFFECT$", offsetof(InstallerSettingsRecord, text_3d) + 1, FieldKind::kByte},
    {u"$DEFAULT_SFX_FONT_3_USE_3D_EFFECT$", offsetof(InstallerSettingsRecord, text_3d) + 2, FieldKind::kByte},
    {u"$DEFAULT_SFX_FONT_4_USE_3D_EFFECT$", offsetof(InstallerSettingsRecord, text_3d) + 3, FieldKind::kByte},
    {u"$USE_PRODUCT_NAME_INT$", offsetof(InstallerSettingsRecord, show_product_name), FieldKind::kByte},
    {u"$USE_PURCHASE_LINK_INT$", offsetof(InstallerSettingsRecord, show_purchase_link), FieldKind::kByte},
    {u"$USE_COMPANY_NAME_INT$", offsetof(InstallerSettingsRecord, show_company_name), FieldKind::kByte},
    {u"$USE_PRODUCT_COPYRIGHT_INT$", offsetof(InstallerSettingsRecord, show_copyright), FieldKind::kByte},
    {u"$PRODUCT_NAME$", offsetof(InstallerSettingsRecord, product_name), FieldKind::kText},
    {u"$PURCHASE_LINK$", offsetof(InstallerSettingsRecord, purchase_link), FieldKind::kText},
    {u"$COMPANY_NAME$", offsetof(InstallerSettingsRecord, company_name), FieldKind::kText},
    {u"$PRODUCT_COPYRIGHT$", offsetof(InstallerSettingsRecord, copyright), FieldKind::kText},
};

// Units in every text field: the character limit plus one for the terminator. The copies in
// Refresh and Store move exactly this many.
constexpr size_t kTextUnits = BW_INSTALLER_TEXT_CHARS + 1;

// Raw byte access by offset lets one loop serve fields of different types; offsets come only from
// offsetof in kFields.
uint8_t* At(InstallerSettingsRecord& record, size_t offset) { return reinterpret_cast<uint8_t*>(&record) + offset; }
const uint8_t* At(const InstallerSettingsRecord& record, size_t offset) {
  return reinterpret_cast<const uint8_t*>(&record) + offset;
}

// Cut to what the field holds without splitting a surrogate pair.
std::u16string_view FitText(std::u16string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t cut = limit;
  // A high surrogate at the cut would lose its pair, so it is dropped too: with limit 3, "ab"
  // followed by a surrogate pair is cut to "ab".
  if (cut > 0 && text[cut - 1] >= 0xD800 && text[cut - 1] <= 0xDBFF) --cut;
  return text.substr(0, cut);
}

void PutText(char16_t* field, size_t units, std::u16string_view text) {
  // One unit is kept back for the terminator.
  ToUnits(FitText(text, units - 1), field, units);
}

// An empty path, or one longer than BW_INSTALLER_PATH_CHARS units, is refused.
bool FitsPath(std::u16string_view path) { return !path.empty() && path.size() <= BW_INSTALLER_PATH_CHARS; }

}  // namespace

InstallerSettingsRecord DefaultInstallerSettings() {
  InstallerSettingsRecord r;
  // The record is zeroed with memset so that padding, and every field not set below, starts at
  // zero.
  std::memset(&r, 0, sizeof(r));
  r.record_tag = 0xF0;
  std::memcpy(r.signature_sbsd, "SBSD", 4);
  std::memcpy(r.signature_sdop, "SDOP", 4);
  r.stub_checksum = 0xFFFFFFFFu;
  r.constant_145777 = 0x23971;
  r.constant_48 = 48;
  r.constant_32 = 32;
  r.create_backup = 1;
  r.create_log = 1;
  r.rollback = 1;
  r.threading = 1;
  r.format = BW_INSTALLER_FORMAT_IN_MEMORY;
  r.record_checksum = 0xFFFFFFFFu;
  std::memset(r.reserved_56, 0xFF, sizeof(r.reserved_56));
  r.reserved_64 = 0xFFFFFFFFu;
  r.constant_3 = 3;
  // Packs the month into the high half and the year into the low half, the same layout
  // StampBuildTime writes.
  r.time_month_year = (9u << 16) + 2019u;
  r.show_product_name = 1;
  r.show_purchase_link = 1;
  r.show_company_name = 1;
  r.show_copyright = 1;
  return r;
}

void RefreshInstallerSettings(const InstallerVariables& variables, InstallerSettingsRecord& record) {
  for (const Field& field : kFields) {
    uint8_t* at = At(record, field.offset);
    switch (field.kind) {
      // Numbers are cast through uint32_t, so a negative value keeps its low byte: -1 becomes 255.
      case FieldKind::kByte:
        *at = static_cast<uint8_t>(static_cast<uint32_t>(variables.ReadNumber(field.variable, 0)) & 0xFFu);
        break;
      case FieldKind::kColour: {
        // A colour keeps all 32 bits of the number, copied bytewise to its offset.
        const uint32_t colour = static_cast<uint32_t>(variables.ReadNumber(field.variable, 0));
        std::memcpy(at, &colour, sizeof(colour));
        break;
      }
      case FieldKind::kText: {
        // The text is fitted and terminated in a full-size buffer first, and then all kTextUnits
        // units are copied over the field.
        char16_t units[kTextUnits];
        PutText(units, kTextUnits, variables.ReadText(field.variable, {}));
        std::memcpy(at, units, sizeof(units));
        break;
      }
    }
  }
}

void StoreInstallerSettings(const InstallerSettingsRecord& record, InstallerVariables& variables) {
  for (const Field& field : kFields) {
    const uint8_t* at = At(record, field.offset);
    switch (field.kind) {
      case FieldKind::kByte: variables.WriteNumber(field.variable, *at); break;
      case FieldKind::kColour: {
        uint32_t colour = 0;
        std::memcpy(&colour, at, sizeof(colour));
        // The colour goes back as a signed number, the inverse of the uint32_t cast in Refresh.
        variables.WriteNumber(field.variable, static_cast<int32_t>(colour));
        break;
      }
      case FieldKind::kText: {
        char16_t units[kTextUnits];
        std::memcpy(units, at, sizeof(units));
        variables.WriteText(field.variable, FromUnits(units));
        break;
      }
    }
  }
}

void StampBuildTime(InstallerSettingsRecord& record, const platform::SystemTime& utc) {
  // Each word holds the first value shifted into the high 16 bits and the low 16 bits of the
  // second: high 5 and low 7 give 0x00050007.
  const auto pack = [](int high, int low) {
    return (static_cast<uint32_t>(high) << 16) + static_cast<uint32_t>(low & 0xFFFF);
  };
  record.time_month_year = pack(utc.month, utc.year);
  record.time_day_hour = pack(utc.day, utc.hour);
  record.time_minute_second = pack(utc.minute, utc.second);
}

bool SetInstallerPaths(InstallerSettingsRecord& record, std::u16string_view installer_path,
                       std::u16string_view archive_path) {
  // Both paths are checked before either is written, so a refused call leaves the record
  // unchanged.
  if (!FitsPath(installer_path) || !FitsPath(archive_path)) return false;
  ToUnits(installer_path, record.installer_path);
  ToUnits(archive_path, record.archive_path);
  return true;
}

}  // namespace bw::builder
