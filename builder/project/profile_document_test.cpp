/*
 * Exercises ProfileDocument's parsing, writing and decoding against literal texts, then the file
 * layer and the file-backed store in a temporary folder. Reads checks Find and ReadNumber together
 * over a table of cases. WritesKeepEverythingElse compares the whole text after a series of
 * writes. Encodings decodes one text from several byte forms. The last test saves and reads back a
 * file, provokes a failed save, and reopens a store to see its values persist.
 */
#include "builder/project/profile_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/project/profile_file.h"
#include "builder/project/profile_store.h"
#include "builder/project/recent_projects.h"
#include "core/platform/fs.h"
#include "core/platform/test_folder.h"
#include "core/text/format.h"
#include "core/text/utf16.h"

namespace bw::builder {
namespace {

// The chars are copied as bytes, so the escapes in a literal reach FromBytes unchanged.
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Builds UTF-16LE with its 0xFF 0xFE mark, the low byte of each unit first, which is the form
// FromBytes detects.
std::vector<uint8_t> Utf16LeWithMark(std::u16string_view text) {
  std::vector<uint8_t> bytes = {0xFF, 0xFE};
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

TEST(ProfileDocument, Reads) {
  const std::u16string long_value(300, u'x');
  // Each line covers one rule: blanks around a name and value, a sign before letters, no number,
  // an empty value, quotes, an unmatched quote, a comment, no '=', an overlong value, a repeated
  // key and a repeated section.
  const ProfileDocument doc = ProfileDocument::FromText(
      u"stray=top\n"
      u"[Options]\n"
      u"  Flag = 256  \n"
      u"neg=-12abc\n"
      u"word=abc\n"
      u"empty=\n"
      u"quoted=\" padded \"\n"
      u"half=\"open\n"
      u";commented=1\n"
      u"noequals\n"
      u"long=" + long_value + u"\n"
      u"flag=999\n"  // the first of two equal keys counts
      u"[ options ]\n"
      u"later=1\n");
  // Each case gives the expected Find result and the expected ReadNumber with fallback 77, so 77
  // appears only where the key is missing.
  struct Case {
    std::u16string_view section, key;
    std::optional<std::u16string> text;
    int32_t number;  // with fallback 77
  } cases[] = {
      {u"options", u"FLAG", u"256", 256},
      {u"Options", u"neg", u"-12abc", -12},
      {u"Options", u"word", u"abc", 0},
      {u"Options", u"empty", u"", 0},
      {u"Options", u"quoted", u" padded ", 0},
      {u"Options", u"half", u"\"open", 0},
      {u"Options", u";commented", std::nullopt, 77},
      {u"Options", u"noequals", std::nullopt, 77},
      {u"Options", u"long", long_value.substr(0, kProfileValueLimit), 0},
      {u"Options", u"later", std::nullopt, 77},  // only the first "Options" section is read
      {u"Missing", u"flag", std::nullopt, 77},
      {u"", u"stray", u"top", 0},
  };
  // "  Flag = 256  " reads as "256" and the later "flag=999" is ignored. "later" sits under "[
  // options ]", which FindSection never reaches because the first header already matches.
  for (const Case& c : cases) {
    // Failures are labelled by key, converted to UTF-8 for printing.
    SCOPED_TRACE(Utf16ToUtf8(c.key));
    EXPECT_EQ(doc.Find(c.section, c.key), c.text);
    EXPECT_EQ(doc.ReadNumber(c.section, c.key, 77), c.number);
  }
  // 4294967297 is 2^32 + 1, so the wrapping uint32_t arithmetic in LeadingInteger leaves 1.
  const ProfileDocument wraps = ProfileDocument::FromText(u"[a]\nbig=4294967297\n");
  EXPECT_EQ(wraps.ReadNumber(u"a", u"big"), 1);
}

TEST(ProfileDocument, WritesKeepEverythingElse) {
  // The text is written with CRLF, so the expected output also shows that line end being kept.
  ProfileDocument doc = ProfileDocument::FromText(
      u"; written by hand\r\n"
      u"[Project]\r\n"
      u"NAME=old\r\n"
      u"Unknown=kept\r\n"
      u"\r\n"
      u"[Other]\r\n"
      u"x=1\r\n");
  // Finds "NAME" under "[Project]" without regard to case and keeps the file's spelling of the
  // key.
  doc.WriteText(u"project", u"Name", u"new");
  // A new key in an existing section goes in before the blank line that separates "[Project]" from
  // "[Other]".
  doc.WriteNumber(u"Project", u"AutoSaveProject", -3);
  // The missing section "Options" is appended at the end, and the '\n' in the value becomes a
  // space.
  doc.WriteText(u"Options", u"Text", u"two\nlines");
  doc.WriteNumber(u"Options", u"Count", 5);
  EXPECT_EQ(doc.ToText(),
            u"; written by hand\r\n"
            u"[Project]\r\n"
            u"NAME=new\r\n"
            u"Unknown=kept\r\n"
            u"AutoSaveProject=-3\r\n"
            u"\r\n"
            u"[Other]\r\n"
            u"x=1\r\n"
            u"[Options]\r\n"
            u"Text=two lines\r\n"
            u"Count=5\r\n");

  // A default document has no lines and uses CRLF.
  ProfileDocument fresh;
  fresh.WriteText(u"A", u"k", u"v");
  EXPECT_EQ(fresh.ToText(), u"[A]\r\nk=v\r\n");
  // An LF file keeps LF, and its missing final line end is added.
  ProfileDocument unix_lines = ProfileDocument::FromText(u"[A]\nk=v");
  unix_lines.WriteText(u"A", u"j", u"w");
  EXPECT_EQ(unix_lines.ToText(), u"[A]\nk=v\nj=w\n");
}

TEST(ProfileDocument, Encodings) {
  // A non-ASCII section name and a character outside the BMP make each decoding keep a surrogate
  // pair.
  const std::u16string text = u"[Caf\u00e9]\r\nName=\u20ac \U0001F600\r\n";
  const std::string utf8 = Utf16ToUtf8(text);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"UTF-16LE with a mark", Utf16LeWithMark(text)},
      {"UTF-8 with a mark", Bytes("\xEF\xBB\xBF" + utf8)},
      {"UTF-8", Bytes(utf8)},
  };
  for (const Case& c : cases) {
    const ProfileDocument doc = ProfileDocument::FromBytes(c.bytes);
    EXPECT_EQ(doc.ReadText(u"caf\u00e9", u"name"), u"\u20ac \U0001F600") << c.what;
    // Every form serialises to the same UTF-8 without a mark.
    EXPECT_EQ(doc.ToUtf8(), utf8) << c.what;
  }
  // Bytes that are no UTF-8 are the Windows code page.
  const ProfileDocument ansi = ProfileDocument::FromBytes(Bytes("[a]\nk=\x80 caf\xE9\n"));
  // A lone 0x80 is a UTF-8 continuation byte with no lead byte, so DecodeUtf8 fails and the
  // code-page path is taken.
  EXPECT_EQ(ansi.ReadText(u"a", u"k"), u"\u20ac caf\u00e9");
}

TEST(ProfileFile, SaveReplacesWholeAndStoresRoundTrip) {
  platform::TestFolder folder;
  const std::u16string path = folder / u"settings.ini";
  ProfileDocument doc;
  doc.WriteText(u"S", u"k", u"v");
  ASSERT_TRUE(WriteProfileFile(path, doc).ok());
  platform::Result<ProfileDocument> read = ReadProfileFile(path);
  ASSERT_TRUE(read.ok());
  // The store writes into a temporary file, so a count of 1 shows that no temporary was left
  // beside settings.ini.
  EXPECT_EQ(read->ReadText(u"S", u"k"), u"v");
  // Only the file itself is left: the temporary one was renamed over it.
  EXPECT_EQ(platform::ListDirectory(folder.root())->size(), 1u);

  // A folder where the file should be: the save fails, names the path, and
  // leaves nothing behind.
  const std::u16string blocked = folder / u"blocked";
  ASSERT_TRUE(platform::CreateDirectory(blocked).ok());
  // A directory at the target path makes the save fail, and the error message must contain the
  // name "blocked".
  const platform::Status failed = WriteProfileFile(blocked, doc);
  EXPECT_FALSE(failed.ok());
  EXPECT_NE(failed.message().find("blocked"), std::string::npos) << failed.message();
  // The two entries are settings.ini and the blocked folder, so the temporary file from the failed
  // save was deleted.
  EXPECT_EQ(platform::ListDirectory(folder.root())->size(), 2u);
  // A missing file is reported as kNotFound rather than read as an empty document.
  EXPECT_EQ(ReadProfileFile(folder / u"missing.ini").status().kind(), platform::ErrorKind::kNotFound);

  // The per-user store creates its folder on the first write, and a second
  // store on the same file sees the first one's values.
  const std::u16string store_path = folder / u"config\\brambleworth\\builder.ini";
  {
    // The folders in store_path do not exist yet, and FileProfileStore::Write creates them because
    // the file is missing.
    FileProfileStore store(store_path);
    ASSERT_TRUE(store.WriteNumber(u"GUIData", u"ShowProductTour", 1).ok());
    RecentProjectList recent(store);
    // Twelve paths are added and then 5 again. The expected list has ten entries, 5 first and then
    // 11 down to 2, so 0 and 1 drop out.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(recent.Add(Format(u"C:\\p\\%d.brambleworth_project", i)).ok());
    ASSERT_TRUE(recent.Add(u"C:\\p\\5.brambleworth_project").ok());  // moves to the front
  }
  // A fresh store reads the file in its constructor, so these values show only if every write
  // reached the disk.
  FileProfileStore reopened(store_path);
  EXPECT_TRUE(reopened.open_status().ok());
  EXPECT_EQ(reopened.ReadNumber(u"GUIData", u"ShowProductTour"), 1);
  const RecentProjectList recent(reopened);
  const std::vector<std::u16string> expected = {
      u"C:\\p\\5.brambleworth_project",  u"C:\\p\\11.brambleworth_project", u"C:\\p\\10.brambleworth_project",
      u"C:\\p\\9.brambleworth_project",  u"C:\\p\\8.brambleworth_project",  u"C:\\p\\7.brambleworth_project",
      u"C:\\p\\6.brambleworth_project",  u"C:\\p\\4.brambleworth_project",  u"C:\\p\\3.brambleworth_project",
      u"C:\\p\\2.brambleworth_project"};
  EXPECT_EQ(recent.entries(), expected);
}

}  // namespace
}  // namespace bw::builder
