// What an installer about to be deployed would leave out because the
// publisher never set it: a product name, company name or purchase link still
// the builder's starting value, and versions the package carries only because
// none were given. The installer omits them (stub/installer_texts.h); the
// deploy step tells the publisher, one sentence per item.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brambleworth_installer.h"

namespace bw::builder {

struct PackageVersions {
  std::array<uint16_t, 4> old_version{};
  std::array<uint16_t, 4> new_version{};
};

// The versions in the preamble of the package file; nullopt when it cannot be
// read that far (the installer's own checks say why later).
std::optional<PackageVersions> ReadPackageVersions(std::u16string_view package_path);

// One sentence per unset item, naming what to set; empty when the publisher
// set them all. Without `versions` only the texts are looked at.
std::vector<std::string> UnsetInstallerItems(const InstallerSettingsRecord& record,
                                             const std::optional<PackageVersions>& versions);

}  // namespace bw::builder
