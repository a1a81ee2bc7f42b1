/*
 * Builds the analysis list's rows from result lists the caller owns, and keeps the filter, the
 * totals and the exclusion flags in step with them. Fill walks groups 1 to 7 through AddGroup,
 * which hands file groups to AddFileRows. It sums each group's rows and offers a filter entry for
 * every group that has rows. SelectFilter rebuilds the shown rows the same way from the records,
 * and SetChecked writes a row's flag straight into its record. Every change to the shown rows ends
 * in Recount, which derives the filtered and selected totals from them.
 */
#include "builder/workflow/analysis_list_model.h"

#include "core/text/format.h"
#include "core/text/path.h"

namespace bw::builder {
namespace {

// The cell text for a value that does not apply or was not computed, and the source link of a row
// without a source.
constexpr std::u16string_view kNotAvailable = u"N/A";

// Indexed by the group's value; entry 0 belongs to kNoFilter, which never receives rows.
constexpr std::u16string_view kGroupHeaders[kAnalysisGroupCount] = {
    u"No filter",
    u"Group   I - Empty Folders",
    u"Group  II - Same Items",
    u"Group III - Copy Items",
    u"Group  IV - Copy Items",
    u"Group   V - Update Items",
    u"Group  VI - Empty Files",
    u"Group VII - Compress Items",
};

constexpr AnalysisColumn kColumns[column::kCount] = {
    {column::kNumber, u"#", true, ColumnAlignment::kLeft, 100},
    {column::kSourceFolder, u"Source Folder", true, ColumnAlignment::kLeft, 250},
    {column::kSourceName, u"Source File Name", true, ColumnAlignment::kLeft, 200},
    {column::kSourceSize, u"Source File Size", true, ColumnAlignment::kRight, 100},
    {column::kSourceCrc, u"Source File CRC", true, ColumnAlignment::kCentre, 100},
    {column::kTargetFolder, u"Target Folder", true, ColumnAlignment::kLeft, 250},
    {column::kTargetName, u"Target File Name", true, ColumnAlignment::kLeft, 200},
    {column::kTargetCrc, u"Target File CRC", true, ColumnAlignment::kCentre, 100},
    {column::kTargetSize, u"Target File Size", true, ColumnAlignment::kRight, 100},
};

// Maps the four file groups to the action their NEW file entries carry, kCompress to kNew; groups
// 1 and 6 and any other value give kNone, which AddGroup reads as having no file rows.
ActionType ActionOf(AnalysisGroup group) {
  switch (group) {
    case AnalysisGroup::kSame: return ActionType::kSame;
    case AnalysisGroup::kCopyFromOld: return ActionType::kCpy1;
    case AnalysisGroup::kCopyFromNew: return ActionType::kCpy2;
    case AnalysisGroup::kUpdate: return ActionType::kUpd;
    case AnalysisGroup::kCompress: return ActionType::kNew;
    default: return ActionType::kNone;
  }
}

// True for groups 1 to 7 only; 0, kAllFilesFilter and out-of-range ids fail.
bool IsGroup(int32_t id) { return id >= 1 && id < kAnalysisGroupCount; }

// Right-aligned in at least five characters: 1 gives "    1", and wider numbers are not cut.
std::u16string RowNumber(int64_t n) { return Format(u"%5lld", n); }

// A folder entry's path is normally relative to the NEW folder already; one
// that still carries the root loses it, as a file's folder does.
std::u16string FolderEntryColumn(std::u16string_view path, std::u16string_view root) {
  // Absolute means a leading separator or a colon anywhere: "C:\new\empty" under root "C:\new"
  // gives "empty", while a relative "empty\deep\" only loses its trailing separator and becomes
  // "empty\deep".
  const bool absolute = (!path.empty() && IsPathSeparator(path[0])) || path.find(u':') != path.npos;
  return absolute ? RelativeFolder(path, root) : WithBackslashes(WithoutTrailingSeparators(path));
}

}  // namespace

std::u16string_view AnalysisGroupHeader(AnalysisGroup group) {
  const auto id = static_cast<int32_t>(group);
  // Out-of-range values give an empty view instead of reading past the table.
  return id >= 0 && id < kAnalysisGroupCount ? kGroupHeaders[id] : std::u16string_view();
}

std::span<const AnalysisColumn> AnalysisColumns() { return kColumns; }

std::u16string FormatByteCount(uint64_t bytes) {
  std::u16string digits = Format(u"%llu", bytes);
  // Commas go in from the right every three digits: "1234567" gets one at 4, giving "1234,567",
  // then one at 1, giving "1,234,567"; the loop stops once three or fewer digits remain in front,
  // so 999 stays plain.
  for (size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, 1, u',');
  return digits;
}

std::u16string FormatCrc(uint32_t crc) {
  // Any checksum other than 0 becomes eight upper-case hex digits with leading zeros.
  return crc == 0 ? std::u16string(kNotAvailable) : Format(u"%08X", crc);
}

std::u16string RelativeFolder(std::u16string_view folder, std::u16string_view root) {
  // An empty root matches nothing, so every folder gives an empty result.
  if (root.empty()) return {};
  // Both sides get backslashes and the root loses its trailing separators, so "C:\new\" and
  // "C:/new" both compare as "C:\new".
  const std::u16string normal_root(WithoutTrailingSeparators(WithBackslashes(root)));
  const std::u16string normal_folder = WithBackslashes(folder);
  if (!std::u16string_view(normal_folder).starts_with(normal_root)) return {};
  std::u16string_view rest = std::u16string_view(normal_folder).substr(normal_root.size());
  // "C:\new2\x" starts with "C:\new" but is not below it.
  if (rest.size() < 2 || rest[0] != u'\\') return {};
  rest.remove_prefix(1);
  // The folder's own trailing separators go too: "C:\new\a\b\" under "C:\new" gives "a\b".
  return std::u16string(WithoutTrailingSeparators(rest));
}

// Starts in the cleared state, so the filter holds only "No files" with id 0.
AnalysisListModel::AnalysisListModel() { Clear(); }

void AnalysisListModel::Clear() {
  results_ = {};
  filled_ = false;
  filters_ = {{u"No files", 0}};
  filter_ = 0;
  rows_.clear();
  group_totals_ = {};
  total_ = filtered_ = selected_ = {};
}

void AnalysisListModel::Fill(const AnalysisResults& results) {
  // Clearing first resets every total, so a second Fill does not add to the first one's counts.
  Clear();
  results_ = results;
  filled_ = true;
  filters_ = {{u"All Files", kAllFilesFilter}};
  std::vector<AnalysisRow> rows;
  // Group 0 is skipped, so its totals stay zero and it never appears in the filter.
  for (int32_t id = 1; id < kAnalysisGroupCount; ++id) {
    const auto group = static_cast<AnalysisGroup>(id);
    const size_t before = rows.size();
    AddGroup(group, rows);
    AnalysisTotals& totals = group_totals_[id];
    // Only the rows this group just appended are counted: the range from the size before AddGroup
    // to the size after it.
    for (size_t i = before; i < rows.size(); ++i) {
      ++totals.items;
      totals.bytes += rows[i].size;
    }
    total_.items += totals.items;
    total_.bytes += totals.bytes;
    // An empty group gets no filter entry, so the entries shift: without empty folders, entry 1 is
    // group 2.
    if (totals.items > 0) filters_.push_back({std::u16string(AnalysisGroupHeader(group)), id});
  }
  // The rows built for the totals become the shown rows directly, in the order
  // SelectFilter(kAllFilesFilter) would give.
  rows_ = std::move(rows);
  filter_ = kAllFilesFilter;
  Recount();
}

void AnalysisListModel::SelectFilter(int32_t id) {
  // The id is kept even when no entry offers it; the rows then stay empty.
  filter_ = id;
  rows_.clear();
  // Before any Fill no id shows rows. Each call reads the records afresh, so flags set through
  // SetChecked under another filter come back.
  if (filled_ && id == kAllFilesFilter) {
    for (int32_t g = 1; g < kAnalysisGroupCount; ++g) AddGroup(static_cast<AnalysisGroup>(g), rows_);
  } else if (filled_ && IsGroup(id)) {
    AddGroup(static_cast<AnalysisGroup>(id), rows_);
  }
  Recount();
}

void AnalysisListModel::Recount() {
  // Derived only from rows_, so it must run after every change to the shown rows or to their
  // checks.
  filtered_ = selected_ = {};
  for (const AnalysisRow& row : rows_) {
    ++filtered_.items;
    filtered_.bytes += row.size;
    if (row.checked) {
      ++selected_.items;
      selected_.bytes += row.size;
    }
  }
}

void AnalysisListModel::AddGroup(AnalysisGroup group, std::vector<AnalysisRow>& rows) const {
  if (group == AnalysisGroup::kEmptyFolders) {
    // A missing list gives no rows instead of failing.
    if (results_.folders == nullptr) return;
    int64_t n = 0;
    for (size_t i = 0; i < results_.folders->size(); ++i) {
      const FolderEntry& folder = (*results_.folders)[i];
      AnalysisRow row;
      row.group = group;
      row.kind = kFolderRecord;
      row.record = i;
      // A mark of 0 means included; any other value shows the row unchecked.
      row.checked = folder.remove_mark == 0;
      row.cells[column::kNumber] = RowNumber(++n);
      row.cells[column::kTargetFolder] = FolderEntryColumn(folder.relative_path, results_.target_root);
      row.cells[column::kTargetSize] = kNotAvailable;
      row.cells[column::kTargetCrc] = kNotAvailable;
      // The full path is built from the target root and the relative column computed just above.
      row.target_path = JoinPath(AsFolderRoot(results_.target_root), row.cells[column::kTargetFolder]);
      rows.push_back(std::move(row));
    }
  } else if (group == AnalysisGroup::kEmptyFiles) {
    if (results_.zero_size_files == nullptr) return;
    int64_t n = 0;
    for (size_t i = 0; i < results_.zero_size_files->size(); ++i) {
      const ZeroSizeFileEntry& file = (*results_.zero_size_files)[i];
      AnalysisRow row;
      row.group = group;
      row.kind = kZeroSizeRecord;
      row.record = i;
      row.checked = file.remove_mark == 0;
      row.cells[column::kNumber] = RowNumber(++n);
      // A directory outside the target root gives an empty folder cell.
      row.cells[column::kTargetFolder] = RelativeFolder(file.directory, results_.target_root);
      row.cells[column::kTargetName] = file.name;
      // row.size stays 0, so zero-size files add items but no bytes to the totals.
      row.cells[column::kTargetSize] = u"0";
      row.cells[column::kTargetCrc] = kNotAvailable;
      row.target_path = file.FullPath();
      rows.push_back(std::move(row));
    }
  } else if (ActionOf(group) != ActionType::kNone) {
    AddFileRows(group, ActionOf(group), rows);
  }
}

void AnalysisListModel::AddFileRows(AnalysisGroup group, ActionType action, std::vector<AnalysisRow>& rows) const {
  if (results_.new_files == nullptr) return;
  const std::vector<FileEntry>& new_files = *results_.new_files;
  // CPY2 copies another NEW file; the other copies and updates start from an OLD one.
  const std::vector<FileEntry>* sources = group == AnalysisGroup::kCopyFromNew ? results_.new_files
                                          : group == AnalysisGroup::kCompress  ? nullptr
                                                                               : results_.old_files;
  int64_t n = 0;
  for (size_t i = 0; i < new_files.size(); ++i) {
    const FileEntry& file = new_files[i];
    // One pass over every NEW file per group; entries whose action is kNone, such as an
    // unclassified file, land in no group.
    if (file.action != action) continue;
    AnalysisRow row;
    row.group = group;
    // The kind is the action's own value, which SetChecked uses to tell file rows from folder and
    // zero-size rows.
    row.kind = static_cast<uint32_t>(action);
    row.record = i;
    // Only the low byte of the mark decides the check.
    row.checked = (file.remove_mark & 0xFF) == 0;
    row.size = file.size;
    row.cells[column::kNumber] = RowNumber(++n);
    row.cells[column::kTargetFolder] = RelativeFolder(file.directory, results_.target_root);
    row.cells[column::kTargetName] = file.name;
    row.cells[column::kTargetSize] = FormatByteCount(file.size);
    row.cells[column::kTargetCrc] = FormatCrc(file.crc);
    row.target_path = file.FullPath();
    // A negative or out-of-range matched index, or a group without sources, leaves the source
    // cells and source_path empty.
    if (sources != nullptr && file.matched_index >= 0 && static_cast<size_t>(file.matched_index) < sources->size()) {
      const FileEntry& source = (*sources)[static_cast<size_t>(file.matched_index)];
      // Relative to the OLD root even for CPY2, whose source lies in the NEW folder, so such a
      // source's folder cell comes out empty.
      row.cells[column::kSourceFolder] = RelativeFolder(source.directory, results_.source_root);
      row.cells[column::kSourceName] = source.name;
      row.cells[column::kSourceSize] = FormatByteCount(source.size);
      row.cells[column::kSourceCrc] = FormatCrc(source.crc);
      row.source_path = source.FullPath();
    }
    rows.push_back(std::move(row));
  }
}

bool AnalysisListModel::SetChecked(size_t index, bool checked) {
  // An index past the shown rows is refused without changing anything.
  if (index >= rows_.size()) return false;
  AnalysisRow& row = rows_[index];
  row.checked = checked;
  // Unchecking writes 1 and checking writes 0, replacing the record's whole mark.
  const uint8_t mark = checked ? 0 : 1;
  // The row's kind picks the list its record index refers to. A record no longer in that list is
  // left alone, but the row's check and the totals still change.
  if (row.kind == kFolderRecord) {
    if (results_.folders != nullptr && row.record < results_.folders->size())
      (*results_.folders)[row.record].remove_mark = mark;
  } else if (row.kind == kZeroSizeRecord) {
    if (results_.zero_size_files != nullptr && row.record < results_.zero_size_files->size())
      (*results_.zero_size_files)[row.record].remove_mark = mark;
  } else if (results_.new_files != nullptr && row.record < results_.new_files->size()) {
    (*results_.new_files)[row.record].remove_mark = mark;
  }
  Recount();
  return true;
}

const AnalysisTotals& AnalysisListModel::group_total(AnalysisGroup group) const {
  const auto id = static_cast<int32_t>(group);
  // Out-of-range groups read entry 0, which Fill never adds to, so they report zero.
  return group_totals_[id >= 0 && id < kAnalysisGroupCount ? id : 0];
}

std::u16string AnalysisListModel::GroupFooter(AnalysisGroup group) const {
  const AnalysisTotals& totals = group_total(group);
  if (group == AnalysisGroup::kEmptyFolders) return Format(u"%lld empty folder(s)", totals.items);
  if (group == AnalysisGroup::kEmptyFiles) return Format(u"%lld zero size file(s)", totals.items);
  return Format(u"%lld items(s) %s byte(s)", totals.items, FormatByteCount(totals.bytes));
}

std::u16string AnalysisListModel::CountLine(const AnalysisTotals& totals) {
  // With zero bytes the byte part is left out.
  if (totals.bytes == 0) return Format(u"%lld item(s)", totals.items);
  return Format(u"%lld item(s),  %s bytes", totals.items, FormatByteCount(totals.bytes));
}

RowDetails AnalysisListModel::Details(size_t index) const {
  // No bounds check here: the index must name a shown row.
  const AnalysisRow& row = rows_[index];
  return {row.checked ? u"Yes" : u"No", row.target_path,
          row.source_path.empty() ? std::u16string(kNotAvailable) : row.source_path};
}

std::u16string AnalysisListModel::ClickedSourceText(size_t index) const {
  const AnalysisRow& row = rows_[index];
  // Joined even when the cells are empty, so a row without a source gives a lone backslash.
  return row.cells[column::kSourceFolder] + u'\\' + row.cells[column::kSourceName];
}

std::u16string AnalysisListModel::ClickedTargetText(size_t index) const {
  const AnalysisRow& row = rows_[index];
  return row.cells[column::kTargetFolder] + u'\\' + row.cells[column::kTargetName];
}

}  // namespace bw::builder
