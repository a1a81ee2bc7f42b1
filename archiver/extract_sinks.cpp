/*
 * Splits decoded data, arriving in chunks of any size, over the files of a FileList in list order.
 * `index_` and `offset_` track the current entry and how much of it is written. An entry's file is
 * opened on its first byte by StartEntry, after the path is checked and its folders are walked. A
 * refused entry leaves `file_` null, so its bytes are counted and dropped. Fatal sets `stopped_`,
 * which makes every later Consume fail. Finish removes a partly written file and reports entries
 * that never got their data. TestSink only counts bytes.
 */
#include "archiver/extract_sinks.h"

#include <algorithm>

#include "archiver/host_files.h"
#include "archiver/path_rules.h"

namespace bw::archiver {

ExtractSink::ExtractSink(const FileList& list, std::string folder, Console& console)
    : list_(list), folder_(std::move(folder)), console_(console) {}

ExtractSink::~ExtractSink() = default;

// Returns false so callers can return its result directly.
bool ExtractSink::Fatal(const char* what, const std::string& path) {
  console_.Error("\n %s %s", what, Printable(path).c_str());
  errors_ = true;
  stopped_ = true;
  return false;
}

// Walks the stored folders below the extraction folder one at a time, so a
// symbolic link already there cannot carry the file outside it.
bool ExtractSink::PrepareFolders(const std::vector<std::string>& parts, std::string* target) {
  std::string path = folder_;
  // All parts but the last are folders; e.g. {"a","b","f"} checks or creates folder/a and
  // folder/a/b, and the target is folder/a/b/f.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    path = host::Join(path, parts[i]);
    switch (host::KindOf(path)) {
      case host::Kind::kFolder:
        break;
      case host::Kind::kMissing:
        if (!host::CreateFolder(path)) return Fatal("Cannot create folder", path);
        break;
      // Refuses only this entry: it returns true with `skipping_` set, so extraction goes on.
      case host::Kind::kLink:
        console_.Error("\n Refused, path passes through a symbolic link: %s", Printable(path).c_str());
        errors_ = true;
        skipping_ = true;
        return true;
      default:
        return Fatal("Cannot create folder", path);
    }
  }
  *target = host::Join(path, parts.back());
  return true;
}

bool ExtractSink::StartEntry(const StoredEntry& entry) {
  // Set before any check, so a refused entry is not started again for each later chunk of its
  // data.
  started_ = true;
  skipping_ = false;
  if (!StoredPathIsSafe(entry.path)) {
    console_.Error("\n Refused, path leaves the extraction folder: %s", Printable(entry.path).c_str());
    errors_ = true;
    skipping_ = true;
    return true;
  }
  // The extraction folder is created once, when the first entry passes the path check.
  if (!folder_ready_) {
    if (!folder_.empty() && !host::CreateFolders(folder_)) return Fatal("Cannot create folder", folder_);
    folder_ready_ = true;
  }
  std::string target;
  if (!PrepareFolders(SplitStoredPath(entry.path), &target)) return false;
  if (skipping_) return true;
  console_.Print("\n Decompressing %50s %3d/%4d", Printable(LastComponent(entry.path)).c_str(), created_,
                 static_cast<int>(list_.entries.size()));
  const host::Kind kind = host::KindOf(target);
  // A link in the way is replaced, never written through.
  if (kind == host::Kind::kLink && !host::RemoveFile(target)) return Fatal("Cannot create file", target);
  // A folder or a special file at the target is never replaced.
  if (kind == host::Kind::kFolder || kind == host::Kind::kOther) return Fatal("Cannot create file", target);
  file_ = host::OpenForWriting(target);
  if (file_ == nullptr) return Fatal("Cannot create file", target);
  file_path_ = target;
  return true;
}

bool ExtractSink::Consume(const uint8_t* data, size_t size) {
  if (stopped_) return false;
  while (size > 0 && index_ < list_.entries.size()) {
    const StoredEntry& entry = list_.entries[index_];
    // A zero-size entry is skipped here, so no file is ever created for it.
    if (entry.size == 0) {
      ++index_;
      continue;
    }
    if (!started_ && !StartEntry(entry)) return false;
    // Bounded by what the entry still needs; e.g. size 10, offset 4, chunk 100: take 6, and the
    // other 94 bytes go to the next entries.
    const auto take = static_cast<uint32_t>(std::min<uint64_t>(size, entry.size - offset_));
    if (file_ != nullptr && !file_->WriteAll(data, take)) return Fatal("Cannot write file", file_path_);
    data += take;
    size -= take;
    offset_ += take;
    if (offset_ == entry.size) {
      if (file_ != nullptr) {
        // The close result is checked because write errors can show only at close; `created_`
        // counts only files closed without error.
        const bool closed = file_->Close();
        file_.reset();
        if (!closed) return Fatal("Cannot write file", file_path_);
        ++created_;
      }
      ++index_;
      offset_ = 0;
      started_ = false;
    }
  }
  return true;
}

bool ExtractSink::Finish(bool archive_ended) {
  // An open file here means its entry never got all its bytes.
  if (file_ != nullptr) {
    file_.reset();
    host::RemoveFile(file_path_);
  }
  bool incomplete = false;
  for (size_t i = index_; i < list_.entries.size(); ++i) incomplete = incomplete || list_.entries[i].size != 0;
  if (incomplete) {
    // A stopped run has already reported its own error.
    if (archive_ended && !stopped_) console_.Error("\n Archive ends before all files were restored!");
    errors_ = true;
  }
  return !errors_;
}

bool TestSink::Consume(const uint8_t*, size_t size) {
  // `calls_` numbers each chunk as a block.
  console_.Progress("\r Testing Block %d", calls_++);
  bytes_ += size;
  return true;
}

}  // namespace bw::archiver
