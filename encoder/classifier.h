// Decides for every NEW file how the package reproduces it: NEW (stored
// compressed), UPD (delta from the OLD file at the same path), SAME, CPY1
// (copied from an OLD file with the same content) or CPY2 (copied from an
// earlier NEW file with the same content).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "brambleworth_encoder.h"
#include "encoder/content_hash.h"
#include "encoder/progress.h"
#include "package/file_lists.h"

namespace bw::encoder {

// Counts and byte sums per action.
struct ActionTotals {
  enum Index { kNew, kSame, kUpd, kCpy1, kCpy2 };
  std::array<uint32_t, 5> count{};
  std::array<uint64_t, 5> bytes{};

  uint32_t Total() const { return count[0] + count[1] + count[2] + count[3] + count[4]; }
};

struct ClassifyInput {
  const FileList& old_files;
  const std::u16string& old_root;
  const std::u16string& new_root;
  const OldPathIndex& old_paths;
  const OldCrcIndex& old_crcs;
  bool zero_size_processed = true;
  const Reporter& reporter;
  ContentHashes& hashes;
};

// Classifies `new_files` in place in four phases (by path, content in OLD,
// content in NEW, report) and fills `totals`. Every lookup is a hash map, so
// the work is linear in the number of files. Returns 0 or the callback's
// answer that stopped the run.
uint32_t ClassifyNewFiles(FileList& new_files, const ClassifyInput& input, ActionTotals& totals);

}  // namespace bw::encoder
