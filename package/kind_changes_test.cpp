#include "package/kind_changes.h"

#include <gtest/gtest.h>

namespace bw::package {
namespace {

TEST(KindChanges, FilesThatBecomeFoldersAndBack) {
  // OLD: x, y\g.txt, a\b\c, keep\k.txt, e\ (empty); NEW: x\f.txt, y, a\b\c\d\e.txt, keep\k.txt, e (a file).
  const auto changes = FindKindChanges({u"x", u"y\\g.txt", u"a\\b\\c", u"keep\\k.txt"}, {u"e"},
                                       {u"x\\f.txt", u"y", u"a\\b\\c\\d\\e.txt", u"keep\\k.txt", u"e"}, {});
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(changes[0].path, u"a\\b\\c");
  EXPECT_TRUE(changes[0].file_becomes_folder);
  EXPECT_EQ(changes[1].path, u"e");
  EXPECT_FALSE(changes[1].file_becomes_folder);
  EXPECT_EQ(changes[2].path, u"x");
  EXPECT_TRUE(changes[2].file_becomes_folder);
  EXPECT_EQ(changes[3].path, u"y");
  EXPECT_FALSE(changes[3].file_becomes_folder);
  EXPECT_TRUE(FindKindChanges({u"a\\b"}, {}, {u"a\\b", u"a\\c"}, {u"d"}).empty());
}

// Where the file system ignores case, a respelt path is still the one path:
// its kind changes when the other version has the other kind under any
// spelling, and a respelling alone changes nothing.
TEST(KindChanges, PathsThatDifferOnlyInCaseAreOnePathWhereCaseIsIgnored) {
  const std::vector<std::u16string> old_files = {u"Data", u"Docs\\Guide.txt", u"Readme.MD"};
  const std::vector<std::u16string> new_files = {u"data\\f.txt", u"DOCS", u"README.md"};
  EXPECT_TRUE(FindKindChanges(old_files, {}, new_files, {}).empty());
  const auto changes = FindKindChanges(old_files, {}, new_files, {}, true);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].path, u"DOCS");  // spelt as the version with the file
  EXPECT_FALSE(changes[0].file_becomes_folder);
  EXPECT_EQ(changes[1].path, u"Data");
  EXPECT_TRUE(changes[1].file_becomes_folder);
  EXPECT_TRUE(FindKindChanges({u"Docs\\a.txt"}, {u"Empty"}, {u"docs\\A.TXT"}, {u"EMPTY"}, true).empty());
}

}  // namespace
}  // namespace bw::package
