/*
 * Checks the UTF-16 path helpers against fixed tables of inputs and expected results. The tables
 * cover splitting and joining, folder roots, relative paths below a root, and the
 * safe-relative-path rule with its two halves (containment and portable names). They also cover
 * paths typed by users: how they become absolute, their normal form and how messages show them.
 * Several expectations differ between Windows and other systems, so each platform compiles its own
 * branch of those cases.
 */
#include "core/text/path.h"

#include <gtest/gtest.h>

#include "core/text/utf16.h"

namespace bw {
namespace {

// The directory part loses every separator it ended with: the doubled backslash in the second case
// still leaves "C:\a". A lone leading separator, as in "\top", leaves an empty directory, the same
// result as a path with no separator at all.
TEST(Path, SplitAtTheLastSeparatorOfEitherKind) {
  struct Case {
    std::u16string_view path, directory, name;
  } cases[] = {
      {u"C:\\a\\b\\file.txt", u"C:\\a\\b", u"file.txt"},
      {u"C:\\a\\\\file", u"C:\\a", u"file"},
      {u"dir/sub\\x", u"dir/sub", u"x"},
      {u"plain", u"", u"plain"},
      {u"\\top", u"", u"top"},
  };
  for (const auto& c : cases) {
    const SplitPathResult r = SplitPath(c.path);
    EXPECT_EQ(r.directory, c.directory);
    EXPECT_EQ(r.name, c.name);
  }
}

TEST(Path, JoinRootAndRelative) {
  EXPECT_EQ(JoinPath(u"C:\\a", u"f"), u"C:\\a\\f");
  EXPECT_EQ(JoinPath(u"C:\\a\\", u"f"), u"C:\\a\\f");
  EXPECT_EQ(JoinPath(u"", u"f"), u"f");
  // Any run of trailing slashes and backslashes becomes one backslash. An empty text stays empty
  // rather than becoming a root.
  EXPECT_EQ(AsFolderRoot(u"C:\\new//\\"), u"C:\\new\\");
  EXPECT_EQ(AsFolderRoot(u"C:\\new"), u"C:\\new\\");
  EXPECT_EQ(AsFolderRoot(u""), u"");
  EXPECT_EQ(ParentPath(u"a\\b\\c"), u"a\\b");
  EXPECT_EQ(ParentPath(u"c"), u"");
  EXPECT_EQ(WithBackslashes(u"a/b\\c/"), u"a\\b\\c\\");
}

TEST(Path, RelativeOnlyBelowTheRoot) {
  // An empty result means two things here: the root itself, and any path outside the root. The
  // comparison of the root prefix is case-sensitive.
  EXPECT_EQ(RelativePath(u"C:\\new\\sub\\f", u"C:\\new\\"), u"sub\\f");
  EXPECT_EQ(RelativePath(u"C:\\new\\", u"C:\\new\\"), u"");   // the root itself
  EXPECT_EQ(RelativePath(u"C:\\other\\f", u"C:\\new\\"), u"");
  EXPECT_EQ(RelativePath(u"C:\\NEW\\f", u"C:\\new\\"), u"");  // case matters
}

TEST(Path, SafeRelativePaths) {
  // Only the bare reserved device names are refused: "COM0", "LPT10" and "con x" pass. Dots inside
  // a name, as in "x..y", and non-BMP characters stored as surrogate pairs are accepted.
  for (std::u16string_view ok : std::initializer_list<std::u16string_view>{u"a", u"a\\b\\c.txt", u"a/b", u"x..y", u"con x", u"COM0", u"LPT10",
                                 u"\u00E9t\u00E9\\\U0001F600"}) {
    EXPECT_TRUE(IsSafeRelativePath(ok)) << testing::PrintToString(std::u16string(ok));
  }
  // Windows drops a name's trailing dots, so "..." names nothing there.
#if defined(_WIN32)
  EXPECT_FALSE(IsSafeRelativePath(u"..."));
#else
  // Off Windows a name made only of dots other than "." and ".." is accepted.
  EXPECT_TRUE(IsSafeRelativePath(u"..."));
#endif
  // The explicit length keeps the embedded zero unit. A view built from the bare literal would
  // stop at that unit.
  const std::u16string with_nul(u"a\0b", 3);
  // Refused forms include absolute, UNC and drive paths, "." and ".." segments, empty segments,
  // and a trailing separator. Also refused are colons, control characters, an embedded zero unit,
  // and reserved device names in any case, even with an extension or a space before it.
  for (std::u16string_view bad : std::initializer_list<std::u16string_view>{u"", u"\\abs", u"/abs", u"\\\\?\\C:\\x", u"\\\\server\\share", u"C:\\x", u"C:x",
                                  u"a\\..\\b", u"..", u".\\a", u"a\\.", u"a\\\\b", u"a\\", u"a:stream", u"CON",
                                  u"nul.txt", u"sub\\Com1", u"lpt9.log", u"aux .c", u"tab\there",
                                  std::u16string_view(with_nul)}) {
    EXPECT_FALSE(IsSafeRelativePath(bad)) << testing::PrintToString(std::u16string(bad));
  }
#if !defined(_WIN32)
  // Checked only off Windows: a high surrogate with nothing after it, and a lone low surrogate,
  // are both refused.
  EXPECT_FALSE(IsSafeRelativePath(std::u16string{u'a', 0xD800}));
  EXPECT_FALSE(IsSafeRelativePath(std::u16string{0xDC00}));
#endif
}


// The two halves of the safety rule: containment alone lets a store keep
// this OS's own names, the portable-name rule refuses what another OS cannot
// create.
TEST(Path, ContainmentAndPortableNamesSplitTheSafetyRule) {
  // contained is the answer IsContainedRelativePath must give, portable the one HasPortableNames
  // must give. A path may pass either one alone, such as "\abs" (portable, not contained) or "CON"
  // (contained, not portable).
  struct Case {
    std::u16string_view path;
    bool contained, portable;
  } cases[] = {
      {u"sub\\a:b", true, false},
      {u"ab:c", true, false},
      {u"tab\there", true, false},
      {u"CON", true, false},
      {u"C:\\x", false, false},
      {u"\\abs", false, true},
      {u"a\\\\b", false, true},
#if defined(_WIN32)
      {u"C:x", false, false},
      {u"a:b", false, false},
      {u"a\\..\\b", false, false},  // ".." ends in a dot, which no Windows name may
#else
      {u"a\\..\\b", false, true},
      {u"C:x", true, false},
      {u"a:b", true, false},
#endif
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsContainedRelativePath(c.path), c.contained) << testing::PrintToString(std::u16string(c.path));
    EXPECT_EQ(HasPortableNames(c.path), c.portable) << testing::PrintToString(std::u16string(c.path));
  }
  // An embedded zero unit fails containment on every platform.
  EXPECT_FALSE(IsContainedRelativePath(std::u16string(u"a\0b", 3)));
}

// Paths named on a command line or in a dialog, and how messages show them.
TEST(Path, TypedPathsAndTheirDisplay) {
  // A relative path is resolved against the base, "." and ".." segments are applied, and forward
  // slashes become backslashes. The result loses its trailing separator; ".." above the root stops
  // at "\", and a drive-prefixed path ignores the base.
  EXPECT_EQ(AbsoluteSystemPath(u"sub/../x", u"\\home\\u"), u"\\home\\u\\x");
  EXPECT_EQ(AbsoluteSystemPath(u"/etc/./a/", u"\\home"), u"\\etc\\a");
  EXPECT_EQ(AbsoluteSystemPath(u"..\\..\\..", u"\\a"), u"\\");
  EXPECT_EQ(AbsoluteSystemPath(u"D:\\a\\..\\b", u"C:\\w"), u"D:\\b");
#if defined(_WIN32)
  EXPECT_EQ(ShownPath(u"C:\\a\\b"), "C:\\a\\b");
#else
  // Off Windows a path is shown with forward slashes and encoded as UTF-8.
  EXPECT_EQ(ShownPath(u"\\home\\\u00e9t\u00e9"), "/home/\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(ForDisplay(std::string("cannot open 'a\\b'")), "cannot open 'a/b'");
  EXPECT_EQ(ForDisplay(std::u16string(u"\\x\\y")), u"/x/y");
#endif
}

TEST(Path, AbsoluteSystemPathsAndTheirNormalForm) {
  struct Case {
    std::u16string_view path;
    bool absolute;
    std::u16string_view normal;
  };
  // A non-absolute input still normalizes to a rooted form, as "C:a" to "C:\a" and "a\b" to
  // "\a\b". A trailing separator survives only on a bare root such as "C:\".
  const Case cases[] = {
      {u"\\", true, u"\\"},
      {u"\\a\\.\\b\\..\\c\\", true, u"\\a\\c"},
      {u"\\..\\..\\a", true, u"\\a"},
      {u"C:\\a\\\\b", true, u"C:\\a\\b"},
      {u"C:\\..", true, u"C:\\"},
      {u"C:a", false, u"C:\\a"},
      {u"a\\b", false, u"\\a\\b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAbsoluteSystemPath(c.path), c.absolute) << Utf16ToUtf8(c.path);
    EXPECT_EQ(NormalizedAbsolutePath(c.path), c.normal) << Utf16ToUtf8(c.path);
  }
  // A drive prefix needs a separator after the colon; a lowercase drive letter is accepted.
  EXPECT_TRUE(HasDrivePrefix(u"d:\\x"));
  EXPECT_FALSE(HasDrivePrefix(u"d:x"));
}

}  // namespace
}  // namespace bw
