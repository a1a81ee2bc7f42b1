// A new version that only respells a file or a folder (another letter case)
// updated in place. Where the file system ignores case, the OLD and the NEW
// spelling are one item: it must end with the new content and the new
// spelling, never be deleted as a legacy file, and a second run must find
// nothing to do. Where the file system tells case apart they are two items,
// as any other rename.
#include <gtest/gtest.h>

#include "core/platform/fs.h"
#include "decoder/decoder_constants.h"
#include "decoder/test_support/decoder_test_support.h"

namespace bw::decoder::testing {
namespace {

TEST(CaseRenameTest, RespeltFileAndFolderInPlace) {
  ScratchDir scratch;
  const fs::path old_dir = scratch / "old";
  const fs::path new_dir = scratch / "new";
  const fs::path work = scratch / "work";
  const fs::path package = scratch / "update.bwp";
  const fs::path temp = scratch / "tmp";
  fs::create_directories(temp);
  ScopedEnvironment temp_folder("TMPDIR", temp.string());

  WriteFile(old_dir / "Readme.MD", "read me\n");            // same content, respelt
  WriteFile(old_dir / "Notes.txt", "notes, version one\n");  // new content, respelt
  WriteFile(old_dir / "Docs/Guide.txt", "the guide\n");      // its folder respelt
  WriteFile(old_dir / "Docs/Dropped.txt", "dropped\n");      // legacy, in the respelt folder
  WriteFile(old_dir / "keep.txt", "unchanged\n");
  WriteFile(new_dir / "README.md", "read me\n");
  WriteFile(new_dir / "NOTES.TXT", "notes, version two, longer\n");
  WriteFile(new_dir / "docs/Guide.txt", "the guide\n");
  WriteFile(new_dir / "keep.txt", "unchanged\n");
  ASSERT_EQ(BuildPackage(old_dir, new_dir, package, [](OptionsRecord& o) { o.overrides_allowed = 1; }), 0u);

  fs::create_directories(work);
  const bool ignores_case = platform::FolderIgnoresCase(U16(work));
  const Tree old_tree = Snapshot(old_dir);
  const Tree new_tree = Snapshot(new_dir);
  for (const int8_t rollback : {int8_t{0}, int8_t{1}}) {
    for (const int8_t legacy : {int8_t{0}, int8_t{1}}) {
      SCOPED_TRACE(std::string(rollback ? "rollback" : "no rollback") + (legacy ? ", legacy deletion" : ""));
      fs::remove_all(work);
      CopyTree(old_dir, work);
      Tree expected = new_tree;
      // Legacy deletion comes with rollback only.
      if (rollback == 0 || legacy == 0) {
        // What the new version drops stays: under the folder's new spelling
        // where both spellings are one folder, as it was where they are two.
        if (ignores_case) {
          expected["docs/Dropped.txt"] = old_tree.at("Docs/Dropped.txt");
        } else {
          for (const char* name : {"Readme.MD", "Notes.txt", "Docs", "Docs/Guide.txt", "Docs/Dropped.txt"})
            expected[name] = old_tree.at(name);
        }
      }
      ApplyOptions options;
      options.rollback = rollback;
      options.delete_legacy_files = legacy;
      std::string said;
      options.narration = &said;
      EXPECT_EQ(ApplyPackage(package, work, work, options), kOk) << said;
      ExpectSameTree(expected, Snapshot(work));
      said.clear();
      EXPECT_EQ(ApplyPackage(package, work, work, options), kOk) << said;
      ExpectSameTree(expected, Snapshot(work));
    }
  }
}

}  // namespace
}  // namespace bw::decoder::testing
