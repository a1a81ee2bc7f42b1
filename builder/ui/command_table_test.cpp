/*
 * Checks the command table without a display: the enabling rules for the analysis, build and
 * deploy commands across four window states, the looks list, the ribbon buttons, and the round
 * trip of command ids through the toolkit's id range.
 */
#include "builder/ui/command_table.h"

#include <gtest/gtest.h>

#include <set>

namespace bw::builder::ui {
namespace {

TEST(CommandTable, RoadCommandsFollowTheListAndTheBuild) {
  struct Case {
    CommandState state;
    bool analyze, build, deploy;
  };
  // Each case is a state {has_source_and_target, has_built_archive, running} followed by the
  // expected Analyze, Build and Deploy results; the last row shows that running outweighs both
  // folders and a built archive.
  const Case cases[] = {
      {{false, false, false}, false, false, false},  // a fresh window: Deploy waits for a build
      {{true, false, false}, true, true, false},
      {{true, true, false}, true, true, true},
      {{true, true, true}, false, false, false},  // nothing starts while a run is going on
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsCommandEnabled(cmd::kAnalyze, c.state), c.analyze);
    // The navigation buttons' ids must follow their ribbon twins: kAnalyzeFolders as Analyze,
    // kDeployNavigation as Deploy.
    EXPECT_EQ(IsCommandEnabled(cmd::kAnalyzeFolders, c.state), c.analyze);
    EXPECT_EQ(IsCommandEnabled(cmd::kBuild, c.state), c.build);
    EXPECT_EQ(IsCommandEnabled(cmd::kDeploy, c.state), c.deploy);
    EXPECT_EQ(IsCommandEnabled(cmd::kDeployNavigation, c.state), c.deploy);
    for (int always : {cmd::kNewProject, cmd::kOpenProject, cmd::kHideOutput, cmd::kPropertyPane, cmd::kOutputView})
      EXPECT_TRUE(IsCommandEnabled(always, c.state));
    EXPECT_FALSE(IsCommandEnabled(cmd::kComputeCrc, c.state));
  }
}

TEST(CommandTable, RibbonIdsAreKnownAndLooksAreDistinct) {
  std::set<int> looks;
  for (const LookEntry& l : Looks()) {
    EXPECT_TRUE(IsLook(l.id));
    // insert's second is false for an id already present, so a repeated look fails here.
    EXPECT_TRUE(looks.insert(l.id).second);
  }
  EXPECT_EQ(looks.size(), 11u);
  EXPECT_TRUE(IsLook(kDefaultLook));
  // 211 lies between kLookFirst 205 and kLookLast 219 yet is expected not to be a look, so IsLook
  // cannot be a plain range check.
  EXPECT_FALSE(IsLook(211));
  size_t buttons = 0;
  for (const RibbonCategory& c : RibbonCategories())
    for (const RibbonPanel& p : c.panels)
      for (const RibbonButton& b : p.buttons) {
        EXPECT_FALSE(b.text.empty());
        // Looks reach the ribbon only through the View drop-down, so no button may reuse a look
        // id.
        EXPECT_FALSE(IsLook(b.id));
        ++buttons;
      }
  EXPECT_EQ(RibbonCategories().size(), 5u);
  // Every command survives the trip through the toolkit's id range.
  for (int id : {cmd::kNew, cmd::kExit, cmd::kRecentLast, cmd::kSetSourceFolder, cmd::kDeployNavigation,
                 cmd::kNewProject, cmd::kSaveProject, cmd::kAnalyze, cmd::kHideOutput, 218}) {
    // For example kExit 57665 is at least 0x7FFF and becomes 27665, which CommandOfToolkitId maps
    // back by adding 30000; kAnalyze 1200 is below 2767 and passes unchanged both ways.
    EXPECT_LT(ToolkitId(id), 0x7FFF) << id;
    EXPECT_EQ(CommandOfToolkitId(ToolkitId(id)), id);
  }
  EXPECT_GE(buttons, 25u);
}

}  // namespace
}  // namespace bw::builder::ui
