// The four lists of a package (OLD files, NEW files, empty folders, zero-size
// files) and how `info` and `analyze` report them: the same counts, the same
// entries and the same names, whether the lists come from a finished package
// or from the preview of one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "builder/workflow/report.h"
#include "package/byte_source.h"
#include "package/file_entry.h"
#include "package/path_lists.h"

namespace bw::builder {

struct PackageContents {
  package::DecodedFileList old_list;
  package::DecodedFileList new_list;
  std::vector<FolderEntry> empty_folders;
  std::vector<ZeroSizeFileEntry> zero_size_files;
  uint64_t coded_bytes = 0;  // the four lists as coded, before the section's entropy coding
  uint64_t end = 0;          // position right after the lists section
};

// The action names of the reports, in report order.
inline constexpr const char* kActionNames[] = {"NEW", "UPD", "SAME", "CPY1", "CPY2"};

// "NEW", "UPD", "SAME", "CPY1", "CPY2", or "none".
std::string ActionName(ActionType action);

// Reads the lists section at the current position of `in`. On failure
// returns the decoder's result code for it and a sentence in `why` naming
// `package_name` (quoted).
uint32_t ReadPackageContents(package::ByteSource& in, const std::string& package_name, PackageContents& out,
                             std::string& why);

// Files and bytes per action.
struct ActionCount {
  uint64_t files = 0;
  uint64_t bytes = 0;
};
ActionCount CountAction(const PackageContents& contents, const char* action_name);

// "counts": files and bytes per action, then the zero-size files and empty
// folders.
void ReportCounts(Report& report, const PackageContents& contents);
// "new_files", "old_files", "empty_folders" and "zero_size_files". A NEW
// entry names its source: the OLD file for SAME, UPD and CPY1, the NEW file
// it copies for CPY2. Paths are relative, with this OS's separators.
void ReportLists(Report& report, const PackageContents& contents);

// The path of a list entry relative to its root, as this OS writes it.
std::string DisplayPath(const FileEntry& entry);
// The source of a NEW entry (see ReportLists); empty when it has none.
std::string SourcePath(const PackageContents& contents, const FileEntry& entry);

}  // namespace bw::builder
