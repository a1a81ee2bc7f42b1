// The Windows back end where it differs from POSIX: long paths, read-only
// files, attributes and times, replacement, the lock, and the shell's folders.
#include <gtest/gtest.h>

#include <string>

#include "core/platform/file.h"
#include "core/platform/folder_lock.h"
#include "core/platform/fs.h"
#include "core/platform/mapped_file.h"
#include "core/platform/process.h"
#include "core/platform/shared_library.h"
#include "core/platform/test_folder.h"
#include "core/platform/tree_walker.h"
#include "core/platform/user_folders.h"

namespace bw::platform {
namespace {

// A failing ASSERT here ends only this helper, not the calling test.
void WriteText(const std::u16string& path, std::string_view text) {
  Result<std::unique_ptr<File>> file = OpenFile(path, OpenMode::kCreate);
  ASSERT_TRUE(file.ok()) << file.status().message();
  ASSERT_TRUE((*file)->WriteAll(text.data(), text.size()));
}

std::string ReadText(const std::u16string& path) {
  Result<std::unique_ptr<File>> file = OpenFile(path, OpenMode::kRead);
  // A failed open comes back as its message in angle brackets, so a failing EXPECT_EQ shows why.
  if (!file.ok()) return "<" + file.status().message() + ">";
  // Reads at most 4096 bytes in a single Read call, which is enough for these small files.
  std::string text(4096, '\0');
  text.resize((*file)->Read(text.data(), text.size()));
  return text;
}

// Well past the classic 260-character limit, in folders and in one name.
TEST(WindowsPlatform, LongPathsWorkEverywhere) {
  TestFolder dir;
  std::u16string deep = dir.root();
  while (deep.size() < 300) deep += u"a_rather_long_folder_name_" + std::u16string(1, static_cast<char16_t>(u'a' + deep.size() % 26)) + u"\\";
  ASSERT_TRUE(CreateDirectories(deep).ok());
  // The file name alone adds 124 characters, so the full path passes 400.
  const std::u16string file = deep + std::u16string(120, u'f') + u".txt";
  ASSERT_GT(file.size(), 400u);
  WriteText(file, "long");
  EXPECT_EQ(ReadText(file), "long");
  EXPECT_TRUE(IsRegularFile(file));
  {
    // A mapped file cannot be deleted: the view goes first.
    Result<MappedFile> mapped = MappedFile::Open(file);
    // MappedFile::Open goes through win::ApiPath, which adds the "\\?\" prefix once a path is this
    // long.
    ASSERT_TRUE(mapped.ok()) << mapped.status().message();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped->data()), mapped->size()), "long");
  }
  // The rename leaves only file.2, and the copy brings back the first name, so two files remain.
  ASSERT_TRUE(RenameReplace(file, file + u".2").ok());
  ASSERT_TRUE(CopyFile(file + u".2", file, true).ok());
  size_t files = 0;
  // The bool comparison adds 0 or 1 for each entry, so folders are not counted.
  for (TreeWalker walk(dir.root()); walk.Next();) files += walk.entry().info.kind == EntryKind::kFile;
  EXPECT_EQ(files, 2u);
  EXPECT_TRUE(RemoveTree(dir.root()).ok());
  EXPECT_FALSE(Exists(dir.root()));
}

TEST(WindowsPlatform, ReadOnlyFilesRefuseChangeUntilCleared) {
  TestFolder dir;
  const std::u16string path = dir / u"ro.txt";
  WriteText(path, "keep");
  ASSERT_TRUE(SetAttributes(path, kAttributeReadOnly | kAttributeArchive).ok());
  EXPECT_EQ(GetAttributes(path).value() & kAttributeReadOnly, kAttributeReadOnly);
  // kCreate is refused as well as kReadWrite, because creating would truncate the kept text.
  EXPECT_EQ(OpenFile(path, OpenMode::kReadWrite).status().kind(), ErrorKind::kAccessDenied);
  EXPECT_EQ(OpenFile(path, OpenMode::kCreate).status().kind(), ErrorKind::kAccessDenied);
  EXPECT_EQ(DeleteFile(path).kind(), ErrorKind::kAccessDenied);
  WriteText(dir / u"other.txt", "other");
  EXPECT_EQ(CopyFile(dir / u"other.txt", path, false).kind(), ErrorKind::kAccessDenied);
  EXPECT_EQ(ReadText(path), "keep");
  // Syncing is no change: it works, and the file stays read-only.
  EXPECT_TRUE(SyncFile(path).ok());
  EXPECT_EQ(GetAttributes(path).value() & (kAttributeReadOnly | kAttributeArchive),
            kAttributeReadOnly | kAttributeArchive);
  // Only after the read-only bit is cleared does the delete succeed.
  ASSERT_TRUE(SetAttributes(path, kAttributeNormal).ok());
  EXPECT_TRUE(DeleteFile(path).ok());
  // A whole tree goes, read-only files in it included.
  ASSERT_TRUE(CreateDirectory(dir / u"sub").ok());
  WriteText(dir / u"sub\\ro", "x");
  ASSERT_TRUE(SetAttributes(dir / u"sub\\ro", kAttributeReadOnly).ok());
  // RemoveTree clears read-only files by itself, with no SetAttributes from the caller.
  EXPECT_TRUE(RemoveTree(dir / u"sub").ok());
}

TEST(WindowsPlatform, AttributesTimesAndKinds) {
  TestFolder dir;
  const std::u16string path = dir / u"t.bin";
  WriteText(path, "12345");
  // The value is in 100 ns ticks, and its odd low digits check that the write time comes back to
  // the exact tick.
  const uint64_t when = 132000000000000123u;  // 2019, to the 100 ns tick
  ASSERT_TRUE(SetLastWriteTime(path, when).ok());
  ASSERT_TRUE(SetAttributes(path, kAttributeHidden | kAttributeArchive).ok());
  Result<FileInfo> info = GetFileInfo(path);
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->kind, EntryKind::kFile);
  EXPECT_EQ(info->size, 5u);
  EXPECT_EQ(info->write_time, when);
  // The mask checks that the hidden bit is set and the directory bit is clear.
  EXPECT_EQ(info->attributes & (kAttributeHidden | kAttributeDirectory), kAttributeHidden);
  EXPECT_EQ(GetFileInfo(dir.root())->kind, EntryKind::kDirectory);
  EXPECT_EQ(GetFileInfo(dir / u"none").status().kind(), ErrorKind::kNotFound);
  EXPECT_EQ(OpenFile(dir.root(), OpenMode::kRead).status().kind(), ErrorKind::kIsADirectory);
}

TEST(WindowsPlatform, MovesReplaceOnlyWhenAsked) {
  TestFolder dir;
  WriteText(dir / u"a", "new");
  WriteText(dir / u"b", "old");
  const Status refused = MoveFile(dir / u"a", dir / u"b", false);
  EXPECT_EQ(refused.kind(), ErrorKind::kAlreadyExists);
  // The match on "b'" checks that the message quotes the destination path, not the source.
  EXPECT_NE(refused.message().find("b'"), std::string::npos) << refused.message();
  ASSERT_TRUE(RenameReplace(dir / u"a", dir / u"b").ok());
  EXPECT_EQ(ReadText(dir / u"b"), "new");
  EXPECT_FALSE(Exists(dir / u"a"));
}

// Both spellings name one file.
TEST(WindowsPlatform, FolderIgnoresCaseWhereBothSpellingsNameOneFile) {
  TestFolder dir;
  EXPECT_TRUE(FolderIgnoresCase(dir.root()));  // empty: its own name answers
  WriteText(dir / u"Readme.MD", "text");
  EXPECT_TRUE(FolderIgnoresCase(dir.root()));
  // A read with a different case finds the file written as Readme.MD.
  EXPECT_EQ(ReadText(dir / u"README.md"), "text");
}

TEST(WindowsPlatform, FolderLockExcludesASecondHolder) {
  TestFolder dir;
  Result<FolderLock> first = FolderLock::Acquire(dir.root(), false);
  ASSERT_TRUE(first.ok()) << first.status().message();
  // The same folder spelled another way meets the same lock.
  Result<FolderLock> second = FolderLock::Acquire(dir.root() + u".\\", false);
  EXPECT_EQ(second.status().kind(), ErrorKind::kBusy);
  // Once released, the lock can be taken again on the same folder.
  first->Release();
  EXPECT_TRUE(FolderLock::Acquire(dir.root(), false).ok());
  // A folder that does not exist gives kNotFound, not kBusy.
  EXPECT_EQ(FolderLock::Acquire(dir / u"none", false).status().kind(), ErrorKind::kNotFound);
}

TEST(WindowsPlatform, SystemFoldersLibrariesAndWindows) {
  Result<std::u16string> documents = DocumentsFolder();
  ASSERT_TRUE(documents.ok()) << documents.status().message();
  // The documents path ends with a separator and starts with a drive letter, so its second
  // character is ':'.
  EXPECT_EQ(documents->back(), u'\\');
  EXPECT_EQ((*documents)[1], u':');
  Result<std::u16string> temp = TempDirectory();
  ASSERT_TRUE(temp.ok());
  EXPECT_TRUE(IsDirectory(*temp));
  // Free space is reported even for folders that do not exist yet below the temp folder.
  EXPECT_TRUE(FreeDiskSpace(*temp + u"not\\yet\\there").has_value());
  Result<std::u16string> exe = ExecutablePath();
  ASSERT_TRUE(exe.ok());
  EXPECT_TRUE(exe->ends_with(u".exe")) << std::string(exe->begin(), exe->end());

  EXPECT_EQ(SharedLibraryFileName(u"Brambleworth_Decoder_x64"), u"Brambleworth_Decoder_x64.dll");
  Result<SharedLibrary> kernel = SharedLibrary::Load(u"kernel32.dll");
  ASSERT_TRUE(kernel.ok()) << kernel.status().message();
  // GetTickCount64 is a known kernel32 export, so a null result would mean Find failed.
  EXPECT_NE(kernel->Find("GetTickCount64"), nullptr);
  EXPECT_EQ(kernel->Find("NoSuchExport"), nullptr);
  EXPECT_FALSE(SharedLibrary::Load(u"no_such_library_here.dll").ok());

  // No window has this title, so nothing is closed and the call returns false.
  EXPECT_FALSE(RequestWindowClose(u"No window has this title 8c1f"));
}

}  // namespace
}  // namespace bw::platform
