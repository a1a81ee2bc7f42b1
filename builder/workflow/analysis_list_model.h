// The analysis list as data: every item a folder analysis classified, sorted
// into seven groups of rows with nine text columns, with the filter, the
// totals and the check boxes. Unchecking a row sets the exclusion flag of the
// result record behind it, in the caller's lists, so the build leaves the item
// out; the flags live in those records and therefore survive filter changes
// and reach the build. A window renders the rows; a command line or a test
// reads them. Nothing here draws, and nothing runs on another thread: one
// thread at a time uses a model and the lists it was filled from.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "package/file_entry.h"

namespace bw::builder {

enum class AnalysisGroup : int32_t {
  kNoFilter = 0,      // kept empty
  kEmptyFolders = 1,  // folder entries
  kSame = 2,          // SAME files
  kCopyFromOld = 3,   // CPY1 files
  kCopyFromNew = 4,   // CPY2 files
  kUpdate = 5,        // UPD files
  kEmptyFiles = 6,    // zero-size file entries
  kCompress = 7,      // NEW files
};
inline constexpr int32_t kAnalysisGroupCount = 8;
// The filter entry that shows every group.
inline constexpr int32_t kAllFilesFilter = 100;

// "Group   I - Empty Folders", ..., "Group VII - Compress Items"; "No filter" for 0.
std::u16string_view AnalysisGroupHeader(AnalysisGroup group);

enum class ColumnAlignment : uint8_t { kLeft, kRight, kCentre };

struct AnalysisColumn {
  size_t position;  // where the column goes, and its index in AnalysisRow::cells
  std::u16string_view title;
  bool visible;
  ColumnAlignment alignment;
  int32_t width;  // pixels
};

// Column positions.
namespace column {
inline constexpr size_t kNumber = 0;
inline constexpr size_t kSourceFolder = 1;
inline constexpr size_t kSourceName = 2;
inline constexpr size_t kSourceSize = 3;
inline constexpr size_t kSourceCrc = 4;
inline constexpr size_t kTargetFolder = 5;
inline constexpr size_t kTargetName = 6;
inline constexpr size_t kTargetSize = 7;
inline constexpr size_t kTargetCrc = 8;
inline constexpr size_t kCount = 9;
}  // namespace column

// The nine columns in the order of the column table, which lists "Target File
// CRC" before "Target File Size"; each one's position says where it goes.
std::span<const AnalysisColumn> AnalysisColumns();

// Below 1000 the plain number, above it groups of three digits separated by
// commas: 1234567 gives "1,234,567".
std::u16string FormatByteCount(uint64_t bytes);
// "%08X", or "N/A" for a checksum of 0 (not computed).
std::u16string FormatCrc(uint32_t crc);
// `folder` below `root`, without a leading separator: empty when the folder is
// the root itself or lies elsewhere. Both separators count, and a root with or
// without a final separator gives the same result ("C:\new2" is not below
// "C:\new").
std::u16string RelativeFolder(std::u16string_view folder, std::u16string_view root);

// The caller's results of one analysis. The model keeps the pointers: the
// lists must outlive it (or the next Fill or Clear), and a change to them
// calls for a new Fill.
struct AnalysisResults {
  std::vector<FileEntry>* new_files = nullptr;
  const std::vector<FileEntry>* old_files = nullptr;
  std::vector<FolderEntry>* folders = nullptr;
  std::vector<ZeroSizeFileEntry>* zero_size_files = nullptr;
  std::u16string source_root;  // the OLD folder
  std::u16string target_root;  // the NEW folder
};

// What a row's record is: a folder entry, a zero-size entry, or a NEW file
// entry (then the kind is its action's value).
inline constexpr uint32_t kFolderRecord = 1;
inline constexpr uint32_t kZeroSizeRecord = 32;

struct AnalysisRow {
  AnalysisGroup group = AnalysisGroup::kNoFilter;
  uint32_t kind = 0;
  size_t record = 0;     // position of the record in its list
  bool checked = true;   // not excluded
  uint64_t size = 0;     // the NEW file's size; 0 for folders and zero-size files
  std::array<std::u16string, column::kCount> cells;  // by column position
  std::u16string target_path;  // the item's full path
  std::u16string source_path;  // the source-side file's full path; empty when there is none
};

struct AnalysisTotals {
  int64_t items = 0;
  uint64_t bytes = 0;

  bool operator==(const AnalysisTotals&) const = default;
};

struct FilterEntry {
  std::u16string text;
  int32_t id;  // kAllFilesFilter or a group
};

// The lines shown for the focused row.
struct RowDetails {
  std::u16string in_use;            // "File is in use:" "Yes" (checked) or "No"
  std::u16string target_selection;  // the item's full path
  std::u16string source_link;       // the source-side file's full path, or "N/A"
};

class AnalysisListModel {
 public:
  // Empty, with the one filter entry "No files".
  AnalysisListModel();

  // After a successful analysis: the filter offers "All Files" and the
  // header of every group that has rows, and every group is shown.
  void Fill(const AnalysisResults& results);
  // After a failed or stopped analysis: as a new model.
  void Clear();

  const std::vector<FilterEntry>& filters() const { return filters_; }
  // Shows the rows of one group, or of all for kAllFilesFilter, read afresh
  // from the records (so they carry the current exclusion flags). An id the
  // filter does not offer shows nothing.
  void SelectFilter(int32_t id);
  int32_t filter() const { return filter_; }

  // The rows shown, groups in order 1 to 7, each in list order. Row numbers
  // (column 0) start at 1 in every group.
  const std::vector<AnalysisRow>& rows() const { return rows_; }

  // Checks or unchecks a shown row: sets or clears the exclusion flag of the
  // record behind it (ignored when the record is no longer in its list) and
  // updates the selected totals. False when there is no such row.
  bool SetChecked(size_t row, bool checked);

  // Every row of every group; the rows shown; the checked rows shown.
  const AnalysisTotals& total() const { return total_; }
  const AnalysisTotals& filtered() const { return filtered_; }
  const AnalysisTotals& selected() const { return selected_; }
  // One group's rows, whether shown or not.
  const AnalysisTotals& group_total(AnalysisGroup group) const;
  // "%lld empty folder(s)", "%lld zero size file(s)" or "%lld items(s) %s byte(s)".
  std::u16string GroupFooter(AnalysisGroup group) const;

  // "%lld item(s),  %s bytes", or "%lld item(s)" when the bytes are 0.
  static std::u16string CountLine(const AnalysisTotals& totals);

  // REQUIRES: row < rows().size()
  RowDetails Details(size_t row) const;
  // What a click on the row remembers: the source (columns 1 and 2) and the
  // target (columns 5 and 6), each joined with a backslash.
  std::u16string ClickedSourceText(size_t row) const;
  std::u16string ClickedTargetText(size_t row) const;

 private:
  void AddGroup(AnalysisGroup group, std::vector<AnalysisRow>& rows) const;
  void AddFileRows(AnalysisGroup group, ActionType action, std::vector<AnalysisRow>& rows) const;
  void Recount();

  AnalysisResults results_;
  bool filled_ = false;
  std::vector<FilterEntry> filters_;
  int32_t filter_ = 0;
  std::vector<AnalysisRow> rows_;
  std::array<AnalysisTotals, kAnalysisGroupCount> group_totals_{};
  AnalysisTotals total_;
  AnalysisTotals filtered_;
  AnalysisTotals selected_;
};

}  // namespace bw::builder
