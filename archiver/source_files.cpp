/*
 * Collects the files to archive and feeds their contents to the compressor. ScanSource fills a
 * vector of SourceFile, going through ScanFolder for folders. CheckArchivable rejects paths and
 * sizes the format cannot hold, and SortForArchive orders the vector. ToFileList and
 * FileListSource then both walk that same sorted vector, so the list and the solid stream name the
 * files in one order. ToFileList narrows sizes to 32 bits, which loses nothing only once
 * CheckArchivable has passed. FileListSource keeps a reference to the vector, so the vector must
 * outlive it unchanged.
 */
#include "archiver/source_files.h"

#include <algorithm>

#include "archiver/format_constants.h"
#include "archiver/host_files.h"
#include "archiver/path_rules.h"

namespace bw::archiver {
namespace {

// 2^32 bytes: a size or total at or above this does not fit the uint32_t sizes that ToFileList
// writes.
constexpr uint64_t kFourGiB = uint64_t{1} << 32;

// storable is passed down, so one unstorable folder name marks every file beneath it. A folder
// that cannot be listed makes the result false, but its siblings are still scanned.
bool ScanFolder(const std::string& folder, const std::string& stored_prefix, bool storable, Console& console,
                std::vector<SourceFile>* files) {
  std::vector<host::FolderItem> items;
  std::string error;
  if (!host::ListFolder(folder, &items, &error)) {
    console.Error("\n Cannot read the folder %s: %s\n", Printable(folder).c_str(), Printable(error).c_str());
    return false;
  }
  bool ok = true;
  for (const host::FolderItem& item : items) {
    const std::string full = host::Join(folder, item.name);
    // At the top level the prefix is empty, so a name stands alone; below that, prefix "a" and
    // item "b.txt" give "a", the separator, then "b.txt".
    const std::string stored = stored_prefix.empty() ? item.name : stored_prefix + kStoredSeparator + item.name;
    // A name holding the stored separator would come back as a different tree.
    const bool item_storable = storable && item.name.find(kStoredSeparator) == std::string::npos;
    if (item.is_folder) {
      console.Progress("\r Scanning %-60s   ", Printable(item.name).c_str());
      // The recursive call comes before "&& ok" so an earlier failure does not short-circuit
      // scanning the rest of the tree.
      ok = ScanFolder(full, stored, item_storable, console, files) && ok;
    } else if (item.size != 0) {
      files->push_back({full, SortExtension(item.name), stored, item.size, item_storable});
    }
  }
  return ok;
}

}  // namespace

// The output is cleared first. A source that is neither folder nor file, or a single file that
// cannot be opened, sized or is empty, yields an empty list and true.
bool ScanSource(const std::string& source, Console& console, std::vector<SourceFile>* files) {
  files->clear();
  // The empty prefix makes top-level names the stored paths.
  if (host::IsFolder(source)) return ScanFolder(source, {}, true, console, files);
  if (host::IsFile(source)) {
    const host::File f = host::OpenForReading(source);
    uint64_t size = 0;
    // size is read only when the open succeeded.
    const bool sized = f != nullptr && f->Size(&size);
    if (sized && size != 0)
      files->push_back({source, SortExtension(LastComponent(source)), StoredPathOfFile(source), size, true});
  }
  return true;
}

// Goes through every file, so all problems are reported in one run, not just the first.
bool CheckArchivable(const std::vector<SourceFile>& files, Console& console) {
  bool ok = true;
  uint64_t total = 0;
  for (const SourceFile& f : files) {
    const std::string shown = Printable(f.full_path);
    if (!f.storable || !StoredPathIsSafe(f.stored_path)) {
      console.Error("\n Cannot store this path in an archive (absolute, \"..\" or a '\\' in a name): %s\n",
                    shown.c_str());
      ok = false;
    } else if (f.stored_path.size() > kMaxStoredPathLength) {
      console.Error("\n Cannot store a path longer than 255 bytes: %s\n", shown.c_str());
      ok = false;
    }
    // Checked for every file, independently of the path checks.
    if (f.size >= kFourGiB) {
      console.Error("\n Cannot store a file of 4 GB or more: %s\n", shown.c_str());
      ok = false;
    }
    total += f.size;
  }
  // The total is reported only when each file passed. For example, two files of 3 GiB each pass
  // one by one, but their 6 GiB total fails here.
  if (ok && total >= kFourGiB) {
    console.Error("\n Cannot store files totalling 4 GB or more in one archive\n");
    ok = false;
  }
  return ok;
}

void SortForArchive(std::vector<SourceFile>* files) {
  // stable_sort keeps the scan order for files with equal extension and size.
  std::stable_sort(files->begin(), files->end(), [](const SourceFile& a, const SourceFile& b) {
    if (a.extension != b.extension) return a.extension < b.extension;
    return a.size < b.size;
  });
}

// The casts keep every value only after CheckArchivable returned true, which bounds each size and
// the total below 2^32.
FileList ToFileList(const std::vector<SourceFile>& files) {
  FileList list;
  for (const SourceFile& f : files) {
    list.entries.push_back({f.stored_path, static_cast<uint32_t>(f.size)});
    list.total_size += static_cast<uint32_t>(f.size);
  }
  return list;
}

FileListSource::FileListSource(const std::vector<SourceFile>& files, Console& console)
    : files_(files), console_(console) {}

FileListSource::~FileListSource() = default;

// Reports the file opened last (next_ - 1) and returns false, so callers can return it directly.
// It is called only after OpenNext has advanced next_.
bool FileListSource::Changed() {
  console_.Error("\n File changed since it was scanned: %s\n", Printable(files_[next_ - 1].full_path).c_str());
  return false;
}

bool FileListSource::OpenNext() {
  // next_ advances before the open, so the percentage counts the current file: the third of four
  // shows 75%. A failed open returns false without a message.
  const SourceFile& f = files_[next_++];
  console_.Print("\n Compressing %-60.60s %3d%%", Printable(f.full_path).c_str(),
                 static_cast<int>(next_ * 100 / files_.size()));
  current_ = host::OpenForReading(f.full_path);
  if (current_ == nullptr) return false;
  uint64_t size = 0;
  // A size differing from the scanned one would shift every later file against the list.
  if (!current_->Size(&size) || size != f.size) return Changed();
  left_ = f.size;
  return true;
}

// Fills dst across file boundaries. *got stays 0 on failure, and it is less than size only when
// every file has been read.
bool FileListSource::Read(uint8_t* dst, size_t size, size_t* got) {
  size_t filled = 0;
  *got = 0;
  while (filled < size) {
    if (current_ == nullptr) {
      if (next_ == files_.size()) break;
      if (!OpenNext()) return false;
    }
    // Never asks for more than the space left in dst or the bytes left in this file.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size - filled, left_));
    const size_t n = current_->Read(dst + filled, want);
    // No bytes while left_ is still positive means the file shrank or could not be read.
    if (n == 0) return Changed();
    filled += n;
    left_ -= n;
    // Once the scanned size is read, one extra byte is probed to detect growth. Resetting current_
    // then makes the next pass open the next file.
    if (left_ == 0) {
      uint8_t beyond = 0;
      const bool grew = current_->Read(&beyond, 1) != 0;
      current_.reset();
      if (grew) return Changed();
    }
  }
  *got = filled;
  return true;
}

}  // namespace bw::archiver
