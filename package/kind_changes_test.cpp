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

}  // namespace
}  // namespace bw::package
