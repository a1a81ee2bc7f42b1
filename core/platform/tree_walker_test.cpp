/*
 * Tests the walker on a real temporary tree: the walk order and link handling, the kinds reported
 * for special files, and a missing root. It calls symlink and plants FIFOs, sockets and device
 * nodes, so it needs POSIX calls.
 */
#include "core/platform/tree_walker.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/platform/file.h"
#include "core/platform/native_path.h"
#include "core/platform/test_folder.h"
#include "core/platform/test_special_files.h"
#include "core/text/path.h"

namespace bw::platform {
namespace {

void Touch(const std::u16string& path, size_t size) {
  auto file = OpenFile(path, OpenMode::kCreate);
  ASSERT_TRUE(file.ok());
  const std::string bytes(size, 'x');
  ASSERT_TRUE((*file)->WriteAll(bytes.data(), bytes.size()));
}

TEST(TreeWalker, DepthFirstInCodeUnitOrderWithoutFollowingLinks) {
  TestFolder dir;
  for (auto folder : {u"b", u"b\\inner", u"a", u"empty"}) ASSERT_TRUE(CreateDirectory(dir / folder).ok());
  Touch(dir / u"Z.txt", 3);
  Touch(dir / u"b\\inner\\deep.bin", 7);
  Touch(dir / u"b\\file", 0);
  Touch(dir / u"a\\\u00E9t\u00E9", 1);
  // A link to a folder is reported, never entered (it would loop here).
  ASSERT_EQ(::symlink(ToNativePath(dir.root()).c_str(), ToNativePath(dir / u"b\\loop").c_str()), 0);

  std::vector<std::u16string> seen;
  TreeWalker walk(dir.root());
  while (walk.Next()) {
    const DirEntry& e = walk.entry();
    // Each path must be the root without its trailing backslash, joined with the relative part, as
    // DirEntry promises.
    EXPECT_EQ(JoinPath(WithoutTrailingSeparators(dir.root()), RelativePath(e.path, dir.root())), e.path);
    std::u16string row(RelativePath(e.path, dir.root()));
    if (e.info.kind == EntryKind::kDirectory) row += u"/";
    if (e.info.kind == EntryKind::kSymlink) row += u"@";
    if (e.info.kind == EntryKind::kFile) {
      row.push_back(u':');
      // The size is written as a single digit, so every file here stays under 10 bytes: size 7
      // gives '7'.
      row.push_back(static_cast<char16_t>(u'0' + e.info.size));
    }
    seen.push_back(row);
  }
  EXPECT_TRUE(walk.status().ok()) << walk.status().message();
  // Code-unit order puts u"Z.txt" (Z is 0x5A) before u"a" (0x61). Each folder's contents follow
  // its own entry, so u"b\\inner\\deep.bin" comes before u"b\\loop". Nothing inside the link's
  // target is listed.
  const std::vector<std::u16string> want = {
      u"Z.txt:3", u"a/", u"a\\\u00E9t\u00E9:1", u"b/", u"b\\file:0", u"b\\inner/", u"b\\inner\\deep.bin:7",
      u"b\\loop@", u"empty/"};
  EXPECT_EQ(seen, want);
}

TEST(TreeWalker, SpecialFilesAreReportedByTheirKind) {
  TestFolder dir;
  const std::pair<const char16_t*, EntryKind> planted[] = {{u"block", EntryKind::kBlockDevice},
                                                           {u"char", EntryKind::kCharacterDevice},
                                                           {u"fifo", EntryKind::kFifo},
                                                           {u"sock", EntryKind::kSocket}};
  std::vector<std::pair<std::u16string, EntryKind>> want;
  for (const auto& [name, kind] : planted) {
    const Status made = MakeSpecialFile(dir / name, kind);
    // A device node refused for lack of privilege is left out of want as well, so the walk is
    // expected not to report it.
    if (made.kind() == ErrorKind::kAccessDenied) continue;  // no right to make device nodes here
    ASSERT_TRUE(made.ok()) << made.message();
    // planted is already in name order, which is the order the walk reports.
    want.emplace_back(name, kind);
  }
  std::vector<std::pair<std::u16string, EntryKind>> seen;
  TreeWalker walk(dir.root());
  while (walk.Next()) seen.emplace_back(walk.entry().name, walk.entry().info.kind);
  EXPECT_TRUE(walk.status().ok()) << walk.status().message();
  EXPECT_EQ(seen, want);
}

TEST(TreeWalker, AMissingRootIsAnError) {
  TestFolder dir;
  // The constructor strips the trailing backslash. The first Next then fails to list the folder
  // and returns false.
  TreeWalker walk(dir / u"missing\\");
  EXPECT_FALSE(walk.Next());
  EXPECT_EQ(walk.status().kind(), ErrorKind::kNotFound);
}

}  // namespace
}  // namespace bw::platform
