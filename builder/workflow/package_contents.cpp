/*
 * Turns the lists section of a package into PackageContents and reports on it. ReadPackageContents
 * reads the section and records its coded size and end position. It then decodes the old, new,
 * empty-folder and zero-size lists in that order, stopping at the first failure with a sentence in
 * `why` and the matching decoder code. CountAction, SourcePath and the Report functions work from
 * the decoded lists. Actions are matched by display name, and an action without a label is named
 * "none".
 */
#include "builder/workflow/package_contents.h"

#include <cstdio>

#include "core/text/path.h"
#include "core/text/utf16.h"
#include "package/lists_section.h"

namespace bw::builder {
namespace {

// The decoder's result codes for the same damage, so `info` names the number
// `apply` would give.
constexpr uint32_t kBadLists = 4133;
// The codes run on from 4133 in the same order as the decoding steps below.
constexpr uint32_t kBadOldList = 4134;
constexpr uint32_t kBadNewList = 4135;
constexpr uint32_t kBadEmptyFolders = 4136;
constexpr uint32_t kBadZeroSize = 4137;

std::string CrcText(uint32_t crc) {
  // Eight hex digits and the terminator fit in 12 characters.
  char text[12];
  // Upper-case and zero-padded: 0x1A2B gives "00001A2B".
  std::snprintf(text, sizeof text, "%08X", crc);
  return text;
}

}  // namespace

std::string ActionName(ActionType action) {
  const char16_t* label = ActionLabel(action);
  // A null label becomes empty text, which is then shown as "none".
  const std::string text = Utf16ToUtf8(label == nullptr ? u"" : label);
  return text.empty() ? "none" : text;
}

uint32_t ReadPackageContents(package::ByteSource& in, const std::string& package_name, PackageContents& out,
                             std::string& why) {
  const std::string next = "; the package is damaged, build or download it again";
  package::ListsSection lists;
  if (package::ReadListsSection(in, lists) != 0) {
    why = "the file lists of " + package_name + " cannot be read" + next;
    return kBadLists;
  }
  // The sizes of the four coded lists, summed before any decoding.
  out.coded_bytes =
      lists.old_files.size() + lists.new_files.size() + lists.empty_folders.size() + lists.zero_size_files.size();
  // The end position is taken right after reading the section, so it is set even when a later
  // decode fails.
  out.end = in.Position();
  // On a failure, the lists already decoded stay in `out` and `why` holds the reason.
  if (package::DecodeFileList(lists.old_files, out.old_list) != 0) {
    why = "the OLD file list of " + package_name + " cannot be decoded" + next;
    return kBadOldList;
  }
  if (package::DecodeFileList(lists.new_files, out.new_list) != 0) {
    why = "the NEW file list of " + package_name + " cannot be decoded" + next;
    return kBadNewList;
  }
  if (package::DecodeEmptyFolderList(lists.empty_folders, out.empty_folders) != 0) {
    why = "the empty-folder list of " + package_name + " cannot be decoded" + next;
    return kBadEmptyFolders;
  }
  if (package::DecodeZeroSizeFileList(lists.zero_size_files, out.zero_size_files) != 0) {
    why = "the zero-size file list of " + package_name + " cannot be decoded" + next;
    return kBadZeroSize;
  }
  return 0;
}

ActionCount CountAction(const PackageContents& contents, const char* action_name) {
  ActionCount count;
  for (const FileEntry& f : contents.new_list.files) {
    // Only NEW entries are counted; matching by name puts every action without a label under
    // "none".
    if (ActionName(f.action) != action_name) continue;
    ++count.files;
    count.bytes += f.size;
  }
  return count;
}

std::string DisplayPath(const FileEntry& entry) { return ForDisplay(Utf16ToUtf8(entry.FullPath())); }

std::string SourcePath(const PackageContents& contents, const FileEntry& entry) {
  // Going through uint32_t turns a negative 32-bit index such as -1 into 4294967295, which fails
  // the bound check and gives an empty source.
  const auto m = static_cast<size_t>(static_cast<uint32_t>(entry.matched_index));
  switch (entry.action) {
    // SAME, UPD and CPY1 point into the OLD list; CPY2 points at another entry of the NEW list.
    case ActionType::kSame:
    case ActionType::kUpd:
    case ActionType::kCpy1:
      return m < contents.old_list.files.size() ? DisplayPath(contents.old_list.files[m]) : std::string();
    case ActionType::kCpy2:
      return m < contents.new_list.files.size() ? DisplayPath(contents.new_list.files[m]) : std::string();
    default: return {};
  }
}

void ReportCounts(Report& report, const PackageContents& contents) {
  report.BeginObject("counts");
  // Each name in kActionNames gets a totals line, even when it has zero files.
  for (const char* action : kActionNames) {
    const ActionCount c = CountAction(contents, action);
    report.Totals(action, c.files, c.bytes);
  }
  report.Field("zero-size files", uint64_t{contents.zero_size_files.size()});
  report.Field("empty folders", uint64_t{contents.empty_folders.size()});
  report.End();
}

void ReportLists(Report& report, const PackageContents& contents) {
  report.BeginArray("NEW files (action, size, CRC-32C, path, source)");
  for (const FileEntry& f : contents.new_list.files) {
    report.BeginObject("");
    report.Field("action", ActionName(f.action));
    report.Field("size", f.size);
    report.Field("crc32c", CrcText(f.crc));
    report.Field("path", DisplayPath(f));
    // The text rows leave out a source at the file's own path (SAME, UPD).
    const std::string source = SourcePath(contents, f);
    // JSON always carries a non-empty source; a text row shows it only when it differs from the
    // file's own path, and then with a "<- " prefix.
    if (!source.empty() && (report.json() || source != DisplayPath(f)))
      report.Field("source", report.json() ? source : "<- " + source);
    report.End();
  }
  report.End();
  report.BeginArray("OLD files (size, CRC-32C, path)");
  for (const FileEntry& f : contents.old_list.files) {
    report.BeginObject("");
    report.Field("size", f.size);
    report.Field("crc32c", CrcText(f.crc));
    report.Field("path", DisplayPath(f));
    report.End();
  }
  report.End();
  report.BeginArray("empty folders");
  // Each empty folder becomes one path field in the array.
  for (const FolderEntry& f : contents.empty_folders) report.Field("path", ForDisplay(Utf16ToUtf8(f.relative_path)));
  report.End();
  report.BeginArray("zero-size files");
  for (const ZeroSizeFileEntry& f : contents.zero_size_files)
    report.Field("path", ForDisplay(Utf16ToUtf8(f.FullPath())));
  report.End();
}

}  // namespace bw::builder
