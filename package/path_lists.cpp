/*
 * Codes the package path lists to and from byte buffers. A file list is built in two steps.
 * BuildListCoding gives each distinct relative folder a 1-based index, and WriteFileList emits the
 * folder table, longest path first, followed by file records that refer to those indexes;
 * EncodeFileList chains the two. The empty-folder and zero-size lists are flat records of
 * attributes, two time words and a path, read through one shared template. Writers reserve a size
 * estimate before appending, and readers check record counts against the bytes remaining before
 * allocating. FindUnsafePath and IsSafeBackupText vet decoded paths afterwards.
 */
#include "package/path_lists.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <unordered_map>

#include "core/narration/narration.h"
#include "core/text/path.h"
#include "package/byte_io.h"
#include "package/format_constants.h"
#include "package/result_codes.h"

namespace bw::package {
namespace {

// Both caps come from the u16 length and count prefixes. Callers check against them before
// writing, because the static_cast in AppendText would otherwise truncate silently.
constexpr size_t kMaxTextUnits = std::numeric_limits<uint16_t>::max();
constexpr size_t kMaxSmallListCount = std::numeric_limits<uint16_t>::max();

// A text of n units takes 2n + 3 bytes (u16 length, the units, one zero byte), so "bin" takes 9
// bytes. The record-size arithmetic in the writers and readers relies on this.
void AppendText(std::vector<uint8_t>& out, std::u16string_view text) {
  AppendU16(out, static_cast<uint16_t>(text.size()));
  AppendUtf16(out, text);
  AppendU8(out, 0);
}

// Reads a length-prefixed text and its zero byte.
bool ReadText(ByteReader& in, std::u16string& text) {
  uint16_t length = 0;
  // The trailing zero byte is skipped, not checked. The && chain stops at the first short read, so
  // a truncated text fails as a whole.
  return in.ReadU16(length) && in.ReadUtf16(length, text) && in.Skip(1);
}

// Reserves `bytes` or reports failure instead of throwing.
bool TryReserve(std::vector<uint8_t>& out, uint64_t bytes) {
  // A uint64 estimate too large for the vector surfaces as length_error, and a memory shortage as
  // bad_alloc. Both become false so that each writer can return its own allocation code.
  try {
    out.reserve(static_cast<size_t>(bytes));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

}  // namespace

std::u16string RelativeFolder(std::u16string_view directory, std::u16string_view root) {
  // The directory has no trailing separator, the root exactly one.
  if (root.empty() || directory.size() < root.size()) return {};
  if (directory.size() + 1 == root.size()) return {};  // the root itself
  // The prefix compare is by code units and case-sensitive. For example, "C:\newer" against root
  // "C:\new\" fails here and yields empty, while "C:\new\bin" yields "bin". A directory shorter
  // than the root, such as the root spelled without its separator, already returned empty above.
  if (directory.substr(0, root.size()) != root) return {};
  return std::u16string(directory.substr(root.size()));
}

uint32_t BuildListCoding(const std::vector<FileEntry>& entries, std::u16string_view root,
                         ListKind kind, ListCoding& coding) {
  Print(u"\n Compressing File Paths, %zu items...", entries.size());
  if (root.empty()) {
    Print(u"\n Some errors occured!");
    return kListCoderNoRoot;
  }
  // Resetting only after the root check means a kListCoderNoRoot return leaves `coding` untouched,
  // while a reused ListCoding never keeps stale folders.
  coding = ListCoding{};
  coding.kind = kind;
  coding.folder_index.reserve(entries.size());
  // Maps each relative folder text to its index so that repeats reuse the first index. Entries
  // directly in the root, or outside it, get index 0 and no table slot.
  std::unordered_map<std::u16string, uint16_t> index_of;
  for (const FileEntry& entry : entries) {
    std::u16string folder = RelativeFolder(entry.directory, root);
    uint16_t index = 0;
    if (!folder.empty()) {
      auto it = index_of.find(folder);
      if (it == index_of.end()) {
        // Index 0 is taken by the root, so at most 65535 folders fit in a u16 index.
        if (coding.folders.size() >= std::numeric_limits<uint16_t>::max()) return kFileListOverflow;
        coding.folders.push_back(folder);
        // The index is the table size after the push, so the first folder gets index 1 and folder
        // k sits at folders[k - 1].
        index = static_cast<uint16_t>(coding.folders.size());
        index_of.emplace(std::move(folder), index);
      } else {
        index = it->second;
      }
    }
    Print(u"\n File  : {Index: %3d} %-85s   %-20s", index,
          index == 0 ? std::u16string_view() : std::u16string_view(coding.folders[index - 1]),
          entry.name);
    coding.folder_index.push_back(index);
  }
  Print(u"\n Files : %zu", entries.size());
  // Both counts always match, since every new folder is pushed to the table and inserted into the
  // map together.
  Print(u"\n Folders : %d   Map: %d\n", static_cast<int>(coding.folders.size()),
        static_cast<int>(index_of.size()));
  return kOk;
}

uint32_t WriteFileList(const std::vector<FileEntry>& entries, const ListCoding& coding,
                       std::vector<uint8_t>& out) {
  const bool is_new = coding.kind == ListKind::kNew;
  // folder_index[i] must belong to entries[i]. A coding built from other entries is refused here
  // before anything is written.
  if (coding.folder_index.size() != entries.size()) return kFileListOverflow;
  Print(u"\n\n Writing compressed elements to Buffer: ");

  // The estimate is 12 plus 2n + 21 per folder and 2n + 29 (+3 for NEW) per file. Each of these
  // exceeds the real sizes (10 for the header, 2n + 5 per folder, 2n + 25 or 2n + 28 per file).
  // Example: one NEW file "file.txt" in folder "sub" gives an estimate of 12 + 27 + 48 = 87
  // against 65 bytes written.
  uint64_t estimate = 8 + 4;
  for (const auto& folder : coding.folders) estimate += 2 * uint64_t{folder.size()} + 21;
  for (const auto& entry : entries) estimate += 2 * uint64_t{entry.name.size()} + 29 + (is_new ? 3 : 0);
  out.clear();
  // The extra 4096 bytes keep the appends below from reallocating.
  if (!TryReserve(out, estimate + 4096)) return kFileListAllocFailed;

  // Longest folder path first; each record names its own index, so ties may
  // fall in any order.
  std::vector<uint16_t> order(coding.folders.size());
  // Holds 1-based folder indexes. The stable sort by descending length keeps equal lengths in
  // index order; for "bin" and "data\deep\er" the order becomes {2, 1}.
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint16_t>(i + 1);
  std::stable_sort(order.begin(), order.end(), [&](uint16_t a, uint16_t b) {
    return coding.folders[a - 1].size() > coding.folders[b - 1].size();
  });

  AppendU16(out, is_new ? kNewListTag : kOldListTag);
  AppendU32(out, static_cast<uint32_t>(coding.folders.size()));
  Print(u"\n Writting %lld elements [folders]", static_cast<long long>(coding.folders.size()));
  for (uint16_t index : order) {
    const std::u16string& folder = coding.folders[index - 1];
    // On any failure return, `out` keeps the partial buffer written so far.
    if (folder.size() > kMaxTextUnits) return kFileListOverflow;
    AppendU16(out, index);
    AppendText(out, folder);
  }
  AppendU32(out, static_cast<uint32_t>(entries.size()));
  Print(u"\n Writting %lld elements [files]", static_cast<long long>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const FileEntry& e = entries[i];
    if (e.name.size() > kMaxTextUnits) return kFileListOverflow;
    if (is_new) {
      // Only NEW records carry these three bytes. matched_index is cast to u16, so 65535 is the
      // largest value that round-trips.
      AppendU8(out, static_cast<uint8_t>(e.action));
      AppendU16(out, static_cast<uint16_t>(e.matched_index));
    }
    // Only the low 32 bits of the size are stored. For example, 5 << 30 (0x140000000) is written
    // as 0x40000000.
    AppendU32(out, static_cast<uint32_t>(e.size));
    AppendU32(out, e.crc);
    AppendU32(out, e.attributes);
    AppendU32(out, e.write_time_low);
    AppendU32(out, e.write_time_high);
    AppendU16(out, coding.folder_index[i]);
    AppendText(out, e.name);
  }
  Print(u"\n Finalizing list, %d bytes written.\n", static_cast<int>(out.size()));
  if (out.size() >= estimate) return kFileListOverflow;
  return kOk;
}

uint32_t EncodeFileList(const std::vector<FileEntry>& entries, std::u16string_view root,
                        ListKind kind, std::vector<uint8_t>& out,
                        std::vector<std::u16string>* folders_out) {
  ListCoding coding;
  if (uint32_t r = BuildListCoding(entries, root, kind, coding); r != kOk) return r;
  if (uint32_t r = WriteFileList(entries, coding, out); r != kOk) return r;
  // The folder table is handed over only on success; on a failure `folders_out` is left as it was.
  if (folders_out != nullptr) *folders_out = std::move(coding.folders);
  return kOk;
}

uint32_t WriteEmptyFolderList(const std::vector<FolderEntry>& folders, bool processed,
                              std::vector<uint8_t>& out) {
  Print(u"\n Writing empty folders list to buffer, %zu items... {write: %d}", folders.size(),
        processed ? 1 : 0);
  // The estimate is 8 plus 2n + 17 per record, against 4 plus 2n + 15 actually written. A skipped
  // list writes 2 bytes against an estimate of 4.
  uint64_t estimate = 4;
  if (processed) {
    estimate = 8;
    for (const auto& f : folders) estimate += 2 * uint64_t{f.relative_path.size()} + 17;
  }
  out.clear();
  if (!TryReserve(out, estimate + 256)) return kEmptyFoldersAllocFailed;
  AppendU16(out, processed ? kEmptyFoldersTag : kEmptyFoldersSkippedTag);
  if (processed) {
    // The count check comes after the tag is appended, so an overflow return leaves the tag in
    // `out`.
    if (folders.size() > kMaxSmallListCount) return kEmptyFoldersOverflow;
    AppendU16(out, static_cast<uint16_t>(folders.size()));
    for (const auto& f : folders) {
      if (f.relative_path.size() > kMaxTextUnits) return kEmptyFoldersOverflow;
      AppendU32(out, f.attributes);
      AppendU32(out, f.write_time_low);
      AppendU32(out, f.write_time_high);
      AppendText(out, f.relative_path);
    }
  }
  Print(u"\n Finaling empty folder list, %d bytes.\n", static_cast<int>(out.size()));
  if (out.size() >= estimate) return kEmptyFoldersOverflow;
  return kOk;
}

uint32_t WriteZeroSizeFileList(const std::vector<ZeroSizeFileEntry>& files,
                               std::u16string_view new_root, bool processed,
                               std::vector<uint8_t>& out) {
  Print(u"\n Writing empty files list to buffer, %zu items... {write: %d}", files.size(),
        processed ? 1 : 0);
  std::vector<std::u16string> paths;
  uint64_t estimate = 4;
  if (processed) {
    estimate = 8;
    paths.reserve(files.size());
    for (const auto& f : files) {
      // A file outside `new_root` or directly in it keeps just its name. Otherwise the relative
      // folder and the name are joined by a backslash, e.g. "D:\new\logs" + "empty.log" becomes
      // "logs\empty.log".
      std::u16string path = RelativeFolder(f.directory, new_root);
      if (!path.empty()) path += u'\\';
      path += f.name;
      // Each record is estimated at 2n + 19 bytes against 12 + 2n + 3 written.
      estimate += 2 * uint64_t{path.size()} + 19;
      paths.push_back(std::move(path));
    }
  }
  out.clear();
  if (!TryReserve(out, estimate + 256)) return kZeroSizeAllocFailed;
  AppendU16(out, processed ? kZeroSizeFilesTag : kZeroSizeFilesSkippedTag);
  if (processed) {
    Print(u"\n Writting %lld empty file items", static_cast<long long>(files.size()));
    if (files.size() > kMaxSmallListCount) return kZeroSizeListResult;
    AppendU16(out, static_cast<uint16_t>(files.size()));
    for (size_t i = 0; i < files.size(); ++i) {
      if (paths[i].size() > kMaxTextUnits) return kZeroSizeListResult;
      AppendU32(out, files[i].attributes);
      AppendU32(out, files[i].write_time_low);
      AppendU32(out, files[i].write_time_high);
      AppendText(out, paths[i]);
    }
  }
  Print(u"\n Finaling empty files list, %d bytes.\n", static_cast<int>(out.size()));
  if (out.size() >= estimate) return kZeroSizeListResult;
  return kOk;
}

uint32_t DecodeFileList(std::span<const uint8_t> buffer, DecodedFileList& out) {
  Print(u"\n Decoding list");
  // `out` is reset first. A failure part way through leaves the folders and files decoded up to
  // that point.
  out = DecodedFileList{};
  if (buffer.empty()) return kNoFileList;
  ByteReader in(buffer);
  uint16_t tag = 0;
  if (!in.ReadU16(tag)) return kNoFileList;
  if (tag != kOldListTag && tag != kNewListTag) return kFileListBadTag;
  out.kind = tag == kNewListTag ? ListKind::kNew : ListKind::kOld;
  const bool is_new = out.kind == ListKind::kNew;

  // The smallest folder record is a u16 index plus an empty text (2 + 3 bytes). Bounding the count
  // by remaining / 5 ties the allocation below to the buffer size; a header claiming 1000 folders
  // with no bytes left is refused.
  constexpr size_t kMinFolderRecord = 5;
  uint32_t folder_count = 0;
  if (!in.ReadU32(folder_count)) return kNoFileList;
  if (folder_count > kMaxListRecords) return kTooManyFolders;
  if (folder_count > in.Remaining() / kMinFolderRecord) return kNoFileList;
  // The table is sized count + kFolderTableSpareSlots so that every accepted index from 1 to count
  // has a slot. Slot 0 stays empty as the root.
  out.folders.assign(size_t{folder_count} + kFolderTableSpareSlots, std::u16string());
  for (uint32_t i = 0; i < folder_count; ++i) {
    uint16_t index = 0;
    std::u16string path;
    if (!in.ReadU16(index) || !ReadText(in, path)) return kNoFileList;
    // Index 0 and indexes above the count are dropped while the reader still advances. A repeated
    // index overwrites the earlier path.
    if (index > folder_count || index == 0) continue;
    out.folders[index] = std::move(path);
  }

  // A file record holds five u32 fields, a u16 folder index and an empty text, which is 25 bytes;
  // NEW adds a u8 action and a u16 matched index, for 28.
  const size_t min_file_record = is_new ? 28 : 25;
  uint32_t file_count = 0;
  if (!in.ReadU32(file_count)) return kNoFileList;
  if (file_count > kMaxListRecords) return kTooManyFiles;
  if (file_count > in.Remaining() / min_file_record) return kNoFileList;
  out.files.reserve(file_count);
  for (uint32_t i = 0; i < file_count; ++i) {
    FileEntry e;
    uint8_t action = 0;
    uint16_t matched = 0;
    uint32_t size = 0;
    uint16_t folder = 0;
    // The NEW prefix is read before the fixed fields, in the same order the writer appends them.
    // For OLD lists, action and matched index stay 0.
    if (is_new && (!in.ReadU8(action) || !in.ReadU16(matched))) return kNoFileList;
    if (!in.ReadU32(size) || !in.ReadU32(e.crc) || !in.ReadU32(e.attributes) ||
        !in.ReadU32(e.write_time_low) || !in.ReadU32(e.write_time_high) || !in.ReadU16(folder) ||
        !ReadText(in, e.name))
      return kNoFileList;
    e.size = size;
    e.action = static_cast<ActionType>(action);
    e.matched_index = matched;
    // The directory is the relative folder text from the table. Index 0, an out-of-range index or
    // an unfilled slot leaves it empty.
    if (folder != 0 && folder < out.folders.size()) e.directory = out.folders[folder];
    Print(u"\n Decoded file: %s", e.name);
    out.files.push_back(std::move(e));
  }
  Print(u"\n Done decoding list.\n");
  return kOk;
}

namespace {

// Shared body of the two small-list readers: attributes, times and a path
// per record. Returns the record paths through `visit`.
template <typename Visit>
uint32_t DecodeSmallList(std::span<const uint8_t> buffer, uint16_t skipped_tag, uint16_t tag,
                         uint32_t bad_tag_code, const char16_t* item_text, Visit visit) {
  if (buffer.empty()) return kNoSmallList;
  ByteReader in(buffer);
  uint16_t stored_tag = 0;
  if (!in.ReadU16(stored_tag)) return kNoSmallList;
  // A skipped tag ends decoding with no records, whatever bytes follow it.
  if (stored_tag == skipped_tag) return kOk;
  if (stored_tag != tag) return bad_tag_code;
  uint16_t count = 0;
  if (!in.ReadU16(count)) return kNoSmallList;
  // The smallest record is three u32 fields plus an empty text, 12 + 3 bytes. As in
  // DecodeFileList, this bounds the count by the remaining bytes.
  constexpr size_t kMinRecord = 15;
  if (count > in.Remaining() / kMinRecord) return kNoSmallList;
  for (int i = 0; i < count; ++i) {
    uint32_t attributes = 0, low = 0, high = 0;
    std::u16string path;
    if (!in.ReadU32(attributes) || !in.ReadU32(low) || !in.ReadU32(high) || !ReadText(in, path))
      return kNoSmallList;
    Print(item_text, i, path);
    // Records reach `visit` in buffer order. A failure on a later record returns after earlier
    // records were already visited.
    visit(attributes, low, high, std::move(path));
  }
  Print(u"\n %d elements read.", static_cast<int>(count));
  return kOk;
}

}  // namespace

uint32_t DecodeEmptyFolderList(std::span<const uint8_t> buffer, std::vector<FolderEntry>& out) {
  Print(u"\n Decoding empty folders from buffer...");
  out.clear();
  // Records are collected locally and moved into `out` only on success, so `out` is empty after
  // any failure.
  std::vector<FolderEntry> folders;
  const uint32_t r = DecodeSmallList(
      buffer, kEmptyFoldersSkippedTag, kEmptyFoldersTag, kEmptyFoldersBadTag,
      u"\n Decoded folder path [%3d]: %s",
      [&](uint32_t attributes, uint32_t low, uint32_t high, std::u16string path) {
        FolderEntry f;
        f.relative_path = std::move(path);
        f.attributes = attributes;
        f.write_time_low = low;
        f.write_time_high = high;
        folders.push_back(std::move(f));
      });
  if (r != kOk) return r;
  out = std::move(folders);
  Print(u"\n Done reading EMPTY folders.\n");
  return kOk;
}

uint32_t DecodeZeroSizeFileList(std::span<const uint8_t> buffer,
                                std::vector<ZeroSizeFileEntry>& out) {
  Print(u"\n Decoding empty files from buffer...");
  out.clear();
  std::vector<ZeroSizeFileEntry> files;
  const uint32_t r = DecodeSmallList(
      buffer, kZeroSizeFilesSkippedTag, kZeroSizeFilesTag, kZeroSizeBadTag,
      u"\n Decoded zero-size file [%3d]: %s",
      [&](uint32_t attributes, uint32_t low, uint32_t high, std::u16string path) {
        ZeroSizeFileEntry f;
        // The split is at the last backslash only. "logs\empty.log" gives directory "logs" and
        // name "empty.log", and a path with no backslash, such as "top", gives an empty directory.
        // Forward slashes are not split.
        const size_t slash = path.rfind(u'\\');
        if (slash == std::u16string::npos) {
          f.name = std::move(path);
        } else {
          f.directory = path.substr(0, slash);
          f.name = path.substr(slash + 1);
        }
        f.attributes = attributes;
        f.write_time_low = low;
        f.write_time_high = high;
        files.push_back(std::move(f));
      });
  if (r != kOk) return r;
  out = std::move(files);
  Print(u"\n Done reading EMPTY files list.\n");
  return kOk;
}

namespace {

bool IsSafeName(std::u16string_view name) {
  // A name must be a single component, with no backslash or slash, and must also pass the shared
  // relative-path check.
  return name.find_first_of(u"\\/") == std::u16string_view::npos && IsSafeRelativePath(name);
}

}  // namespace

std::optional<std::u16string> FindUnsafePath(const DecodedFileList& list) {
  // Empty table slots (slot 0 and unfilled indexes) stand for the root and are not checked.
  for (const auto& folder : list.folders)
    if (!folder.empty() && !IsSafeRelativePath(folder)) return folder;
  for (const auto& file : list.files) {
    // Both the name and any non-empty directory are checked. The offending file is reported by its
    // full path.
    if (!IsSafeName(file.name) || (!file.directory.empty() && !IsSafeRelativePath(file.directory)))
      return file.FullPath();
  }
  return std::nullopt;
}

std::optional<std::u16string> FindUnsafePath(const std::vector<FolderEntry>& folders) {
  for (const auto& folder : folders)
    if (!IsSafeRelativePath(folder.relative_path)) return folder.relative_path;
  return std::nullopt;
}

std::optional<std::u16string> FindUnsafePath(const std::vector<ZeroSizeFileEntry>& files) {
  for (const auto& file : files) {
    if (!IsSafeName(file.name) || (!file.directory.empty() && !IsSafeRelativePath(file.directory)))
      return file.FullPath();
  }
  return std::nullopt;
}

bool IsSafeBackupText(std::u16string_view text) {
  // Trailing separators are stripped first, so "bk\" is checked as "bk". A text made only of
  // separators, such as "\", trims to empty and is refused, because only a truly empty text names
  // no folder.
  const std::u16string_view trimmed = WithoutTrailingSeparators(text);
  if (trimmed.empty()) return text.empty();
  // The backup text is wrapped as a one-entry folder list so it goes through exactly the check
  // used for empty-folder paths.
  std::vector<FolderEntry> probe(1);
  probe[0].relative_path = std::u16string(trimmed);
  return !FindUnsafePath(probe).has_value();
}

}  // namespace bw::package
