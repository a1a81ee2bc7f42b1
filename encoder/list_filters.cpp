/*
 * Takes entries out of the scanned lists before the package is written. DropUnreadable and
 * ApplyExclusions report each dropped item through the Reporter, but only DropUnreadable stops on
 * a nonzero answer. RemoveMarkedEntries acts on marks the caller set, MoveZeroLengthFiles
 * transfers empty NEW files to the zero-size list, and ReduceEmptyFolders trims the folder list to
 * leaves. Folder and zero-size handling act only when their kind is processed.
 */
#include "encoder/list_filters.h"

#include <cstring>
#include <unordered_set>

#include "core/narration/narration.h"
#include "core/text/path.h"
#include "encoder/encoder_result_codes.h"

namespace bw::encoder {

// Walks from the end so erasing index i never shifts an entry still to be visited. A nonzero
// callback answer returns at once, leaving `removed` at the count so far and skipping the summary
// line.
uint32_t DropUnreadable(FileList& files, bool is_old, const Reporter& reporter, uint32_t& removed) {
  removed = 0;
  Print(is_old ? u"\n Checking OLD Files List for errors:" : u"\n\n Checking NEW Files List for errors:");
  for (size_t i = files.size(); i-- > 0;) {
    if (files[i].action != ActionType::kOpenFailed) continue;
    const std::u16string path = files[i].FullPath();
    Print(u"\n Removing non-zero sized file %s | CRC32 = 0x%08X", path, files[i].crc);
    files.erase(files.begin() + static_cast<ptrdiff_t>(i));
    ++removed;
    if (int a = reporter.Send(is_old ? kProgressOldDropped : kProgressNewDropped, path))
      return static_cast<uint32_t>(a);
  }
  Print(u"\n %d items removed!", removed);
  return kOk;
}

// Example: the bytes 01 00 02 then four more bytes, with expected_count 1, pass the 5-byte minimum
// and the count check and give one item of two units.
std::vector<std::u16string> DecodeExclusionBuffer(std::span<const uint8_t> buffer, uint32_t expected_count) {
  std::vector<std::u16string> items;
  if (buffer.size() < 5 || expected_count == 0) return items;
  const uint16_t stored = static_cast<uint16_t>(buffer[0] | buffer[1] << 8);
  if (stored != expected_count) return items;
  size_t pos = 2;
  for (uint32_t i = 0; i < stored; ++i) {
    if (pos >= buffer.size()) break;
    const size_t units = buffer[pos++];
    if (units * 2 > buffer.size() - pos) break;
    if (units == 0) continue;
    std::u16string item(units, u'\0');
    std::memcpy(item.data(), buffer.data() + pos, units * 2);
    pos += units * 2;
    items.push_back(std::move(item));
  }
  return items;
}

void ApplyExclusions(FileList& new_files, const std::u16string& new_root, std::span<const uint8_t> buffer,
                     uint32_t expected_count, ExclusionSet& excluded, const Reporter& reporter, uint32_t& removed) {
  Print(u"\n Checking exclusion list items, %d items.", expected_count);
  // The set is rebuilt from the buffer on every call, so entries from an earlier call never
  // survive.
  excluded.clear();
  for (const std::u16string& item : DecodeExclusionBuffer(buffer, expected_count)) {
    reporter.Send(kProgressExclusionItem, item);
    excluded[item] = 1;
    Print(u"\n Decoding exclusion list item: [length: %3d] [name: '%s']", static_cast<int32_t>(item.size()), item);
  }
  uint32_t count = 0;
  if (!excluded.empty()) {
    // Flags are gathered first and then applied in one compaction pass instead of erasing entries
    // one by one.
    std::vector<char> drop(new_files.size(), 0);
    for (size_t i = new_files.size(); i-- > 0;) {
      const std::u16string path = new_files[i].FullPath();
      const auto it = excluded.find(std::u16string(RelativePath(path, new_root)));
      if (it == excluded.end() || it->second != 1) continue;
      Print(u"\n Removing non-zero sized file %s | CRC32 = 0x%08X", path, new_files[i].crc);
      drop[i] = 1;
      ++count;
    }
    size_t i = 0;
    std::erase_if(new_files, [&](const FileEntry&) { return drop[i++] != 0; });
  }
  removed += count;
  Print(u"\n %d items removed!", count);
  // Example: expected_count 3 with two matches reports one item not removed; undecodable and
  // unmatched items both count here.
  if (count < expected_count) Print(u" %d files could not be removed!", expected_count - count);
}

void RemoveMarkedEntries(FileList& new_files, FolderList& folders, ZeroSizeFileList& zero_size_files,
                         bool folders_processed, bool zero_size_processed) {
  std::erase_if(new_files, [](const FileEntry& f) {
    // Only the low eight bits of a file's mark decide, so a mark of 0x100 keeps the file.
    if ((f.remove_mark & 0xFF) == 0) return false;
    Print(u"\n Removing new file file %s | CRC32 = 0x%08X", f.FullPath(), f.crc);
    return true;
  });
  if (folders_processed) {
    std::erase_if(folders, [](const FolderEntry& f) {
      if (f.remove_mark == 0) return false;
      Print(u"\n Removing new file file %s | CRC32 = N/A", f.relative_path);
      return true;
    });
  }
  if (zero_size_processed) {
    std::erase_if(zero_size_files, [](const ZeroSizeFileEntry& f) {
      if (f.remove_mark == 0) return false;
      Print(u"\n Removing new file file %s | CRC32 = N/A", f.FullPath());
      return true;
    });
  }
}

void MoveZeroLengthFiles(FileList& new_files, ZeroSizeFileList& zero_size_files, bool zero_size_processed) {
  Print(u"\n\n Parsing new files list for empty files, %zu items...", new_files.size());
  if (zero_size_processed) {
    // Only name, folder, attributes and write time carry over to the zero-size entry.
    for (size_t i = new_files.size(); i-- > 0;) {
      FileEntry& f = new_files[i];
      if (f.size != 0) continue;
      ZeroSizeFileEntry z;
      z.name = f.name;
      z.directory = f.directory;
      z.attributes = f.attributes;
      z.write_time_low = f.write_time_low;
      z.write_time_high = f.write_time_high;
      zero_size_files.push_back(std::move(z));
    }
    // Erasing after the copy loop keeps the loop's indexes valid. With zero-size processing off,
    // empty files stay in the NEW list.
    std::erase_if(new_files, [](const FileEntry& f) { return f.size == 0; });
  }
  Print(u"\n Done! Empty files list size: %zu\n", zero_size_files.size());
}

void ReduceEmptyFolders(FolderList& folders, const std::vector<std::u16string>& file_folders,
                        bool folders_processed) {
  Print(u"\n Parsing Empty Folders list, %zu items...", folders.size());
  if (!folders_processed) {
    folders.clear();
    return;
  }
  // First drop every folder named in the NEW list's folder table.
  const std::unordered_set<std::u16string> holding_files(file_folders.begin(), file_folders.end());
  std::erase_if(folders, [&](const FolderEntry& f) { return holding_files.contains(f.relative_path); });
  // Every proper ancestor of a remaining folder is not a leaf.
  std::unordered_set<std::u16string> parents;
  for (const FolderEntry& f : folders) {
    const std::u16string& path = f.relative_path;
    // Each separator adds the prefix before it: taking / as the separator, x/y/z adds x and x/y.
    for (size_t i = 0; i < path.size(); ++i)
      if (path[i] == kPathSeparator) parents.insert(path.substr(0, i));
  }
  // Example: remaining folders a and a/b leave only a/b, because a is a prefix of a/b.
  std::erase_if(folders, [&](const FolderEntry& f) { return parents.contains(f.relative_path); });
  Print(u"\n Done, empty folders list size: %zu\n", folders.size());
}

}  // namespace bw::encoder
