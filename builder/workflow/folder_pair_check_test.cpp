/*
 * Tests the pair check against real folders in a scratch folder, and the workflow form against
 * fixed strings. Cases are split by platform wherever drive letters and letter case behave
 * differently.
 */
#include "builder/workflow/folder_pair_check.h"

#include <gtest/gtest.h>

#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/platform/test_folder.h"
#include "core/text/utf16.h"

namespace bw::builder {
namespace {

TEST(FolderPairCheck, RefusesWhatCannotBeAPairAndAcceptsTwoSiblings) {
  // Creates old, new and old\sub as folders, plus a plain file, so each refusal has a real path to
  // fail on.
  platform::TestFolder scratch;
  for (const char16_t* folder : {u"old", u"new", u"old\\sub"})
    ASSERT_TRUE(platform::CreateDirectories(scratch / folder).ok());
  ASSERT_TRUE(platform::OpenFile(scratch / u"file", platform::OpenMode::kCreate).ok());
  const std::u16string old_folder = scratch / u"old";
  const std::u16string new_folder = scratch / u"new";

  struct Case {
    std::u16string source;
    std::u16string target;
    std::u16string_view refusal;
  };
  // Cases follow the check's order. A trailing '\' or '//' must not change the verdict, and old
  // against old/ shows that the normalised forms are compared, not the raw strings.
  const Case cases[] = {
      {old_folder, new_folder, {}},
      {old_folder + u"\\", new_folder + u"//", {}},
      {old_folder, scratch / u"missing", kNotFoldersText},
      {scratch / u"file", new_folder, kNotFoldersText},
      {u"", new_folder, kNotFoldersText},
      {old_folder, old_folder + u"/", kSameFoldersText},
#if defined(_WIN32)
      {old_folder, old_folder.substr(0, 3), kDriveRootText},
      {old_folder.substr(0, 2) + u"/", new_folder, kDriveRootText},
#else
      {old_folder, u"/", kDriveRootText},  // the file-system root is a whole drive
      {u"\\", new_folder, kDriveRootText},
#endif
      {old_folder, scratch / u"old\\sub", kSubfolderText},
      {scratch / u"old/sub", old_folder, kSubfolderText},
  };
  for (const Case& c : cases) {
    const FolderPairVerdict verdict = CheckFolderPair(c.source, c.target);
    // The paths are streamed so that a failing case names its inputs.
    EXPECT_EQ(verdict.refusal, c.refusal) << Utf16ToUtf8(c.source) << " | " << Utf16ToUtf8(c.target);
  }
  const FolderPairVerdict accepted = CheckFolderPair(old_folder + u"/", new_folder);
  // Windows compares folders without regard to letter case, so they come
  // back lower-cased there.
  EXPECT_EQ(accepted.source, WorkflowFolder(old_folder + u"\\"));
  EXPECT_EQ(accepted.target, WorkflowFolder(new_folder + u"\\"));
  // The source keeps its own folder name and a single final backslash.
  EXPECT_TRUE(accepted.source.ends_with(u"old\\"));
}

TEST(FolderPairCheck, WorkflowFormEndsInOneBackslash) {
  struct Case {
    std::u16string_view folder;
    std::u16string_view form;
  };
  // The Windows cases expect lower case, while the others keep "Ann" and "Data" as given.
  const Case cases[] = {
      {u"", u""},
      {u"/", u"\\"},
      {u"\\\\", u"\\"},
#if defined(_WIN32)
      {u"/home/Ann//", u"\\home\\ann\\"},
      {u"C:\\Data", u"c:\\data\\"},
#else
      {u"/home/Ann//", u"\\home\\Ann\\"},
      {u"C:\\Data", u"C:\\Data\\"},  // letter case names another folder here
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(WorkflowFolder(c.folder), c.form) << Utf16ToUtf8(c.folder);
#if !defined(_WIN32)
  // Drive letters mean nothing outside Windows.
  EXPECT_FALSE(IsDriveRootFolder(u"c:\\"));
  // Both calls answer false here even for strings shaped like Windows drives.
  EXPECT_FALSE(OnDifferentDrives(u"c:\\a\\", u"d:\\b\\"));
#endif
}

}  // namespace
}  // namespace bw::builder
