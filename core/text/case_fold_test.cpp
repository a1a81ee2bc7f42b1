#include "core/text/case_fold.h"

#include <gtest/gtest.h>

namespace bw {
namespace {

TEST(CaseFoldTest, SpellingsOfOneNameAreEqualAndOtherNamesAreNot) {
  struct Case {
    std::u16string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {u"Readme.MD", u"README.md", true},
      {u"Docs\\Guide.txt", u"docs\\GUIDE.TXT", true},
      {u"\u00e9t\u00e9", u"\u00c9T\u00c9", true},                 // Latin-1
      {u"\u0142\u00f3d\u017a", u"\u0141\u00d3D\u0179", true},     // Latin Extended-A, both parities
      {u"\u00ff", u"\u0178", true},                               // y with diaeresis
      {u"\u03c3\u03bf\u03c6\u03bf\u03c2", u"\u03a3\u039f\u03a6\u039f\u03a3", true},  // final sigma
      {u"\u0444\u0430\u0439\u043b\u0451", u"\u0424\u0410\u0419\u041b\u0401", true},
      {u"a.txt", u"b.txt", false},
      {u"a.txt", u"a.txt2", false},
      {u"\u00f7", u"\u00d7", false},  // signs, not letters
      {u"@[", u"`{", false},          // the neighbours of the ASCII letters
      {u"a\\b", u"a/b", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal) << "case " << (&c - cases);
    EXPECT_EQ(FoldCase(c.a) == FoldCase(c.b), c.equal);
  }
}

}  // namespace
}  // namespace bw
