// Scanning the OLD and NEW folder trees into file lists, and checksumming the
// lists.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "brambleworth_encoder.h"
#include "encoder/content_hash.h"
#include "encoder/progress.h"
#include "package/file_lists.h"

namespace bw::encoder {

// Counters filled while scanning; the byte totals go into the package header.
struct ScanTotals {
  uint64_t new_folders = 0;
  uint64_t zero_length_files = 0;
  uint64_t old_bytes = 0;
  uint64_t new_bytes = 0;
};

// One item the scan left out: a BW_WARNING_* kind and a sentence naming the
// path and why.
struct ScanWarning {
  uint32_t kind = 0;
  std::u16string text;
};

// What scanning and checksumming share: the progress channel, the strong
// hashes, the number of worker threads, and where problems are told.
struct ScanContext {
  const Reporter& reporter;
  ContentHashes& hashes;
  unsigned threads = 1;
  // Each skipped link or special file and each unreadable OLD file, in the
  // order met; the caller reports them.
  std::vector<ScanWarning> warnings;
  // Why the scan failed, naming the path, when it returns BW_ENCODER_SCAN_FAILED.
  std::u16string error;
  // Full path of each NEW file that could not be read → the OS's reason. The
  // scan only marks such a file; whether that ends the run is the caller's
  // decision (a build may still exclude it).
  std::unordered_map<std::u16string, std::u16string> unreadable_new;
};

// Walks one root (ending in a backslash) depth-first. NEW sub-folders go to
// `folders` when given. Links and special files (FIFOs, sockets, device
// nodes) are skipped with a warning each. Returns 0, 4165 (empty root),
// BW_ENCODER_SCAN_FAILED or the callback's answer that stopped the scan.
uint32_t ScanRoot(const std::u16string& root, bool is_new, ScanContext& context, FileList& files,
                  FolderList* folders, ScanTotals& totals);

// Checksums a list. Unreadable files are marked kOpenFailed; an OLD one gets a
// warning, a NEW one its reason in `unreadable_new`. For the OLD list
// the two maps receive the 1-based position among the readable files (the
// last file with a given CRC-32C wins). With `answers_stop` a nonzero answer to
// a report ends the run with that value; the two-thread scan ignores answers.
uint32_t ChecksumList(FileList& files, bool is_old, bool answers_stop, ScanContext& context,
                      OldPathIndex* path_index, OldCrcIndex* crc_index);

struct ScanResult {
  FileList old_files;
  FileList new_files;
  FolderList new_folders;
  OldPathIndex old_paths;
  OldCrcIndex old_crcs;
  ScanTotals totals;
};

// Scans and checksums both folders, one after the other or (two_threads) on
// one thread per folder. Returns 0, 4167 / 4168 (one-thread scan: no OLD / NEW
// files), 1 (two-thread scan: no NEW files), or a code of the steps above.
uint32_t ScanBothFolders(const std::u16string& old_root, const std::u16string& new_root, bool two_threads,
                         ScanContext& context, ScanResult& result);

}  // namespace bw::encoder
