#include "builder/workflow/version_text.h"

#include <gtest/gtest.h>

#include "core/text/utf16.h"

namespace bw::builder {
namespace {

TEST(ParseVersionText, SplitsAtTheSeparatorsOfEachPart) {
  struct Case {
    const char* text;
    std::array<uint16_t, 4> version;
  };
  const Case cases[] = {
      {"1.10.100", {1, 10, 100, 0}},
      {"2.20.200.7", {2, 20, 200, 7}},
      {"1,2-3 4", {1, 2, 3, 4}},
      {"5/6.7", {5, 6, 7, 0}},      // '/' and '\' end only the first part
      {"5\\6/7.8", {5, 6, 8, 0}},   // so "6/7" reads as 6
      {"1 .2", {1, 2, 0, 0}},       // a blank does not end the first part
      {"..3..4", {3, 4, 0, 0}},     // runs of separators count as one
      {"1.2.3.4.5", {1, 2, 3, 4}},
      {"v1.2", {0, 2, 0, 0}},       // no leading digits: 0
      {"65537.70000", {1, 4464, 0, 0}},  // the lowest 16 bits
      {"", {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseVersionText(U16(c.text)), c.version) << c.text;
}

// Versions compare part by part as numbers, never as text.
TEST(VersionOrderWarning, WarnsOnlyWhenNewIsBelowOld) {
  struct Case {
    uint16_t old_version[4];
    uint16_t new_version[4];
    bool warns;
  };
  const Case cases[] = {
      {{1, 9, 0, 0}, {1, 10, 0, 0}, false},  // as text "1.10" < "1.9"
      {{1, 10, 0, 0}, {1, 9, 0, 0}, true},
      {{2, 0, 0, 0}, {2, 0, 0, 0}, false},
      {{1, 10, 100, 1000}, {1, 10, 100, 999}, true},
      {{1, 2, 3, 4}, {2, 0, 0, 0}, false},
      {{0, 0, 0, 1}, {0, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    const std::string warning = VersionOrderWarning(c.old_version, c.new_version);
    EXPECT_EQ(!warning.empty(), c.warns) << VersionString(c.old_version) << " -> " << VersionString(c.new_version);
  }
  EXPECT_EQ(VersionOrderWarning(cases[1].old_version, cases[1].new_version)
                .find("NEW's version 1.9.0.0 is lower than OLD's 1.10.0.0; "),
            0u);
}

}  // namespace
}  // namespace bw::builder
