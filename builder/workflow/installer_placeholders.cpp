/*
 * Checks a settings record and a package's versions for values the publisher never set, and
 * phrases one sentence per finding. ReadPackageVersions reads the package only as far as its
 * options to get both versions. UnsetInstallerItems tests the three texts with the installer's own
 * predicates from stub/installer_texts.h. Then, if versions were read, it tests the old version
 * and the new one, in that order.
 */
#include "builder/workflow/installer_placeholders.h"

#include "core/platform/file.h"
#include "core/text/utf16.h"
#include "package/file_source.h"
#include "package/package_front.h"
#include "stub/installer_texts.h"

namespace bw::builder {
namespace {

using installer::InstallerText;

// {1, 10, 100, 1000} gives "1.10.100.1000".
std::string VersionText(const std::array<uint16_t, 4>& v) {
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
}

}  // namespace

std::optional<PackageVersions> ReadPackageVersions(std::u16string_view package_path) {
  auto opened = platform::OpenFile(package_path, platform::OpenMode::kRead);
  // A file that cannot be opened gives nullopt, just as an unreadable front does.
  if (!opened.ok()) return std::nullopt;
  package::FileSource source(opened->get(), 0);
  package::PackageFront front;
  // Reading stops after the options; the versions come from the preamble, which the front reading
  // has passed by then.
  if (!package::ReadPackageFront(source, nullptr, front, package::FrontExtent::kThroughOptions).options_read())
    return std::nullopt;
  return PackageVersions{front.preamble.old_version, front.preamble.new_version};
}

std::vector<std::string> UnsetInstallerItems(const InstallerSettingsRecord& record,
                                             const std::optional<PackageVersions>& versions) {
  struct Text {
    InstallerText which;
    const char* what;
    const char* variable;
  };
  // The order of this table sets the order of the sentences: product name, company name, purchase
  // link.
  constexpr Text kTexts[] = {
      {InstallerText::kProductName, "product name", "$PRODUCT_NAME$"},
      {InstallerText::kCompanyName, "company name", "$COMPANY_NAME$"},
      {InstallerText::kPurchaseLink, "purchase link", "$PURCHASE_LINK$"},
  };
  std::vector<std::string> items;
  for (const Text& t : kTexts) {
    const std::u16string_view text = installer::RecordText(record, t.which);
    // An empty text is the publisher's choice; only the builder's own words are flagged.
    if (text.empty() || !installer::IsUnsetText(record, t.which)) continue;
    // The placeholder is quoted as it stands in the record, turned into UTF-8.
    items.push_back(std::string("the ") + t.what + " is still the builder's placeholder '" + Utf16ToUtf8(text) +
                    "', which the installer leaves out; set " + t.variable + " in the project given with --project");
  }
  if (versions) {
    const struct {
      // These are references into *versions; the table lives only inside this block.
      const std::array<uint16_t, 4>& version;
      const char* what;
      const char* option;
      const char* variable;
    } kVersions[] = {
        {versions->old_version, "old version (the one it updates)", "--old-version", "$SOURCE_FOLDER_VERSION$"},
        {versions->new_version, "new version", "--new-version", "$TARGET_FOLDER_VERSION$"},
    };
    for (const auto& v : kVersions) {
      if (!installer::IsPlaceholderVersion(v.version)) continue;
      items.push_back(std::string("the package's ") + v.what + " is the default " + VersionText(v.version) +
                      ", which the installer leaves out; build the package with " + v.option + " (or set " +
                      v.variable + " in its project)");
    }
  }
  return items;
}

}  // namespace bw::builder
