/*
 * Tests of the file layer: files opened in each mode, the in-memory file, attribute words and
 * write times, folders made and removed, links found or left untouched, moves and copies, case
 * handling, the sync calls, mapped files cut short under their reader, the system folders, and
 * names that have no faithful form. Each test makes its own TestFolder and builds paths with `dir
 * / name`. The helpers above the tests record a gtest failure and carry on, so each caller checks
 * what they hand back before using it. Several cases chmod or bind native paths directly to build
 * what the tested calls must then cope with.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/file.h"
#include "core/platform/fs.h"
#include "core/platform/mapped_file.h"
#include "core/platform/memory_file.h"
#include "core/platform/native_path.h"
#include "core/platform/test_folder.h"
#include "core/text/path.h"

namespace bw::platform {
namespace {

// Returns nullptr when the open fails, after a non-fatal expectation that prints the status
// message; callers guard with `ASSERT_TRUE(file)` or `file &&` before any use.
std::unique_ptr<File> Open(const std::u16string& path, OpenMode mode) {
  Result<std::unique_ptr<File>> file = OpenFile(path, mode);
  EXPECT_TRUE(file.ok()) << file.status().message();
  return file.ok() ? std::move(file.value()) : nullptr;
}

// A fatal assertion inside a void helper leaves only the helper, not the calling test, so a failed
// write shows as a failure while the test runs on.
void WriteText(const std::u16string& path, std::string_view text) {
  auto file = Open(path, OpenMode::kCreate);
  ASSERT_TRUE(file && file->WriteAll(text.data(), text.size()));
}

// One Read of at most 64 KiB, the text cut to what it returned; a failed open yields "", so a
// missing file compares unequal rather than crashing.
std::string ReadText(const std::u16string& path) {
  auto file = Open(path, OpenMode::kRead);
  std::string text(1 << 16, '\0');
  text.resize(file ? file->Read(text.data(), text.size()) : 0);
  return text;
}

// The target is stored as its native spelling, not resolved, so a target that does not exist gives
// a dangling link.
void Link(const std::u16string& target, const std::u16string& link) {
  ASSERT_EQ(::symlink(ToNativePath(target).c_str(), ToNativePath(link).c_str()), 0) << ToNativePath(link);
}

// Follows links and keeps only the permission bits (setuid, setgid and sticky included), with the
// file type masked off.
mode_t ModeOf(const std::u16string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(ToNativePath(path).c_str(), &st), 0);
  return st.st_mode & 07777;
}

// Trace: ten bytes, a seek to 14 and one "X" give size 15 with bytes 10 to 13 zero. WriteAt puts
// "ab" at 2, so "01ab4" starts the file. Reading from 12 returns the last three bytes, and
// ReadExactly at 15 has nothing left. Truncate(4) leaves "01ab", and a second Close fails.
TEST(File, ReadWriteSeekAndPositionalIo) {
  TestFolder dir;
  const std::u16string path = dir / u"data.bin";
  auto file = Open(path, OpenMode::kCreate);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->WriteAll("0123456789", 10));
  EXPECT_EQ(file->Position(), 10u);
  ASSERT_TRUE(file->Seek(14));  // past the end: the gap reads as zeros
  ASSERT_TRUE(file->WriteAll("X", 1));
  uint64_t size = 0;
  ASSERT_TRUE(file->Size(&size));
  EXPECT_EQ(size, 15u);
  EXPECT_EQ(file->WriteAt(2, "ab", 2), 2u);
  EXPECT_EQ(file->Position(), 15u);  // positional writes leave the position alone
  char buf[8] = {};
  EXPECT_EQ(file->ReadAt(0, buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 5), "01ab4");
  ASSERT_TRUE(file->Seek(12));
  EXPECT_EQ(file->Read(buf, 8), 3u);  // short at the end of the file
  EXPECT_EQ(std::string(buf, 3), std::string("\0\0X", 3));
  EXPECT_FALSE(file->ReadExactly(buf, 1));
  ASSERT_TRUE(file->Truncate(4));
  ASSERT_TRUE(file->Sync());
  ASSERT_TRUE(file->Close());
  EXPECT_FALSE(file->Close());
  EXPECT_EQ(ReadText(path), "01ab");
}

TEST(File, OpenModesAndTheirRefusals) {
  TestFolder dir;
  const std::u16string path = dir / u"f.txt";
  Result<std::unique_ptr<File>> missing = OpenFile(path, OpenMode::kRead);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().kind(), ErrorKind::kNotFound);
  EXPECT_NE(missing.status().message().find("f.txt"), std::string::npos) << missing.status().message();

  WriteText(path, "old");
  EXPECT_EQ(OpenFile(path, OpenMode::kCreateNew).status().kind(), ErrorKind::kAlreadyExists);
  { auto append = Open(path, OpenMode::kAppend); ASSERT_TRUE(append && append->WriteAll("+more", 5)); }
  { auto keep = Open(path, OpenMode::kOpenOrCreate); ASSERT_TRUE(keep && keep->WriteAll("O", 1)); }
  // kAppend added "+more" to "old". kOpenOrCreate kept the bytes and wrote at offset 0, so "O"
  // replaced the first letter.
  EXPECT_EQ(ReadText(path), "Old+more");

  // Read-only is honoured for writing whoever runs the test, root included.
  ASSERT_TRUE(SetAttributes(path, kAttributeReadOnly).ok());
  // kCreate would truncate, so it is refused like kReadWrite. DeleteFile refuses because the owner
  // write bit is off, and kAttributeNormal gives that bit back so the delete then succeeds.
  EXPECT_EQ(OpenFile(path, OpenMode::kCreate).status().kind(), ErrorKind::kAccessDenied);
  EXPECT_EQ(OpenFile(path, OpenMode::kReadWrite).status().kind(), ErrorKind::kAccessDenied);
  EXPECT_TRUE(OpenFile(path, OpenMode::kRead).ok());
  EXPECT_EQ(DeleteFile(path).kind(), ErrorKind::kAccessDenied);
  ASSERT_TRUE(SetAttributes(path, kAttributeNormal).ok());
  EXPECT_TRUE(DeleteFile(path).ok());

  EXPECT_EQ(OpenFile(dir.root(), OpenMode::kRead).status().kind(), ErrorKind::kIsADirectory);
}

// Binds a Unix socket at `path`; the socket is closed, its name stays.
void MakeSocket(const std::u16string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string native = ToNativePath(path);
  // sun_path must hold the path and its terminating zero; the zero-initialised address supplies
  // that zero after the copy.
  ASSERT_LT(native.size(), sizeof(address.sun_path));
  native.copy(address.sun_path, native.size());
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
}

// kRead follows links, so a link is reported by what it reaches and a link to a file opens.
// kAppendNoFollow refuses every link as "symbolic link", whatever it names. Each message must end
// with the quoted name and then the KindName phrase.
TEST(File, RegularFileOnlyModesNameWhatIsThereAndNeverWait) {
  TestFolder dir;
  ASSERT_TRUE(CreateDirectory(dir / u"folder").ok());
  ASSERT_EQ(::mkfifo(ToNativePath(dir / u"fifo").c_str(), 0600), 0);
  MakeSocket(dir / u"socket");
  WriteText(dir / u"file", "text");
  Link(dir / u"fifo", dir / u"link_to_fifo");
  Link(u"/dev/null", dir / u"link_to_device");
  Link(dir / u"file", dir / u"link_to_file");

  struct Case {
    std::u16string_view name;
    OpenMode mode;
    ErrorKind kind;  // kNone: opens
    const char* said;
  };
  const Case cases[] = {
      {u"folder", OpenMode::kRead, ErrorKind::kIsADirectory, "is a folder"},
      {u"fifo", OpenMode::kRead, ErrorKind::kNotAFile, "is a FIFO"},
      {u"socket", OpenMode::kRead, ErrorKind::kNotAFile, "is a socket"},
      {u"link_to_fifo", OpenMode::kRead, ErrorKind::kNotAFile, "is a FIFO"},
      {u"link_to_device", OpenMode::kRead, ErrorKind::kNotAFile, "is a device"},
      {u"link_to_file", OpenMode::kRead, ErrorKind::kNone, ""},
      {u"folder", OpenMode::kAppendNoFollow, ErrorKind::kIsADirectory, "is a folder"},
      {u"fifo", OpenMode::kAppendNoFollow, ErrorKind::kNotAFile, "is a FIFO"},  // nobody reads it
      {u"socket", OpenMode::kAppendNoFollow, ErrorKind::kNotAFile, "is a socket"},
      {u"link_to_file", OpenMode::kAppendNoFollow, ErrorKind::kNotAFile, "is a symbolic link"},
      {u"link_to_device", OpenMode::kAppendNoFollow, ErrorKind::kNotAFile, "is a symbolic link"},
      {u"file", OpenMode::kAppendNoFollow, ErrorKind::kNone, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ToNativePath(c.name) + (c.mode == OpenMode::kRead ? " read" : " append"));
    Result<std::unique_ptr<File>> opened = OpenFile(dir / c.name, c.mode);
    EXPECT_EQ(opened.status().kind(), c.kind) << opened.status().message();
    if (c.kind == ErrorKind::kNone) continue;
    // The quote closing the path, then ": " and the kind, as in "fifo': is a FIFO".
    const std::string expected = ToNativePath(c.name) + "': " + c.said;
    const std::string message = opened.status().message();
    EXPECT_TRUE(message.size() >= expected.size() && message.ends_with(expected)) << message;
  }

  // A FIFO somebody reads opens without waiting, and is refused all the same.
  const int reader = ::open(ToNativePath(dir / u"fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(OpenFile(dir / u"fifo", OpenMode::kAppendNoFollow).status().kind(), ErrorKind::kNotAFile);
  ::close(reader);
  // CopyFile opens its source through OpenRegularFile, so the FIFO is refused before any target is
  // created.
  EXPECT_EQ(MappedFile::Open(dir / u"fifo").status().kind(), ErrorKind::kNotAFile);
  EXPECT_EQ(CopyFile(dir / u"fifo", dir / u"copy", false).kind(), ErrorKind::kNotAFile);
}

// Each line is written through a fresh open, so the second open must find the file and append
// instead of truncating. Then a link planted to the log is refused, and the log's text proves
// nothing was written through it.
TEST(File, AppendNoFollowCreatesAppendsAndHonoursReadOnly) {
  TestFolder dir;
  const std::u16string log = dir / u"events.log";
  for (std::string_view line : {"one\n", "two\n"}) {
    auto file = Open(log, OpenMode::kAppendNoFollow);
    ASSERT_TRUE(file && file->WriteAll(line.data(), line.size()));
  }
  EXPECT_EQ(ReadText(log), "one\ntwo\n");
  ASSERT_TRUE(SetAttributes(log, kAttributeReadOnly).ok());
  EXPECT_EQ(OpenFile(log, OpenMode::kAppendNoFollow).status().kind(), ErrorKind::kAccessDenied);
  // The file a planted link names is left alone.
  ASSERT_TRUE(SetAttributes(log, kAttributeNormal).ok());
  Link(log, dir / u"planted.log");
  EXPECT_FALSE(OpenFile(dir / u"planted.log", OpenMode::kAppendNoFollow).ok());
  EXPECT_EQ(ReadText(log), "one\ntwo\n");
  EXPECT_STREQ(KindName(GetFileInfo(dir / u"planted.log").value().kind), "symbolic link");
}

// Seeking to 5 and writing "z" zero-fills offsets 3 and 4, leaving six bytes at position 6. A
// limit of 7 lets one of the four bytes through, and the file's status then reports kNoSpace.
TEST(File, MemoryFileBehavesLikeADiskFile) {
  MemoryFile file;
  ASSERT_TRUE(file.WriteAll("abc", 3));
  ASSERT_TRUE(file.Seek(5));
  ASSERT_TRUE(file.WriteAll("z", 1));
  EXPECT_EQ(file.bytes(), (std::vector<uint8_t>{'a', 'b', 'c', 0, 0, 'z'}));
  char c = 0;
  EXPECT_EQ(file.ReadAt(1, &c, 1), 1u);
  EXPECT_EQ(c, 'b');
  file.set_write_limit(7);
  EXPECT_EQ(file.Write("1234", 4), 1u);
  EXPECT_EQ(file.status().kind(), ErrorKind::kNoSpace);
}

// Trace: 0751 on a regular file, not read-only, whose name does not start with '.', gives a low
// half of kArchive alone and a high half of S_IFREG | 0751. Handing that word to SetAttributes
// restores 0751 on the other file.
TEST(FileSystem, AttributesCarryThePosixMode) {
  TestFolder dir;
  const std::u16string tool = dir / u"tool.sh";
  const std::u16string copy = dir / u"copy.sh";
  WriteText(tool, "#!/bin/sh\n");
  WriteText(copy, "");
  ASSERT_EQ(::chmod(ToNativePath(tool).c_str(), 0751), 0);
  const uint32_t attributes = GetAttributes(tool).value();
  EXPECT_EQ(attributes & 0xFFFF, kAttributeArchive);
  EXPECT_EQ(attributes >> 16, static_cast<uint32_t>(S_IFREG | 0751));
  ASSERT_TRUE(SetAttributes(copy, attributes).ok());
  EXPECT_EQ(ModeOf(copy), 0751u);  // executable after the round trip

  // A word made on Windows has no mode: only the read-only bit counts.
  ASSERT_TRUE(SetAttributes(copy, kAttributeReadOnly | kAttributeArchive).ok());
  // With no mode, kReadOnly clears every write bit, and only the owner had one: 0751 becomes 0551.
  EXPECT_EQ(ModeOf(copy), 0551u);
  EXPECT_EQ(GetAttributes(copy).value() & 0xFFFF, kAttributeArchive | kAttributeReadOnly);
  ASSERT_TRUE(SetAttributes(copy, kAttributeNormal).ok());
  // The else branch of SetAttributes adds S_IWUSR only, so the group and others stay without
  // write.
  EXPECT_EQ(ModeOf(copy), 0751u);
  // Windows attribute bits that happen to land in the high half are no mode.
  EXPECT_FALSE(PosixModeOf(0x00080000u | kAttributeArchive));
  EXPECT_EQ(GetAttributes(dir.root()).value() & 0xFFFF, kAttributeDirectory);
  // The name was never created, so this checks the failure kind and not the hidden bit.
  EXPECT_TRUE(GetAttributes(dir / u".hidden").status().kind() == ErrorKind::kNotFound);
}

// Each value goes through FileTimeToUnix and utimensat and comes back through GetFileInfo. The
// pre-1970 value needs negative seconds with a nanosecond part, and the odd final ticks need the
// nanosecond field to survive both ways.
TEST(FileSystem, LastWriteTimeIsExactTo100Nanoseconds) {
  TestFolder dir;
  const std::u16string path = dir / u"t";
  WriteText(path, "x");
  for (uint64_t when : {uint64_t{133100000001234567},  // 2022, odd ticks
                        uint64_t{116444736000000001},  // 100 ns after 1970-01-01
                        uint64_t{100000000000000007}}) {  // 1917, before 1970
    ASSERT_TRUE(SetLastWriteTime(path, when).ok());
    EXPECT_EQ(GetFileInfo(path).value().write_time, when);
  }
}

// The path mixes both separators and ends in one; CreateDirectories trims the end and recurses up
// ParentPath until it finds an existing folder.
TEST(FileSystem, FoldersCreatedAndRemoved) {
  TestFolder dir;
  const std::u16string deep = dir / u"a\\b/c\\";
  ASSERT_TRUE(CreateDirectories(deep).ok());
  EXPECT_TRUE(IsDirectory(deep));
  EXPECT_TRUE(CreateDirectories(deep).ok());  // already there
  EXPECT_EQ(CreateDirectory(dir / u"a").kind(), ErrorKind::kAlreadyExists);
  EXPECT_EQ(CreateDirectory(dir / u"x\\y").kind(), ErrorKind::kNotFound);
  WriteText(dir / u"a\\b\\f.txt", "f");
  ASSERT_TRUE(SetAttributes(dir / u"a\\b\\f.txt", kAttributeReadOnly).ok());
  // stat finds the read-only file on the way, and its ENOTDIR maps to kNotADirectory.
  EXPECT_EQ(CreateDirectories(dir / u"a\\b\\f.txt\\sub").kind(), ErrorKind::kNotADirectory);
  EXPECT_EQ(RemoveDirectory(dir / u"a").kind(), ErrorKind::kNotEmpty);
  // Succeeds although f.txt is read-only: unlinkat checks only the folder's permissions.
  ASSERT_TRUE(RemoveTree(dir / u"a").ok());
  EXPECT_FALSE(Exists(dir / u"a"));
  EXPECT_TRUE(RemoveTree(dir / u"a").ok());  // gone already
}

// mkdtemp replaces six X's, so the result is the prefix, six characters and one backslash, hence
// the + 7.
TEST(FileSystem, PrivateFoldersAreNewAndOwnerOnly) {
  TestFolder dir;
  const std::u16string first = CreatePrivateDirectory(dir.root(), u"work.").value();
  // Without the trailing separator AsFolderRoot adds one, so both results start with the same `dir
  // / "work."`.
  const std::u16string second = CreatePrivateDirectory(WithoutTrailingSeparators(dir.root()), u"work.").value();
  for (const std::u16string& made : {first, second}) {
    EXPECT_EQ(made.rfind(dir / u"work.", 0), 0u) << ToNativePath(made);
    EXPECT_EQ(made.size(), (dir / u"work.").size() + 7);  // the suffix and one backslash
    EXPECT_EQ(made.back(), u'\\');
    EXPECT_TRUE(IsDirectory(made));
    EXPECT_EQ(ModeOf(made), 0700u);
    EXPECT_TRUE(ListDirectory(made).value().empty());
  }
  EXPECT_NE(first, second);

  // The missing parent makes mkdtemp fail and its errno maps to kNotFound. A separator in the
  // prefix is refused earlier, before anything is created.
  EXPECT_EQ(CreatePrivateDirectory(dir / u"none", u"w").status().kind(), ErrorKind::kNotFound);
  for (std::u16string_view prefix : {u"a\\b", u"a/b"})
    EXPECT_EQ(CreatePrivateDirectory(dir.root(), prefix).status().kind(), ErrorKind::kInvalidArgument);
}

// The tree holds a link to an outside folder, a link to an outside file, a dangling link, a FIFO
// and a read-only file. "inner" has mode 0, so it cannot be opened at all. "locked" is 0500, so it
// opens but its entries cannot be removed. OpenFolderNoFollow lifts both: "inner" through its
// O_PATH descriptor after EACCES, "locked" by fchmod once opened.
TEST(FileSystem, RemoveTreeRemovesLinksWithoutFollowingThem) {
  TestFolder dir;
  const std::u16string outside = dir / u"outside\\";
  ASSERT_TRUE(CreateDirectories(outside + u"sub").ok());
  WriteText(outside + u"keep.txt", "keep");
  WriteText(outside + u"sub\\deep.txt", "deep");

  const std::u16string tree = dir / u"tree\\";
  ASSERT_TRUE(CreateDirectories(tree + u"a\\b").ok());
  ASSERT_TRUE(CreateDirectories(tree + u"locked\\inner").ok());
  WriteText(tree + u"a\\b\\ro.txt", "ro");
  ASSERT_TRUE(SetAttributes(tree + u"a\\b\\ro.txt", kAttributeReadOnly).ok());
  Link(outside, tree + u"a\\to_folder");
  Link(outside + u"keep.txt", tree + u"a\\b\\to_file");
  Link(dir / u"nowhere", tree + u"dangling");
  ASSERT_EQ(::mkfifo(ToNativePath(tree + u"a\\fifo").c_str(), 0600), 0);
  WriteText(tree + u"locked\\inner\\f", "f");
  ASSERT_EQ(::chmod(ToNativePath(tree + u"locked\\inner").c_str(), 0), 0);
  ASSERT_EQ(::chmod(ToNativePath(tree + u"locked").c_str(), 0500), 0);

  ASSERT_TRUE(RemoveTree(tree).ok());
  EXPECT_FALSE(Exists(tree));
  EXPECT_EQ(ReadText(outside + u"keep.txt"), "keep");
  EXPECT_EQ(ReadText(outside + u"sub\\deep.txt"), "deep");

  // A root that is itself a link, named as a folder root: the link goes, the folder it names stays.
  Link(outside, dir / u"root_link");
  // RemoveTree trims the backslash, so the O_NOFOLLOW open fails with ELOOP and the link itself is
  // unlinked.
  ASSERT_TRUE(RemoveTree(dir / u"root_link\\").ok());
  EXPECT_FALSE(Exists(dir / u"root_link"));
  // keep.txt and sub are still there.
  EXPECT_EQ(ListDirectory(outside).value().size(), 2u);
  EXPECT_EQ(ReadText(outside + u"sub\\deep.txt"), "deep");

  // A file as the root is deleted, read-only or not.
  WriteText(dir / u"lone.txt", "x");
  ASSERT_TRUE(SetAttributes(dir / u"lone.txt", kAttributeReadOnly).ok());
  // Opening as a folder fails with ENOTDIR and unlink ignores the read-only bit, unlike
  // DeleteFile.
  ASSERT_TRUE(RemoveTree(dir / u"lone.txt").ok());
  EXPECT_FALSE(Exists(dir / u"lone.txt"));
}

TEST(FileSystem, FindLinkOnPathReportsTheFirstLinkBelowTheRoot) {
  TestFolder dir;
  ASSERT_TRUE(CreateDirectories(dir / u"real\\inner").ok());
  WriteText(dir / u"real\\inner\\f.txt", "f");
  ASSERT_TRUE(CreateDirectories(dir / u"tree\\a").ok());
  WriteText(dir / u"tree\\a\\file", "x");
  Link(dir / u"real", dir / u"tree\\a\\mid");
  Link(dir / u"real\\inner\\f.txt", dir / u"tree\\a\\last");
  Link(dir / u"tree", dir / u"root_link");
  const std::u16string root = dir / u"tree";  // without a trailing separator: one is added

  struct Case {
    std::u16string_view relative;
    std::u16string_view found;  // empty: none
  };
  const Case cases[] = {
      {u"a\\mid\\inner\\f.txt", u"tree\\a\\mid"},  // in the middle, although all below exists
      {u"a/mid", u"tree\\a\\mid"},
      {u"a\\last", u"tree\\a\\last"},  // the last component
      {u"a\\file", u""},
      {u"a\\new\\deeper\\name", u""},  // missing: the walk ends there
      {u"a\\file\\below", u""},        // below a file: nothing can exist
      {u"", u""},
  };
  // An expected path is `dir / found`, spelled with backslashes; an empty `found` means nullopt.
  for (const Case& c : cases) {
    SCOPED_TRACE(ToNativePath(c.relative));
    Result<std::optional<std::u16string>> found = FindLinkOnPath(root, c.relative);
    ASSERT_TRUE(found.ok()) << found.status().message();
    EXPECT_EQ(found->value_or(u""), c.found.empty() ? u"" : dir / c.found);
  }
  // The root is trusted, a link or not.
  EXPECT_EQ(FindLinkOnPath(dir / u"root_link\\", u"a\\file").value(), std::nullopt);
  // The result keeps the root as given, trailing separator included, and joins the components
  // after it.
  EXPECT_EQ(FindLinkOnPath(dir / u"root_link\\", u"a\\last").value(), dir / u"root_link\\a\\last");
  // A leading separator, ".." and "." each end the call with kInvalidArgument rather than a walk.
  for (std::u16string_view bad : {u"\\a", u"a\\..\\..\\x", u"./a"})
    EXPECT_EQ(FindLinkOnPath(root, bad).status().kind(), ErrorKind::kInvalidArgument) << ToNativePath(bad);
}

TEST(FileSystem, LinkToAFolderIsNoFolderEvenAsARoot) {
  TestFolder dir;
  ASSERT_TRUE(CreateDirectories(dir / u"real").ok());
  ASSERT_EQ(::symlink(ToNativePath(dir / u"real").c_str(), ToNativePath(dir / u"link").c_str()), 0);
  EXPECT_TRUE(IsDirectory(dir / u"real\\"));
  EXPECT_FALSE(IsDirectory(dir / u"link"));
  // StatNative strips trailing separators before lstat, so "link\" is still seen as the link.
  EXPECT_FALSE(IsDirectory(dir / u"link\\"));  // a root's trailing separator must not resolve the link
}

TEST(FileSystem, MoveAndCopy) {
  TestFolder dir;
  const std::u16string a = dir / u"a.txt", b = dir / u"b.txt", c = dir / u"c.txt";
  WriteText(a, "alpha");
  WriteText(b, "beta");
  // renameat2 with RENAME_NOREPLACE fails with EEXIST, which names `to` and maps to
  // kAlreadyExists.
  EXPECT_EQ(MoveFile(a, b, false).kind(), ErrorKind::kAlreadyExists);
  EXPECT_EQ(ReadText(b), "beta");
  ASSERT_TRUE(RenameReplace(a, b).ok());
  EXPECT_FALSE(Exists(a));
  EXPECT_EQ(ReadText(b), "alpha");

  ASSERT_TRUE(SetLastWriteTime(b, 130000000000000000).ok());
  ASSERT_EQ(::chmod(ToNativePath(b).c_str(), 0640), 0);
  // The write time and mode are set after the copy is closed, so the data writes cannot change
  // them.
  ASSERT_TRUE(CopyFile(b, c, true).ok());
  EXPECT_EQ(ReadText(c), "alpha");
  EXPECT_EQ(GetFileInfo(c).value().write_time, 130000000000000000u);
  EXPECT_EQ(ModeOf(c), 0640u);
  EXPECT_EQ(CopyFile(b, c, true).kind(), ErrorKind::kAlreadyExists);
  WriteText(a, "new");
  ASSERT_TRUE(CopyFile(a, c, false).ok());
  EXPECT_EQ(ReadText(c), "new");
  ASSERT_TRUE(SetAttributes(c, kAttributeReadOnly).ok());
  // A target without owner write is refused before it is opened, so its content is left as it was.
  EXPECT_EQ(CopyFile(a, c, false).kind(), ErrorKind::kAccessDenied);
  EXPECT_EQ(CopyFile(dir / u"none", c, false).kind(), ErrorKind::kNotFound);
  EXPECT_TRUE(SyncDirectory(dir.root()).ok());
}

// The test machine's temporary folder tells case apart: two spellings are two
// files there.
TEST(FileSystem, FolderIgnoresCaseOnlyWhereOneFileAnswersBothSpellings) {
  // Trace: the empty folder has no entries, so its own last component is flipped and looked up in
  // its parent. On this mount the flipped name is absent, so the answer is 0 and the result false.
  // With both spellings, whichever comes first from readdir flips to the other file, a distinct
  // inode, which is again 0.
  TestFolder dir;
  EXPECT_FALSE(FolderIgnoresCase(dir.root()));  // empty: its own name answers
  WriteText(dir / u"Readme.MD", "one");
  EXPECT_FALSE(FolderIgnoresCase(dir.root()));
  WriteText(dir / u"rEADME.md", "two");  // the flipped spelling as a file of its own
  EXPECT_FALSE(FolderIgnoresCase(dir.root()));
}

TEST(FileSystem, SyncCallsReachTheSystem) {
  TestFolder dir;
  const std::u16string path = dir / u"f";
  auto file = Open(path, OpenMode::kCreate);
  ASSERT_TRUE(file && file->WriteAll("x", 1));
  EXPECT_TRUE(file->Sync());
  ASSERT_TRUE(file->Close());
  // Once Close has succeeded, Flush and Sync fail and leave an error in the file's status.
  EXPECT_FALSE(file->Flush());
  EXPECT_FALSE(file->Sync());  // a closed file cannot be made durable
  EXPECT_FALSE(file->status().ok());

  // A closed file by its path, read-only included; it stays as it was.
  ASSERT_EQ(::chmod(ToNativePath(path).c_str(), 0444), 0);
  // SyncFile opens read-only, so 0444 needs no lifting and the mode check below finds it
  // unchanged.
  EXPECT_TRUE(SyncFile(path).ok());
  EXPECT_EQ((GetAttributes(path).value() >> 16) & 0777, 0444u);
  EXPECT_EQ(SyncFile(dir / u"none").kind(), ErrorKind::kNotFound);

  EXPECT_TRUE(SyncFileSystem(dir.root()).ok());
  EXPECT_TRUE(SyncFileSystem(path).ok());
  ASSERT_EQ(::mkfifo(ToNativePath(dir / u"fifo").c_str(), 0600), 0);
  // A read-only, non-blocking open of a FIFO returns at once even with no writer, so syncfs gets a
  // descriptor.
  EXPECT_TRUE(SyncFileSystem(dir / u"fifo").ok());  // opened without waiting for a writer
  EXPECT_EQ(SyncFileSystem(dir / u"none").kind(), ErrorKind::kNotFound);

  // A file and its folder lie on one file system; /proc on another.
  auto folder_id = FileSystemId(dir.root());
  ASSERT_TRUE(folder_id.ok());
  EXPECT_EQ(FileSystemId(path).value(), *folder_id);
  // /proc may not be mounted, so only a successful answer is compared.
  auto proc_id = FileSystemId(u"/proc");
  if (proc_id.ok()) {
    EXPECT_NE(*proc_id, *folder_id);
  }
  EXPECT_EQ(FileSystemId(dir / u"none").status().kind(), ErrorKind::kNotFound);

  EXPECT_TRUE(SyncDirectory(dir.root()).ok());
  // The O_DIRECTORY open fails on a file with ENOTDIR.
  EXPECT_EQ(SyncDirectory(path).kind(), ErrorKind::kNotADirectory);  // the folder itself, not a file in it
}

TEST(FileSystem, MappedFile) {
  TestFolder dir;
  WriteText(dir / u"m", "mapped bytes");
  Result<MappedFile> map = MappedFile::Open(dir / u"m");
  ASSERT_TRUE(map.ok());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(map->data()), map->size()), "mapped bytes");
  MappedFile moved = std::move(map.value());
  EXPECT_EQ(moved.size(), 12u);
  // Pages handed back are read again from the file: the bytes stay.
  moved.DropResident();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(moved.data()), moved.size()), "mapped bytes");
  WriteText(dir / u"empty", "");
  Result<MappedFile> empty = MappedFile::Open(dir / u"empty");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty->size(), 0u);
  // A zero-size file still opens, reports size 0 and accepts DropResident.
  empty->DropResident();  // nothing mapped: nothing to hand back
  EXPECT_FALSE(MappedFile::Open(dir / u"none").ok());
}

// The file spans 196608 bytes, and offset 70000 lies past the 4096 kept by the cut.
TEST(FileSystem, MappedFileCutShortUnderItsReader) {
  // Another process may cut a mapped file short; reading a page past its
  // new end is then a fault. Guarded reads report it; the process lives on.
  TestFolder dir;
  const std::u16string path = dir / u"cut";
  const std::string bytes(3 * 65536, 'c');
  WriteText(path, bytes);
  Result<MappedFile> map = MappedFile::Open(path);
  ASSERT_TRUE(map.ok());
  std::string copy(100, '\0');
  ASSERT_TRUE(map->CopyOut(70000, copy.data(), copy.size()));
  EXPECT_EQ(copy, std::string(100, 'c'));

  ASSERT_TRUE(Open(path, OpenMode::kReadWrite)->Truncate(4096));
  EXPECT_FALSE(map->CopyOut(70000, copy.data(), copy.size()));
  EXPECT_TRUE(map->CopyOut(0, copy.data(), copy.size()));  // the kept page still reads
  uint64_t sum = 0;
  EXPECT_FALSE(map->Guarded([&] {
    // Reads at 0 and then every 4096 bytes: the read at 0 adds one 'c', and the one at 4096 faults
    // and ends the guarded call with false.
    for (size_t i = 0; i < map->size(); i += 4096) sum += map->data()[i];
  }));
  EXPECT_EQ(sum, uint64_t{'c'});  // it stopped at the first missing page
  // Repeated: the guard is set up afresh each time.
  EXPECT_FALSE(map->CopyOut(8192, copy.data(), copy.size()));

  // A fault outside any guarded read is not swallowed.
  EXPECT_EXIT(
      {
        volatile uint8_t b = map->data()[70000];
        (void)b;
      },
      ::testing::KilledBySignal(SIGBUS), "");
}

TEST(FileSystem, MappedFileCutShortReadsAsZerosWhenAsked) {
  // A reader that cannot be stopped midway (a matcher, a compressor) maps
  // with kZeros: the lost pages read as zeros, even from another thread, and
  // CutShort says so. Only that mapping is affected.
  TestFolder dir;
  const std::u16string path = dir / u"cut";
  WriteText(path, std::string(3 * 65536, 'c'));
  WriteText(dir / u"other", std::string(3 * 65536, 'o'));
  Result<MappedFile> map = MappedFile::Open(path, 0, MappedFile::WhenCutShort::kZeros);
  Result<MappedFile> other = MappedFile::Open(dir / u"other", 0, MappedFile::WhenCutShort::kZeros);
  ASSERT_TRUE(map.ok() && other.ok());
  EXPECT_EQ(map->data()[70000], 'c');
  EXPECT_FALSE(map->CutShort());

  ASSERT_TRUE(Open(path, OpenMode::kReadWrite)->Truncate(4096));
  uint64_t sum = 0;
  std::thread reader([&] {
    // Steps of 1024 read offsets 0, 1024, 2048 and 3072 inside the kept 4096 bytes, four 'c' in
    // all, and then only zeros.
    for (size_t i = 0; i < map->size(); i += 1024) sum += map->data()[i];
  });
  reader.join();
  EXPECT_EQ(sum, 4 * uint64_t{'c'});  // the kept page, then zeros
  EXPECT_TRUE(map->CutShort());
  EXPECT_FALSE(other->CutShort());
  EXPECT_EQ(other->data()[70000], 'o');

  // A slot given back starts clean for the next mapping.
  *map = MappedFile::Open(dir / u"other", 0, MappedFile::WhenCutShort::kZeros).value();
  EXPECT_FALSE(map->CutShort());
  EXPECT_EQ(map->data()[70000], 'o');
}

TEST(FileSystem, SystemFolders) {
  const std::u16string temp = TempDirectory().value();
  EXPECT_EQ(temp.back(), u'\\');
  EXPECT_TRUE(IsDirectory(temp));
  TestFolder dir;
  const std::u16string before = CurrentDirectory().value();
  ASSERT_TRUE(SetCurrentDirectory(dir.root()).ok());
  // CurrentDirectory ends without a separator and dir.root() ends with one, hence the added
  // backslash.
  EXPECT_EQ(CurrentDirectory().value() + u"\\", dir.root());
  // Restores the earlier directory so later tests do not resolve relative paths inside this test's
  // folder.
  ASSERT_TRUE(SetCurrentDirectory(before).ok());
  // The path does not exist, so FreeDiskSpace measures its nearest existing parent. value_or(0)
  // turns a failure into 0, which fails the check.
  EXPECT_GT(FreeDiskSpace(dir / u"not\\yet\\made").value_or(0), 0u);
}

TEST(FileSystem, NamesWithoutAFaithfulFormAreErrors) {
  TestFolder dir;
  const std::string native_dir = ToNativePath(dir.root());
  const std::u16string lone_surrogate{u'x', 0xD800};
  // A lone high surrogate has no UTF-8 form, so encoding the path fails before any file is
  // created.
  Result<std::unique_ptr<File>> bad = OpenFile(dir.root() + lone_surrogate, OpenMode::kCreate);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.status().kind(), ErrorKind::kInvalidArgument);

  // A 0xFF byte is not valid UTF-8, and a native backslash would read as a separator in a UTF-16
  // path. Each name gets its own folder so that one bad entry cannot hide the other, and the
  // message must quote the raw name.
  for (const char* name : {"bad\xFFname", "back\\slash"}) {
    TestFolder sub;
    const std::string native = ToNativePath(sub.root()) + name;
    ASSERT_TRUE(::close(::creat(native.c_str(), 0644)) == 0);
    Result<std::vector<ListedEntry>> listed = ListDirectory(sub.root());
    ASSERT_FALSE(listed.ok());
    EXPECT_EQ(listed.status().kind(), ErrorKind::kInvalidArgument);
    EXPECT_NE(listed.status().message().find(name), std::string::npos) << listed.status().message();
  }
}

}  // namespace
}  // namespace bw::platform
