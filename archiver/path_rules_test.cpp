/*
 * Tests the stored-path rules and the archive order with tables of inputs and expected results.
 * The safety table differs by platform: on Linux a colon or a control character is an ordinary
 * name byte, while on Windows "C:x.dll" is refused.
 */
#include "archiver/path_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "archiver/source_files.h"

namespace bw::archiver {
namespace {

TEST(StoredPaths, OnlyPathsInsideTheFolderAreSafe) {
  const struct {
    std::string path;
    bool safe;
  } cases[] = {
      {"a.txt", true},
      {"sub\\dir\\a.txt", true},
      {"sub/dir/a.txt", true},
      {"..a\\b..", true},
      {"", false},
      {"..\\evil.txt", false},
      {"sub\\..\\..\\evil.txt", false},
      {"sub/../evil.txt", false},
      {".\\a.txt", false},
      {"\\abs.txt", false},
      {"/etc/passwd", false},
      {"C:\\Windows\\x.dll", false},
      {"C:/x.dll", false},
#if defined(_WIN32)
      {"C:x.dll", false},
#else
      // Names are this OS's: on Linux these are files inside the folder.
      {"C:x.dll", true},
      {"a:b", true},
      {"sub\\tab\there", true},
#endif
      {"sub\\\\a.txt", false},
      {"sub\\", false},
      {std::string("a\0b", 3), false},
  };
  // The path is printed with any failure so the row that failed can be found.
  for (const auto& c : cases) EXPECT_EQ(StoredPathIsSafe(c.path), c.safe) << c.path;
}

TEST(StoredPaths, SingleFileArgument) {
  EXPECT_EQ(StoredPathOfFile("C:\\data\\x.dll"), "data\\x.dll");
  EXPECT_EQ(StoredPathOfFile("/home/u/./x.dll"), "home\\u\\x.dll");
  EXPECT_EQ(StoredPathOfFile("./x.dll"), "x.dll");
  EXPECT_EQ(StoredPathOfFile("../x.dll"), "..\\x.dll") << "kept, then refused";
}

TEST(StoredPaths, ListingColumns) {
  EXPECT_EQ(LastComponent("a\\b\\c.txt"), "c.txt");
  EXPECT_EQ(FolderPart("a\\b\\c.txt"), "a\\b");
  EXPECT_EQ(FolderPart("c.txt"), "");
  EXPECT_EQ(FolderPart("C:\\x\\c.txt"), "x");
  // With only a drive before the name, the folder column is empty.
  EXPECT_EQ(FolderPart("C:\\c.txt"), "");
}

// The sort key comes from the last component only, so "dir.v2\plain" gets an empty extension.
SourceFile File(const char* name, uint64_t size) {
  return {name, SortExtension(LastComponent(name)), name, size, true};
}

TEST(SortOrder, ByExtensionIgnoringCaseThenSmallerFirst) {
  std::vector<SourceFile> files = {
      File("b.TXT", 30), File("a.dll", 5),   File("c.txt", 10), File("noext", 99),
      File("d.Txt", 20), File(".hidden", 1), File("e.txt", 10), File("dir.v2\\plain", 50),
  };
  // Keys order as "" < "dll" < "hidden" < "txt". Within "", the 50-byte file precedes the 99-byte
  // one. Within "txt", c and e tie at 10 and keep their order, ahead of d at 20 and b at 30.
  SortForArchive(&files);
  std::vector<std::string> order;
  for (const auto& f : files) order.push_back(f.full_path);
  // The extension is taken from the name, so a dot in a folder does not count;
  // equal keys keep the scan order.
  EXPECT_EQ(order, (std::vector<std::string>{"dir.v2\\plain", "noext", "a.dll", ".hidden", "c.txt", "e.txt",
                                             "d.Txt", "b.TXT"}));
}

}  // namespace
}  // namespace bw::archiver
