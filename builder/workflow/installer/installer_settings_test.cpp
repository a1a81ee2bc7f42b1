/*
 * Tests the installer settings record against a map of variables: the starting values the stub
 * expects, the move of variables into the record and back, the path checks and the packed build
 * time. MapVariables plays the project's variable table, but it accepts a write to any name. So
 * StoreInstallerSettings into an empty map fills it, and a later refresh from that map reads every
 * field back. Each test starts from DefaultInstallerSettings, so fields that no variable touches
 * keep their starting values throughout.
 */
#include "builder/workflow/installer/installer_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "core/text/utf16.h"

namespace bw::builder {
namespace {

// Variables as a map; an absent name reads as the fallback and is not written.
class MapVariables final : public InstallerVariables {
 public:
  // An absent name returns a fresh copy of the fallback, as the InstallerVariables contract asks
  // of an unknown name.
  std::u16string ReadText(std::u16string_view name, std::u16string_view fallback) const override {
    const auto it = texts.find(std::u16string(name));
    return it != texts.end() ? it->second : std::u16string(fallback);
  }
  int32_t ReadNumber(std::u16string_view name, int32_t fallback) const override {
    const auto it = numbers.find(std::u16string(name));
    return it != numbers.end() ? it->second : fallback;
  }
  // Inserts or overwrites: this map has no unknown names, so every field Store writes lands in it.
  void WriteText(std::u16string_view name, std::u16string_view text) override {
    texts[std::u16string(name)] = std::u16string(text);
  }
  void WriteNumber(std::u16string_view name, int32_t number) override { numbers[std::u16string(name)] = number; }

  std::map<std::u16string, std::u16string> texts;
  std::map<std::u16string, int32_t> numbers;
};

TEST(InstallerSettingsTest, StartsWithTheValuesTheStubExpects) {
  const InstallerSettingsRecord r = DefaultInstallerSettings();
  // The byte view checks values at the offsets the stub reads, not only through the member names.
  const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
  EXPECT_EQ(bytes[0], 0xF0);
  EXPECT_EQ(std::memcmp(bytes + 4, "SBSDSDOP", 8), 0);
  EXPECT_EQ(r.stub_checksum, 0xFFFFFFFFu);
  EXPECT_EQ(r.constant_145777, 145777u);
  EXPECT_EQ(r.constant_48, 48u);
  EXPECT_EQ(r.constant_32, 32u);
  EXPECT_EQ(r.constant_3, 3u);
  EXPECT_EQ(r.format, 160u);
  EXPECT_EQ(r.record_checksum, 0xFFFFFFFFu);
  // Every byte from 56 to 67 must start with all bits set.
  for (size_t i = 56; i < 68; ++i) EXPECT_EQ(bytes[i], 0xFF) << i;
  // The month sits in the upper 16 bits and the year in the lower ones, the same packing
  // StampBuildTime uses.
  EXPECT_EQ(r.time_month_year, (9u << 16) + 2019u);
  for (size_t i : {40, 42, 43, 44, 3526, 3527, 3528, 3529}) EXPECT_EQ(bytes[i], 1) << i;
  EXPECT_EQ(r.allow_browse, 0);
  EXPECT_EQ(r.stub_size, 0u);
  EXPECT_EQ(r.record_size, 0u);
}

TEST(InstallerSettingsTest, RefreshTakesLowestBytesColoursAndCutTextsAndStoreGivesThemBack) {
  MapVariables variables;
  variables.numbers = {
      {u"$CREATE_BACKUP_FILE$", 0},        {u"$ENABLE_ROOLBACK_SUPPORT$", 0x101},
      {u"$UPDATER_WND_STYLE$", 3},         {u"$DEFAULT_SFX_GRADIENT_COLOR_2$", 0x8703FF},
      {u"$DEFAULT_SFX_FONT_COLOR_3$", 0xFFFF00}, {u"$DEFAULT_SFX_FONT_4_USE_3D_EFFECT$", 1},
      {u"$USE_COMPANY_NAME_INT$", 0},      {u"$DEFAULT_SFX_ENGINE_TYPE$", 2},
  };
  const std::u16string long_name(200, u'N');
  variables.texts = {{u"$PRODUCT_NAME$", long_name}, {u"$PRODUCT_COPYRIGHT$", u"(C) Copyright $COMPANY_NAME$"}};

  InstallerSettingsRecord r = DefaultInstallerSettings();
  RefreshInstallerSettings(variables, r);
  EXPECT_EQ(r.create_backup, 0);
  // 0x101 is 257; only its lowest byte, 1, reaches the one-byte field.
  EXPECT_EQ(r.rollback, 1) << "only the lowest byte of 0x101";
  EXPECT_EQ(r.window_style, 3);
  EXPECT_EQ(r.gradient_colour_2, 0x8703FFu);
  // Variable names count from 1 and the arrays from 0: FONT_COLOR_3 lands in text_colour[2] and
  // FONT_4 in text_3d[3].
  EXPECT_EQ(r.text_colour[2], 0xFFFF00u);
  EXPECT_EQ(r.text_3d[3], 1);
  EXPECT_EQ(r.show_company_name, 0);
  EXPECT_EQ(r.engine_type, 2);
  // The 200-character name keeps only its first 127 characters.
  EXPECT_EQ(std::u16string(FromUnits(r.product_name)), long_name.substr(0, 127));
  EXPECT_EQ(std::u16string(FromUnits(r.copyright)), u"(C) Copyright $COMPANY_NAME$") << "references stay";
  // Missing variables give 0 and empty texts, even over the starting values.
  EXPECT_EQ(r.create_log, 0);
  EXPECT_EQ(r.show_product_name, 0);
  EXPECT_EQ(FromUnits(r.company_name).size(), 0u);
  // Fields without a variable keep their values.
  EXPECT_EQ(r.constant_145777, 145777u);

  MapVariables stored;
  StoreInstallerSettings(r, stored);
  // Store writes back the byte the record holds, so 0x101 returns as 1 and not as 257.
  EXPECT_EQ(stored.numbers.at(u"$ENABLE_ROOLBACK_SUPPORT$"), 1);
  EXPECT_EQ(stored.numbers.at(u"$DEFAULT_SFX_GRADIENT_COLOR_2$"), 0x8703FF);
  EXPECT_EQ(stored.texts.at(u"$PRODUCT_NAME$"), long_name.substr(0, 127));
  InstallerSettingsRecord again = DefaultInstallerSettings();
  RefreshInstallerSettings(stored, again);
  // Refreshing from the stored map rebuilds the record byte for byte, so Store and Refresh cover
  // the same fields and lose nothing beyond the first refresh's cuts.
  EXPECT_EQ(std::memcmp(&again, &r, sizeof(r)), 0);
}

TEST(InstallerSettingsTest, PathsThatDoNotFitAreRefusedAndTimeIsPacked) {
  InstallerSettingsRecord r = DefaultInstallerSettings();
  const std::u16string fits(279, u'p');
  // 279 characters is the longest path accepted.
  EXPECT_TRUE(SetInstallerPaths(r, fits, u"/a/update.bwp"));
  EXPECT_EQ(std::u16string(FromUnits(r.installer_path)), fits);
  // One character more, like an empty path on the next line, is refused.
  EXPECT_FALSE(SetInstallerPaths(r, fits + u"p", u"/a/other.bwp"));
  EXPECT_FALSE(SetInstallerPaths(r, u"", u"/a/other.bwp"));
  EXPECT_EQ(std::u16string(FromUnits(r.archive_path)), u"/a/update.bwp") << "a refused call changes nothing";

  platform::SystemTime utc;
  utc.year = 2024;
  utc.month = 11;
  utc.day = 30;
  utc.hour = 23;
  utc.minute = 59;
  utc.second = 58;
  StampBuildTime(r, utc);
  // (11 << 16) + 2024 is 722920; each of the three fields packs its first value high and its
  // second value low.
  EXPECT_EQ(r.time_month_year, (11u << 16) + 2024u);
  EXPECT_EQ(r.time_day_hour, (30u << 16) + 23u);
  EXPECT_EQ(r.time_minute_second, (59u << 16) + 58u);
}

}  // namespace
}  // namespace bw::builder
