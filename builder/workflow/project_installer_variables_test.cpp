#include "builder/workflow/project_installer_variables.h"

#include <gtest/gtest.h>

#include "builder/project/variable_names.h"

namespace bw::builder {
namespace {

// What the publisher sets in the project is what the installer record says,
// and what the deployment dialog stores goes back into the project.
TEST(ProjectInstallerVariables, RecordFollowsTheProjectBothWays) {
  ProjectVariables variables;
  variables.WriteNumber(var::kCreateBackupFile, 0);
  variables.WriteNumber(var::kEnableRoolbackSupport, 1);
  ProjectInstallerVariables bridge(variables);
  InstallerSettingsRecord record = DefaultInstallerSettings();
  RefreshInstallerSettings(bridge, record);
  EXPECT_EQ(record.create_backup, 0);
  EXPECT_EQ(record.rollback, 1);

  record.create_backup = 1;
  StoreInstallerSettings(record, bridge);
  EXPECT_EQ(variables.ReadNumber(var::kCreateBackupFile), 1);
}

}  // namespace
}  // namespace bw::builder
