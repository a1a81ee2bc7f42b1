/*
 * Round-trip and rejection tests for the path-list coders. Each test runs under a fixture that
 * routes narration to a quiet sink. The round-trip tests build entries with the File helper,
 * encode them, compare exact byte counts worked out from the record layouts, and decode them back.
 * Reader tests feed empty, mis-tagged, over-counted, truncated and hand-built buffers and expect
 * the matching result codes. The last tests drive FindUnsafePath and IsSafeBackupText with safe
 * and unsafe paths.
 */
#include "package/path_lists.h"

#include <gtest/gtest.h>

#include "package/byte_io.h"
#include "package/format_constants.h"
#include "package/result_codes.h"
#include "package/test_support.h"

namespace bw::package {
namespace {

// The crc is derived from the size, so records with different sizes carry different crcs.
// Attributes and write times are the same for every entry.
FileEntry File(std::u16string directory, std::u16string name, uint64_t size, ActionType action = ActionType::kNew,
               int32_t matched = 0) {
  FileEntry e;
  e.directory = std::move(directory);
  e.name = std::move(name);
  e.size = size;
  e.crc = static_cast<uint32_t>(size * 2654435761u);
  e.attributes = 0x20 | 0x81A40000u;
  e.write_time_low = 0x89ABCDEF;
  e.write_time_high = 0x01D9ABCD;
  e.action = action;
  e.matched_index = matched;
  return e;
}

class PathLists : public ::testing::Test {
 protected:
  // sink_ is declared before quiet_, so the sink exists when the scoped redirection is built and
  // is destroyed after it.
  testing_support::QuietNarration sink_;
  ScopedNarrationSink quiet_{sink_};
};

TEST_F(PathLists, NewListRoundTripsWithRelativeFolders) {
  const std::u16string root = u"C:\\new\\";
  const std::u16string long_name(300, u'n');
  const std::vector<FileEntry> entries = {
      File(u"C:\\new\\bin", u"app.exe", 1000, ActionType::kUpd, 3),
      File(u"C:\\new", u"readme.txt", 5, ActionType::kSame, 1),
      File(u"C:\\new\\data\\deep\\er", u"big.bin", 5ull << 30, ActionType::kNew),
      File(u"C:\\new\\bin", long_name, 7, ActionType::kCpy2, 65535),
  };
  std::vector<uint8_t> buffer;
  std::vector<std::u16string> folders;
  ASSERT_EQ(EncodeFileList(entries, root, ListKind::kNew, buffer, &folders), kOk);
  // Folders get indexes in order of first appearance: "bin" is 1 and "data\deep\er" is 2, while
  // readme.txt in the root needs no folder.
  EXPECT_EQ(folders, (std::vector<std::u16string>{u"bin", u"data\\deep\\er"}));
  // Folder records longest path first: index 2 comes before index 1.
  EXPECT_EQ(LoadU16(buffer.data()), kNewListTag);
  EXPECT_EQ(LoadU32(buffer.data() + 2), 2u);
  EXPECT_EQ(LoadU16(buffer.data() + 6), 2u);
  // A folder record is a u16 index plus a text of 2n + 3 bytes: 2 × 12 + 5 for "data\deep\er" and
  // 2 × 3 + 5 for "bin".
  const size_t folder_bytes = (2 * 12 + 5) + (2 * 3 + 5);
  // Each NEW file record is 28 fixed bytes plus 2n; the names are 7, 10, 7 and 300 units long.
  const size_t file_bytes = (2 * 7 + 28) + (2 * 10 + 28) + (2 * 7 + 28) + (2 * 300 + 28);
  // The total is the 2-byte tag, the two u32 counts and all the records.
  EXPECT_EQ(buffer.size(), 2 + 4 + folder_bytes + 4 + file_bytes);

  DecodedFileList decoded;
  ASSERT_EQ(DecodeFileList(buffer, decoded), kOk);
  EXPECT_EQ(decoded.kind, ListKind::kNew);
  // Two folders plus ten spare slots, with slot 0 left for the root.
  ASSERT_EQ(decoded.folders.size(), 2u + 10);
  EXPECT_EQ(decoded.folders[1], u"bin");
  EXPECT_EQ(decoded.folders[2], u"data\\deep\\er");
  ASSERT_EQ(decoded.files.size(), entries.size());
  const std::u16string relative[] = {u"bin", u"", u"data\\deep\\er", u"bin"};
  for (size_t i = 0; i < entries.size(); ++i) {
    const FileEntry& in = entries[i];
    const FileEntry& out = decoded.files[i];
    EXPECT_EQ(out.directory, relative[i]);
    EXPECT_EQ(out.name, in.name);
    // The 5 GiB size comes back with only its low 32 bits.
    EXPECT_EQ(out.size, in.size & 0xFFFFFFFFu);
    EXPECT_EQ(out.crc, in.crc);
    EXPECT_EQ(out.attributes, in.attributes);
    EXPECT_EQ(out.write_time_low, in.write_time_low);
    EXPECT_EQ(out.write_time_high, in.write_time_high);
    EXPECT_EQ(out.action, in.action);
    EXPECT_EQ(out.matched_index, in.matched_index);
    EXPECT_EQ(out.reserved, -1);
    EXPECT_EQ(out.remove_mark, 0);
  }
}

TEST_F(PathLists, OldListHasNoActionAndRootFilesNeedNoFolders) {
  // Both entries lie directly in the root, so the folder table is empty. The action and matched
  // index given to the first entry are not written to an OLD list.
  const std::vector<FileEntry> entries = {File(u"/srv/old", u"a", 1, ActionType::kUpd, 9),
                                          File(u"/srv/old", u"b", 2)};
  std::vector<uint8_t> buffer;
  // The directory "/srv/old" is one unit shorter than the root "/srv/old\", so both entries get
  // folder index 0.
  ASSERT_EQ(EncodeFileList(entries, u"/srv/old\\", ListKind::kOld, buffer), kOk);
  EXPECT_EQ(LoadU16(buffer.data()), kOldListTag);
  EXPECT_EQ(LoadU32(buffer.data() + 2), 0u);
  // The layout is tag, folder count, file count, and two OLD records of 25 + 2 × 1 bytes each.
  EXPECT_EQ(buffer.size(), 2 + 4 + 4 + 2 * (2 + 25));
  DecodedFileList decoded;
  ASSERT_EQ(DecodeFileList(buffer, decoded), kOk);
  ASSERT_EQ(decoded.files.size(), 2u);
  // The OLD list drops kUpd and 9, so they decode as kNone and 0.
  EXPECT_EQ(decoded.files[0].action, ActionType::kNone);
  EXPECT_EQ(decoded.files[0].matched_index, 0);
  EXPECT_EQ(decoded.files[1].directory, u"");
}

TEST_F(PathLists, CoderNeedsARoot) {
  std::vector<uint8_t> buffer;
  // An empty root is refused before any buffer is written.
  EXPECT_EQ(EncodeFileList({File(u"x", u"y", 1)}, u"", ListKind::kNew, buffer), kListCoderNoRoot);
}

// Writes only the tag and the folder count, so each case appends whatever should follow.
std::vector<uint8_t> ListHeader(uint16_t tag, uint32_t folders) {
  std::vector<uint8_t> b;
  AppendU16(b, tag);
  AppendU32(b, folders);
  return b;
}

TEST_F(PathLists, FileListReaderRefusesBadBuffers) {
  std::vector<uint8_t> too_many_files = ListHeader(kOldListTag, 0);
  // A zero folder count followed by 0xA0000 files exceeds the file-count cap before the
  // remaining-bytes check is reached.
  AppendU32(too_many_files, 0xA0000);
  std::vector<uint8_t> folders_beyond_buffer = ListHeader(kOldListTag, 1000);
  const struct {
    const char* what;
    std::vector<uint8_t> buffer;
    uint32_t code;
  } cases[] = {
      {"empty", {}, kNoFileList},
      {"tag", ListHeader(0xAB02, 0), kFileListBadTag},
      {"folders", ListHeader(kNewListTag, 0xA0000), kTooManyFolders},
      {"files", too_many_files, kTooManyFiles},
      {"folder count beyond the buffer", folders_beyond_buffer, kNoFileList},
  };
  for (const auto& c : cases) {
    DecodedFileList out;
    EXPECT_EQ(DecodeFileList(c.buffer, out), c.code) << c.what;
  }

  // Every truncation of a valid buffer is refused without reading past it.
  std::vector<uint8_t> buffer;
  ASSERT_EQ(EncodeFileList({File(u"r\\sub", u"file.txt", 10)}, u"r\\", ListKind::kNew, buffer), kOk);
  // Every prefix, from the empty buffer up to one byte short, ends inside some field. All of them
  // are expected to give kNoFileList rather than a tag or count code.
  for (size_t n = 0; n < buffer.size(); ++n) {
    const std::vector<uint8_t> cut(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    DecodedFileList out;
    EXPECT_EQ(DecodeFileList(cut, out), kNoFileList) << n;
  }
}

TEST_F(PathLists, FolderIndexesOutsideTheTableAreHarmless) {
  // One folder record claiming index 5 of 1 (skipped), one file naming
  // folder 40000 (outside the table: empty directory).
  std::vector<uint8_t> b = ListHeader(kOldListTag, 1);
  AppendU16(b, 5);
  AppendU16(b, 1);
  AppendUtf16(b, u"x");
  AppendU8(b, 0);
  // The 1 is the file count. The five zero words are the size, crc, attributes and the two time
  // halves of the single OLD record.
  AppendU32(b, 1);
  for (int i = 0; i < 5; ++i) AppendU32(b, 0);
  AppendU16(b, 40000);
  AppendU16(b, 1);
  AppendUtf16(b, u"f");
  AppendU8(b, 0);
  DecodedFileList out;
  ASSERT_EQ(DecodeFileList(b, out), kOk);
  // Index 5 exceeds the folder count of 1, so the record is skipped and every slot stays empty.
  EXPECT_TRUE(std::all_of(out.folders.begin(), out.folders.end(), [](auto& f) { return f.empty(); }));
  ASSERT_EQ(out.files.size(), 1u);
  EXPECT_EQ(out.files[0].directory, u"");
}

TEST_F(PathLists, EmptyFolderListRoundTrips) {
  std::vector<FolderEntry> folders(2);
  folders[0].relative_path = u"a\\b";
  folders[0].attributes = 0x10;
  folders[0].write_time_low = 1;
  folders[0].write_time_high = 2;
  folders[1].relative_path = u"c";
  std::vector<uint8_t> buffer;
  ASSERT_EQ(WriteEmptyFolderList(folders, true, buffer), kOk);
  // The layout is tag and count, then 12 + 2n + 3 bytes per record for "a\b" and "c".
  EXPECT_EQ(buffer.size(), 4 + (2 * 3 + 15) + (2 * 1 + 15));
  std::vector<FolderEntry> out;
  ASSERT_EQ(DecodeEmptyFolderList(buffer, out), kOk);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].relative_path, u"a\\b");
  EXPECT_EQ(out[0].attributes, 0x10u);
  EXPECT_EQ(out[0].write_time_low, 1u);
  EXPECT_EQ(out[0].write_time_high, 2u);
  EXPECT_EQ(out[1].relative_path, u"c");

  ASSERT_EQ(WriteEmptyFolderList(folders, false, buffer), kOk);
  // The skipped tag alone, stored little-endian.
  EXPECT_EQ(buffer, (std::vector<uint8_t>{0x00, 0xDB}));
  buffer.insert(buffer.end(), {1, 2, 3});  // ignored after 0xDB00
  // `out` still holds two entries from the previous decode, so this also shows the reader clearing
  // it.
  ASSERT_EQ(DecodeEmptyFolderList(buffer, out), kOk);
  EXPECT_TRUE(out.empty());
}

TEST_F(PathLists, ZeroSizeListStoresPathsBelowTheRoot) {
  std::vector<ZeroSizeFileEntry> files(2);
  files[0].directory = u"D:\\new\\logs";
  files[0].name = u"empty.log";
  files[0].attributes = 0x21;
  files[1].directory = u"D:\\new";
  files[1].name = u"top";
  std::vector<uint8_t> buffer;
  // "D:\new\logs" is stored as "logs\empty.log". "D:\new" is shorter than the root, so only "top"
  // is stored.
  ASSERT_EQ(WriteZeroSizeFileList(files, u"D:\\new\\", true, buffer), kOk);
  std::vector<ZeroSizeFileEntry> out;
  ASSERT_EQ(DecodeZeroSizeFileList(buffer, out), kOk);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].directory, u"logs");
  EXPECT_EQ(out[0].name, u"empty.log");
  EXPECT_EQ(out[0].attributes, 0x21u);
  EXPECT_EQ(out[1].directory, u"");
  EXPECT_EQ(out[1].name, u"top");

  ASSERT_EQ(WriteZeroSizeFileList(files, u"D:\\new\\", false, buffer), kOk);
  EXPECT_EQ(buffer, (std::vector<uint8_t>{0xA0, 0xDB}));
}

TEST_F(PathLists, SmallListReadersRefuseBadBuffers) {
  std::vector<uint8_t> truncated;
  std::vector<FolderEntry> one(1);
  one[0].relative_path = u"abc";
  ASSERT_EQ(WriteEmptyFolderList(one, true, truncated), kOk);
  // Dropping the zero byte leaves 20 record bytes, which still passes the 15-byte bound for one
  // record. The text read then fails on its final skip.
  truncated.pop_back();
  // 0xDB02 is neither the skipped nor the written tag of either small list.
  const std::vector<uint8_t> wrong_tag = {0x02, 0xDB, 0, 0};
  std::vector<FolderEntry> folders;
  std::vector<ZeroSizeFileEntry> files;
  EXPECT_EQ(DecodeEmptyFolderList({}, folders), kNoSmallList);
  EXPECT_EQ(DecodeEmptyFolderList(wrong_tag, folders), kEmptyFoldersBadTag);
  EXPECT_EQ(DecodeEmptyFolderList(truncated, folders), kNoSmallList);
  EXPECT_EQ(DecodeZeroSizeFileList({}, files), kNoSmallList);
  EXPECT_EQ(DecodeZeroSizeFileList(wrong_tag, files), kZeroSizeBadTag);
  // A zero-size buffer with the folder tag is a wrong tag too.
  EXPECT_EQ(DecodeZeroSizeFileList(std::vector<uint8_t>{0x01, 0xDB, 0, 0}, files), kZeroSizeBadTag);
}

TEST_F(PathLists, UnsafePathsAreFound) {
  DecodedFileList list;
  // A table with an empty root slot and one safe folder, plus one safe file, gives no finding.
  list.folders = {u"", u"ok\\sub"};
  FileEntry safe;
  safe.name = u"f.txt";
  safe.directory = u"ok\\sub";
  list.files = {safe};
  EXPECT_FALSE(FindUnsafePath(list).has_value());

  // Each name is expected to be refused: a parent reference, separators of either kind, a drive
  // prefix, or an empty name.
  for (std::u16string_view bad_name : {u"..", u"a\\b", u"C:x", u"", u"a/b"}) {
    DecodedFileList l = list;
    l.files[0].name = std::u16string(bad_name);
    EXPECT_TRUE(FindUnsafePath(l).has_value()) << std::string(bad_name.begin(), bad_name.end());
  }
  // Each directory is appended to the folder table and also fed to the empty-folder and zero-size
  // overloads, which are expected to refuse it too.
  for (std::u16string_view bad_dir : {u"..\\x", u"\\abs", u"a\\\\b", u"C:\\x"}) {
    DecodedFileList l = list;
    l.folders.emplace_back(bad_dir);
    EXPECT_TRUE(FindUnsafePath(l).has_value());
    std::vector<FolderEntry> folders(1);
    folders[0].relative_path = std::u16string(bad_dir);
    EXPECT_TRUE(FindUnsafePath(folders).has_value());
    std::vector<ZeroSizeFileEntry> files(1);
    files[0].directory = std::u16string(bad_dir);
    files[0].name = u"x";
    EXPECT_TRUE(FindUnsafePath(files).has_value());
  }
}

TEST_F(PathLists, BackupTextMustStayBelowTheUpdatedFolder) {
  // Empty names no folder; a trailing separator is only a folder's spelling.
  for (std::u16string_view ok : {u"", u"bk", u"backups\\old", u"bk\\", u"a/b/"})
    EXPECT_TRUE(IsSafeBackupText(ok)) << std::string(ok.begin(), ok.end());
  // A lone "\" trims to empty yet is not empty, so it is refused. The other cases are expected to
  // fail the shared relative-path rule.
  for (std::u16string_view bad : {u"\\", u"\\abs", u"/abs", u"C:\\bk", u"C:bk", u"..", u"..\\bk", u"a\\..\\b",
                                  u"a\\.\\b", u"a\\\\b", u"NUL"})
    EXPECT_FALSE(IsSafeBackupText(bad)) << std::string(bad.begin(), bad.end());
}

}  // namespace
}  // namespace bw::package
