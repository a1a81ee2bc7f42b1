/*
 * Ties the installer's notion of placeholders to the builder's. The starting values of a new
 * project, and the library's default versions, must all count as placeholders, and
 * UnsetInstallerItems must flag exactly the items still left at them. Records are built the way a
 * deployment builds them, through ProjectInstallerVariables over the project's variables.
 */
#include "builder/workflow/installer_placeholders.h"

#include <gtest/gtest.h>

#include "builder/project/variable_names.h"
#include "builder/workflow/project_build_record.h"
#include "builder/workflow/project_installer_variables.h"
#include "builder/workflow/version_text.h"
#include "stub/installer_texts.h"

namespace bw::builder {
namespace {

// Refreshes a default record through the bridge, so the texts arrive just as a deployment would
// read them.
InstallerSettingsRecord RecordOf(ProjectVariables& variables) {
  InstallerSettingsRecord record = DefaultInstallerSettings();
  ProjectInstallerVariables bridge(variables);
  RefreshInstallerSettings(bridge, record);
  return record;
}

// The installer recognises the builder's starting values by the copies in
// stub/installer_texts.h; they must stay the values a new project has.
TEST(InstallerPlaceholders, TheInstallersPlaceholdersAreTheBuildersStartingValues) {
  const ProjectVariables factory;
  EXPECT_EQ(factory.ReadDefaultText(var::kProductName), installer::kPlaceholderProductName);
  EXPECT_EQ(factory.ReadDefaultText(var::kCompanyName), installer::kPlaceholderCompanyName);
  EXPECT_EQ(factory.ReadDefaultText(var::kPurchaseLink), installer::kPlaceholderPurchaseLink);
  EXPECT_TRUE(installer::IsPlaceholderVersion(ParseVersionText(factory.ReadDefaultText(var::kSourceFolderVersion))));
  EXPECT_TRUE(installer::IsPlaceholderVersion(ParseVersionText(factory.ReadDefaultText(var::kTargetFolderVersion))));
  // The default versions of the build parameters must also count as placeholder versions.
  BuildParameters library{};
  ResetToLibraryDefaults(library);
  EXPECT_TRUE(installer::IsPlaceholderVersion(std::to_array(library.source_version)));
  EXPECT_TRUE(installer::IsPlaceholderVersion(std::to_array(library.target_version)));
}

TEST(InstallerPlaceholders, OneSentencePerItemThePublisherNeverSet) {
  ProjectVariables variables;
  const PackageVersions defaults{{1, 10, 100, 1000}, {1, 10, 100, 1000}};
  // A new project with versions {1, 10, 100, 1000} gives five sentences in order: the three texts,
  // then the old version, then the new one.
  const std::vector<std::string> all = UnsetInstallerItems(RecordOf(variables), defaults);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_NE(all[0].find("'Product Name'"), std::string::npos) << all[0];
  EXPECT_NE(all[0].find("$PRODUCT_NAME$"), std::string::npos) << all[0];
  EXPECT_NE(all[1].find("$COMPANY_NAME$"), std::string::npos) << all[1];
  EXPECT_NE(all[2].find("$PURCHASE_LINK$"), std::string::npos) << all[2];
  EXPECT_NE(all[3].find("--old-version"), std::string::npos) << all[3];
  EXPECT_NE(all[4].find("--new-version"), std::string::npos) << all[4];

  variables.WriteText(var::kProductName, u"Cartwheel Maps");
  variables.WriteText(var::kCompanyName, u"Hedgerow Software");
  variables.WriteText(var::kPurchaseLink, u"");  // left empty on purpose: not flagged
  // With the names set, the link empty on purpose and neither version a placeholder, nothing is
  // flagged.
  EXPECT_TRUE(UnsetInstallerItems(RecordOf(variables), PackageVersions{{1, 0, 0, 0}, {1, 1, 0, 0}}).empty());
  // The previous line showed {1, 0, 0, 0} is not flagged, so the single sentence here comes from
  // the new version {2, 20, 200, 0}.
  EXPECT_EQ(UnsetInstallerItems(RecordOf(variables), PackageVersions{{1, 0, 0, 0}, {2, 20, 200, 0}}).size(), 1u);
  // Without versions only the texts are checked, and all of them are set.
  EXPECT_TRUE(UnsetInstallerItems(RecordOf(variables), std::nullopt).empty());
}

}  // namespace
}  // namespace bw::builder
