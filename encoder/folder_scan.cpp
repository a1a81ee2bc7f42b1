/*
 * Builds the OLD and NEW file lists by walking each root folder, then checksums every listed file,
 * either one root after the other or on one thread per root. ScanRoot turns walker entries into
 * file and folder entries and tallies byte counts, skipping links and special items with a
 * warning. ChecksumList digests files on worker threads while its bookkeeping fills in each
 * entry's CRC, the shared hash store and, for OLD, the path and CRC indexes. ScanBothFolders
 * always runs ScanRoot before ChecksumList for a root, because checksumming works on the list the
 * scan produced. In the two-thread mode it then merges each thread's warnings, errors and totals
 * back into the caller's context.
 */
#include "encoder/folder_scan.h"

#include <thread>

#include "core/narration/narration.h"
#include "core/platform/clock.h"
#include "core/platform/tree_walker.h"
#include "core/text/path.h"
#include "core/text/utf16.h"
#include "encoder/encoder_result_codes.h"
#include "encoder/ordered_parallel.h"

namespace bw::encoder {

namespace {

// Splits a 64-bit write time into the two 32-bit halves that entries store; for example
// 0x0000000100000002 gives low 2 and high 1.
void SetTimes(uint64_t write_time, uint32_t& low, uint32_t& high) {
  low = static_cast<uint32_t>(write_time);
  high = static_cast<uint32_t>(write_time >> 32);
}

// The entries a package cannot carry, named for the warning; null for files
// and folders. A link is not followed: it could lead out of the tree or loop.
// A FIFO or device has no content to store (reading one could block or never
// end), and a socket exists only while its program runs.
const char16_t* SkippedKindName(platform::EntryKind kind) {
  switch (kind) {
    case platform::EntryKind::kFile:
    case platform::EntryKind::kDirectory: return nullptr;
    case platform::EntryKind::kSymlink: return u"Symbolic link";
    case platform::EntryKind::kFifo: return u"FIFO";
    case platform::EntryKind::kSocket: return u"Socket";
    case platform::EntryKind::kCharacterDevice: return u"Character device";
    case platform::EntryKind::kBlockDevice: return u"Block device";
    case platform::EntryKind::kOther: break;
  }
  return u"Item of an unknown kind";
}

}  // namespace

uint32_t ScanRoot(const std::u16string& root, bool is_new, ScanContext& context, FileList& files,
                  FolderList* folders, ScanTotals& totals) {
  if (root.empty()) return kEmptyRoot;
  const uint64_t started = platform::TickCountMs();
  FolderList discarded;  // OLD sub-folders are walked but not kept
  // OLD sub-folders go to a local list that is dropped on return, so a non-null folders pointer is
  // ignored when is_new is false.
  FolderList& folder_list = folders != nullptr && is_new ? *folders : discarded;
  platform::TreeWalker walk(root);
  while (walk.Next()) {
    const platform::DirEntry& entry = walk.entry();
    const platform::FileInfo& info = entry.info;
    // Skipped entries are neither counted in the totals nor reported as found; a link gets its own
    // warning kind, and every other skipped kind shares the special-item kind.
    if (const char16_t* skipped = SkippedKindName(info.kind)) {
      const uint32_t kind =
          info.kind == platform::EntryKind::kSymlink ? BW_WARNING_SKIPPED_LINK : BW_WARNING_SKIPPED_SPECIAL;
      context.warnings.push_back(
          {kind, skipped + (u" '" + entry.path + u"' was skipped; the package does not carry it.")});
      continue;
    }
    if (info.kind == platform::EntryKind::kFile) {
      const SplitPathResult split = SplitPath(entry.path);
      FileEntry file;
      file.size = info.size;
      file.name = std::u16string(split.name);
      file.directory = std::u16string(split.directory);
      file.attributes = info.attributes;
      SetTimes(info.write_time, file.write_time_low, file.write_time_high);
      if (is_new) {
        // Zero-length files are counted only on the NEW side; OLD files add only to old_bytes.
        if (info.size == 0) ++totals.zero_length_files;
        totals.new_bytes += info.size;
      } else {
        totals.old_bytes += info.size;
      }
      // The file is reported before it is appended, so a nonzero answer stops the scan with this
      // file left out of the list.
      if (const int answer = context.reporter.Send(kProgressFileFound, entry.path); answer != 0)
        return static_cast<uint32_t>(answer);
      files.push_back(std::move(file));
    } else if (info.kind == platform::EntryKind::kDirectory) {
      if (is_new) ++totals.new_folders;
      const std::u16string_view relative = RelativePath(entry.path, root);
      // An entry whose path relative to the root is empty is still counted in new_folders, but it
      // gets no folder entry and no progress report.
      if (!relative.empty()) {
        if (const int answer = context.reporter.Send(kProgressFolderFound, entry.path); answer != 0)
          return static_cast<uint32_t>(answer);
        FolderEntry folder;
        folder.relative_path = std::u16string(relative);
        folder.attributes = info.attributes;
        SetTimes(info.write_time, folder.write_time_low, folder.write_time_high);
        folder_list.push_back(std::move(folder));
      }
    }
  }
  // The walker's failure is checked only after the loop, so entries met before the failure stay in
  // files even though kScanFailed is returned.
  if (!walk.status().ok()) {
    context.error = u"Could not scan folder '" + root + u"': " + Utf8ToUtf16(walk.status().message());
    return kScanFailed;
  }
  if (const int answer = context.reporter.Send(kProgressScanDone, {}, static_cast<int64_t>(files.size())); answer != 0)
    return static_cast<uint32_t>(answer);
  Print(u"\n Scanning of '%s' complete, %lld ms. %5lld item found", root,
        static_cast<int64_t>(platform::TickCountMs() - started), static_cast<int64_t>(files.size()));
  return kOk;
}

uint32_t ChecksumList(FileList& files, bool is_old, bool answers_stop, ScanContext& context,
                      OldPathIndex* path_index, OldCrcIndex* crc_index) {
  const size_t n = files.size();
  // Paths are built once up front, so the digest workers read only these copies and never the
  // FileEntry objects that the bookkeeping lambda changes.
  std::vector<FileDigest> digests(n);
  std::vector<std::u16string> paths(n);
  for (size_t i = 0; i < n; ++i) paths[i] = files[i].FullPath();
  uint32_t result = kOk;
  int32_t readable = 0;
  // Keeps the callback's nonzero value as the result only when answers_stop is set, and returns
  // whether to go on; without answers_stop it always goes on.
  auto answer = [&](int value) {
    if (value != 0 && answers_stop) result = static_cast<uint32_t>(value);
    return result == kOk;
  };
  // The first lambda writes only its own digests slot, so workers never share a slot; the second
  // does all list and index updates and returns false to stop.
  RunOrdered(
      n, context.threads, context.threads * 8, [&](size_t i) { digests[i] = DigestFile(paths[i]); },
      [&](size_t i) {
        // The percentage counts the files before this one: with n = 200, index 50 reports 25.
        const auto percent = static_cast<int64_t>(i * 100 / n);
        if (!answer(context.reporter.Send(kProgressChecksumStart, paths[i], percent))) return false;
        FileEntry& file = files[i];
        const FileDigest& digest = digests[i];
        // An unreadable file stays in the list marked kOpenFailed, gets no CRC or hash, and does
        // not advance readable.
        if (!digest.opened) {
          file.action = ActionType::kOpenFailed;
          const std::u16string reason = Utf8ToUtf16(digest.error);
          if (is_old) {
            // Safe to leave out: a file missing from the OLD list is no delta
            // source (a NEW file at its path is stored whole) and legacy
            // deletion, which works from that list, never removes it.
            context.warnings.push_back(
                {BW_WARNING_UNREADABLE_OLD, u"The OLD file '" + paths[i] + u"' could not be read (" + reason +
                                                u"); it is left out: no NEW file is built from it, and deleting "
                                                u"legacy files will leave it in place."});
          } else {
            context.unreadable_new[paths[i]] = reason;
          }
          return answer(context.reporter.Send(kProgressChecksumOpenFailed, paths[i]));
        }
        file.crc = digest.crc;
        context.hashes.Put(paths[i], digest.hash);
        if (is_old) {
          // Only files that opened advance readable, so positions skip unreadable ones: if the
          // second of three OLD files fails, the third is stored as 2.
          ++readable;
          if (path_index != nullptr) (*path_index)[paths[i]] = readable;
          if (crc_index != nullptr) (*crc_index)[file.crc] = readable;
        }
        return answer(context.reporter.Send(kProgressChecksumEnd, paths[i], percent));
      });
  // A stop from the callback returns before the final 100 percent report and the summary print.
  if (result != kOk) return result;
  if (!answer(context.reporter.Send(is_old ? kProgressOldChecksummed : kProgressNewChecksummed, {}, 100)))
    return result;
  Print(is_old ? u"\n Done, %5lld item found\n" : u"\n\n Done, %5lld item found\n", static_cast<int64_t>(n));
  return kOk;
}

uint32_t ScanBothFolders(const std::u16string& old_root, const std::u16string& new_root, bool two_threads,
                         ScanContext& context, ScanResult& result) {
  // The result is reset first, so nothing from an earlier call survives in the lists, indexes or
  // totals.
  result = ScanResult{};
  if (!two_threads) {
    // In one-thread mode OLD is scanned and checksummed before NEW is scanned, and with
    // answers_stop true any nonzero answer ends the run.
    if (uint32_t r = ScanRoot(old_root, false, context, result.old_files, nullptr, result.totals)) return r;
    if (result.old_files.empty()) return kNoOldFiles;
    if (uint32_t r = ChecksumList(result.old_files, true, true, context, &result.old_paths, &result.old_crcs))
      return r;
    if (uint32_t r = ScanRoot(new_root, true, context, result.new_files, &result.new_folders, result.totals))
      return r;
    if (result.new_files.empty()) return kNoNewFiles;
    return ChecksumList(result.new_files, false, true, context, nullptr, nullptr);
  }

  // One thread per folder; each writes only its own list, maps and counters.
  const unsigned each = std::max(1u, context.threads / 2);
  // Warnings, errors and unreadable_new stay per thread here; the reporter and the hash store are
  // shared by both threads.
  ScanContext old_context{context.reporter, context.hashes, each, {}, {}, {}};
  ScanContext new_context{context.reporter, context.hashes, each, {}, {}, {}};
  ScanTotals old_totals;
  ScanTotals new_totals;
  uint32_t old_result = kOk;
  uint32_t new_result = kOk;
  std::thread old_thread([&] {
    Print(u"\n Starting thread 2...\n");
    old_result = ScanRoot(old_root, false, old_context, result.old_files, nullptr, old_totals);
    if (old_result == kOk)
      old_result = ChecksumList(result.old_files, true, false, old_context, &result.old_paths, &result.old_crcs);
  });
  std::thread new_thread([&] {
    Print(u"\n Starting thread 1...");
    new_result = ScanRoot(new_root, true, new_context, result.new_files, &result.new_folders, new_totals);
    if (new_result == kOk) new_result = ChecksumList(result.new_files, false, false, new_context, nullptr, nullptr);
  });
  old_thread.join();
  new_thread.join();
  // Totals come from the NEW side, and then OLD bytes are copied in, because the OLD scan adds to
  // no other counter.
  result.totals = new_totals;
  result.totals.old_bytes = old_totals.old_bytes;
  // OLD warnings are placed before NEW ones, whichever thread finished first.
  for (auto* part : {&old_context, &new_context})
    context.warnings.insert(context.warnings.end(), part->warnings.begin(), part->warnings.end());
  // Only one message is kept, the OLD one when both threads failed.
  context.error = !old_context.error.empty() ? old_context.error : new_context.error;
  context.unreadable_new = std::move(new_context.unreadable_new);
  // Both threads are joined before either result is checked, and an OLD failure takes precedence
  // over a NEW one.
  if (old_result != kOk) return old_result;
  if (new_result != kOk) return new_result;
  // Unlike the one-thread path, this path does not check for an empty OLD list.
  if (result.new_files.empty()) return kTwoThreadScanNoNewFiles;
  return kOk;
}

}  // namespace bw::encoder
