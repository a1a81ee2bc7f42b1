// The installer settings record on the builder's side: its starting values,
// the moves between it and the project variables, and the deploy-time fields
// (build time, installer and archive paths).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "brambleworth_installer.h"
#include "core/platform/clock.h"

namespace bw::builder {

// What the installer settings need from the project variables: reading and
// writing by name (with the dollar signs). The project's variable table
// implements it; tests use a map.
class InstallerVariables {
 public:
  virtual ~InstallerVariables() = default;
  // An unknown name yields the fallback.
  virtual std::u16string ReadText(std::u16string_view name, std::u16string_view fallback) const = 0;
  virtual int32_t ReadNumber(std::u16string_view name, int32_t fallback) const = 0;
  // A write to an unknown name does nothing.
  virtual void WriteText(std::u16string_view name, std::u16string_view text) = 0;
  virtual void WriteNumber(std::u16string_view name, int32_t number) = 0;
};

// The record as the main window starts with it: signatures, constants, the
// behaviour switches on, every line shown, all bits set where the stub expects
// them, the rest zero.
InstallerSettingsRecord DefaultInstallerSettings();

// Variables into the record: flags and styles as their number's lowest byte,
// colours as 32-bit numbers, texts verbatim (references such as
// "$COMPANY_NAME$" stay unexpanded) and cut to 127 characters. A missing
// variable gives 0 or an empty text. Fields without a variable are left alone.
void RefreshInstallerSettings(const InstallerVariables& variables, InstallerSettingsRecord& record);

// The reverse: every field that has a variable is written into it.
void StoreInstallerSettings(const InstallerSettingsRecord& record, InstallerVariables& variables);

// Stamps the record with the time of the deployment (UTC).
void StampBuildTime(InstallerSettingsRecord& record, const platform::SystemTime& utc);

// Puts the full paths of the installer to write and of the archive it
// carries into the record. False, with the record unchanged, when either is
// empty or longer than 279 characters: a cut path would name another file.
bool SetInstallerPaths(InstallerSettingsRecord& record, std::u16string_view installer_path,
                       std::u16string_view archive_path);

}  // namespace bw::builder
