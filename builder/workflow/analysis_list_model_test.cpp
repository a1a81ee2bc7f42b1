/*
 * Checks the analysis list model against a small fixed analysis of C:\old against C:\new. It
 * covers the rows, cells and totals Fill produces, how exclusion flags reach the caller's records
 * and survive filter changes, and the formatting helpers. Each test builds its own Analysis, whose
 * lists the model points into, so a test can read and shrink the records directly.
 */
#include "builder/workflow/analysis_list_model.h"

#include <gtest/gtest.h>

#include "core/text/utf16.h"

namespace bw::builder {
namespace {

// Builds a file entry with the fields the model reads; the action defaults to kNone and the
// matched index to 0.
FileEntry File(std::u16string directory, std::u16string name, uint64_t size, uint32_t crc,
               ActionType action = ActionType::kNone, int32_t matched = 0) {
  FileEntry f;
  f.directory = std::move(directory);
  f.name = std::move(name);
  f.size = size;
  f.crc = crc;
  f.action = action;
  f.matched_index = matched;
  return f;
}

FolderEntry Folder(std::u16string relative_path) {
  FolderEntry f;
  f.relative_path = std::move(relative_path);
  return f;
}

ZeroSizeFileEntry ZeroSizeFile(std::u16string directory, std::u16string name) {
  ZeroSizeFileEntry f;
  f.directory = std::move(directory);
  f.name = std::move(name);
  return f;
}

// Results as an analysis of C:\old against C:\new leaves them.
struct Analysis {
  // Each OLD file is a source that a NEW file's matched index names by position.
  std::vector<FileEntry> old_files = {
      File(u"C:\\old", u"same.txt", 10, 0x11),
      File(u"C:\\old\\lib", u"moved.dll", 20, 0x22),
      File(u"C:\\old", u"app.exe", 30, 0x33),
  };
  // One NEW file per action, a second UPD entry whose matched index 99 lies past the OLD list, and
  // one unclassified file that must appear in no row.
  std::vector<FileEntry> new_files = {
      File(u"C:\\new", u"same.txt", 10, 0x11, ActionType::kSame, 0),
      File(u"C:\\new\\bin", u"moved.dll", 20, 0x22, ActionType::kCpy1, 1),
      File(u"C:\\new\\bin", u"copy.txt", 10, 0x11, ActionType::kCpy2, 0),
      File(u"C:\\new", u"app.exe", 1234567, 0, ActionType::kUpd, 2),
      File(u"C:\\new\\doc", u"fresh.md", 5, 0xABCDEF, ActionType::kNew, -1),
      File(u"C:\\new\\doc", u"readme.md", 7000, 0x1, ActionType::kUpd, 99),  // matched index out of range
      File(u"C:\\new", u"zero.bin", 0, 0),  // not classified: in no group
  };
  std::vector<FolderEntry> folders = {Folder(u"empty\\deep")};
  std::vector<ZeroSizeFileEntry> zero_size_files = {ZeroSizeFile(u"C:\\new\\doc", u"blank.txt")};

  AnalysisResults results() {
    // The target root ends with a separator and the source root does not, so both root forms are
    // exercised.
    return {&new_files, &old_files, &folders, &zero_size_files, u"C:\\old", u"C:\\new\\"};
  }
};

TEST(AnalysisListModel, FillsGroupsRowsAndTotals) {
  Analysis analysis;
  AnalysisListModel model;
  ASSERT_EQ(model.filters().size(), 1u);
  EXPECT_EQ(model.filters()[0].text, u"No files");

  model.Fill(analysis.results());
  std::vector<int32_t> filter_ids;
  for (const FilterEntry& f : model.filters()) filter_ids.push_back(f.id);
  // Group 0 is never offered; every group 1 to 7 has at least one row here.
  EXPECT_EQ(filter_ids, (std::vector<int32_t>{kAllFilesFilter, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(model.filters()[5].text, u"Group   V - Update Items");

  using Cells = std::array<std::u16string, column::kCount>;
  // Rows run group by group: folder, SAME, CPY1, CPY2, two UPD, the zero-size file, then the NEW
  // file of group 7. Numbers restart in each group, so the second UPD row is "    2".
  const std::vector<Cells> expected = {
      {u"    1", u"", u"", u"", u"", u"empty\\deep", u"", u"N/A", u"N/A"},
      {u"    1", u"", u"same.txt", u"10", u"00000011", u"", u"same.txt", u"10", u"00000011"},
      {u"    1", u"lib", u"moved.dll", u"20", u"00000022", u"bin", u"moved.dll", u"20", u"00000022"},
      // The source of a CPY2 copy lies in the NEW folder: no source folder.
      {u"    1", u"", u"same.txt", u"10", u"00000011", u"bin", u"copy.txt", u"10", u"00000011"},
      {u"    1", u"", u"app.exe", u"30", u"00000033", u"", u"app.exe", u"1,234,567", u"N/A"},
      {u"    2", u"", u"", u"", u"", u"doc", u"readme.md", u"7,000", u"00000001"},
      {u"    1", u"", u"", u"", u"", u"doc", u"blank.txt", u"0", u"N/A"},
      {u"    1", u"", u"", u"", u"", u"doc", u"fresh.md", u"5", u"00ABCDEF"},
  };
  ASSERT_EQ(model.rows().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    for (size_t c = 0; c < column::kCount; ++c)
      EXPECT_EQ(model.rows()[i].cells[c], expected[i][c]) << "row " << i << " column " << c;
  }

  // Eight rows, with bytes only from file rows, 1241612 in all; nothing is unchecked yet.
  EXPECT_EQ(model.total(), (AnalysisTotals{8, 10 + 20 + 10 + 1234567 + 7000 + 5}));
  EXPECT_EQ(model.selected(), model.total());
  // The two UPD files give 1234567 + 7000 = 1241567 bytes.
  EXPECT_EQ(model.GroupFooter(AnalysisGroup::kUpdate), u"2 items(s) 1,241,567 byte(s)");
  EXPECT_EQ(model.GroupFooter(AnalysisGroup::kEmptyFolders), u"1 empty folder(s)");
  EXPECT_EQ(AnalysisListModel::CountLine(model.total()), u"8 item(s),  1,241,612 bytes");
  EXPECT_EQ(AnalysisListModel::CountLine({1, 0}), u"1 item(s)");

  // Row 3 is the CPY2 copy, whose source path names the NEW file at its matched index 0.
  const RowDetails cpy2 = model.Details(3);
  EXPECT_EQ(cpy2.in_use, u"Yes");
  EXPECT_EQ(cpy2.target_selection, u"C:\\new\\bin\\copy.txt");
  EXPECT_EQ(cpy2.source_link, u"C:\\new\\same.txt");
  // Row 7, the NEW file, has no source.
  EXPECT_EQ(model.Details(7).source_link, u"N/A");
  EXPECT_EQ(model.ClickedTargetText(2), u"bin\\moved.dll");

  // Without empty folders the filter does not offer their group.
  analysis.folders.clear();
  // Refilling with no folder entries drops group 1 from the filter, so entry 1 is group 2.
  model.Fill(analysis.results());
  EXPECT_EQ(model.filters()[1].id, 2);
}

TEST(AnalysisListModel, ExclusionsSurviveFilterChanges) {
  Analysis analysis;
  AnalysisListModel model;
  model.Fill(analysis.results());

  // Shows app.exe (record 3) and readme.md (record 5).
  model.SelectFilter(static_cast<int32_t>(AnalysisGroup::kUpdate));
  ASSERT_EQ(model.rows().size(), 2u);
  EXPECT_EQ(model.rows()[1].cells[column::kNumber], u"    2");
  ASSERT_TRUE(model.SetChecked(0, false));  // app.exe
  // The flag lands in the caller's record, and only the checked readme.md counts as selected.
  EXPECT_EQ(analysis.new_files[3].remove_mark, 1);
  EXPECT_EQ(model.selected(), (AnalysisTotals{1, 7000}));
  EXPECT_EQ(model.filtered(), (AnalysisTotals{2, 1234567 + 7000}));

  model.SelectFilter(kAllFilesFilter);
  // Under All Files app.exe is row 4, after the folder, SAME, CPY1 and CPY2 rows, and it is read
  // back unchecked from its record.
  EXPECT_FALSE(model.rows()[4].checked);
  EXPECT_EQ(model.selected(), (AnalysisTotals{7, model.total().bytes - 1234567}));
  // The folder and the zero-size file carry their own flags.
  ASSERT_TRUE(model.SetChecked(0, false));
  ASSERT_TRUE(model.SetChecked(6, false));
  EXPECT_EQ(analysis.folders[0].remove_mark, 1);
  EXPECT_EQ(analysis.zero_size_files[0].remove_mark, 1);

  model.SelectFilter(static_cast<int32_t>(AnalysisGroup::kUpdate));
  // Switching back rebuilds the rows, and the earlier uncheck of app.exe is still there.
  EXPECT_FALSE(model.rows()[0].checked);
  EXPECT_EQ(model.Details(0).in_use, u"No");
  EXPECT_EQ(model.selected(), (AnalysisTotals{1, 7000}));
  ASSERT_TRUE(model.SetChecked(0, true));
  EXPECT_EQ(analysis.new_files[3].remove_mark, 0);

  // A record that left its list is not written; a row that is not there is refused.
  analysis.new_files.resize(3);
  // After shrinking to three NEW entries, readme.md's record 5 is gone: the call succeeds but
  // writes nothing, while row 2 does not exist in the two-row UPD view.
  EXPECT_TRUE(model.SetChecked(1, false));
  EXPECT_FALSE(model.SetChecked(2, false));
  // An id that no entry offers leaves no rows and zero filtered totals.
  model.SelectFilter(12345);
  EXPECT_TRUE(model.rows().empty());
  EXPECT_EQ(model.filtered(), AnalysisTotals{});
}

TEST(AnalysisListModel, Formatting) {
  struct Bytes {
    uint64_t value;
    std::u16string_view text;
  } bytes[] = {{0, u"0"},           {999, u"999"},           {1000, u"1,000"},
               {1234567, u"1,234,567"}, {18446744073709551615ull, u"18,446,744,073,709,551,615"}};
  // The cases cover no comma, the first comma at 1000 and the largest 64-bit value.
  for (const Bytes& b : bytes) EXPECT_EQ(FormatByteCount(b.value), b.text);
  EXPECT_EQ(FormatCrc(0), u"N/A");
  // 0xBEEF shows the zero padding to eight digits.
  EXPECT_EQ(FormatCrc(0xBEEF), u"0000BEEF");

  struct Relative {
    std::u16string_view folder, root, expected;
  } relative[] = {
      {u"C:\\new\\a", u"C:\\new\\", u"a"},     {u"C:\\new\\a\\b", u"C:\\new", u"a\\b"},
      {u"C:\\new", u"C:\\new\\", u""},         {u"C:\\new2\\a", u"C:\\new", u""},
      {u"D:\\other", u"C:\\new", u""},         {u"\\srv\\new\\x", u"/srv/new/", u"x"},
      {u"C:\\new\\a", u"", u""},
  };
  // Covers both root forms, the root itself, a sibling sharing the prefix, another drive, forward
  // slashes in the root and an empty root.
  for (const Relative& r : relative)
    EXPECT_EQ(RelativeFolder(r.folder, r.root), r.expected) << Utf16ToUtf8(r.folder) << " in " << Utf16ToUtf8(r.root);
}

}  // namespace
}  // namespace bw::builder
