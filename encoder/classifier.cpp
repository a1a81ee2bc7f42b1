/*
 * Sorts each NEW file into an action in three matching passes, then prints a summary per action.
 * Phase 1 compares the file with the OLD file at the same relative path. Phase 2 looks for
 * identical content anywhere in OLD, and phase 3 for identical content in an earlier NEW file. A
 * later phase overrides an earlier result, except that it skips SAME results (and, in phase 3,
 * CPY1 results). Size and CRC only pick a candidate; ContentHashes::SameContent confirms it by
 * strong hash. The reporter is asked before each phase and for each reported item, and any nonzero
 * answer ends the run with that value.
 */
#include "encoder/classifier.h"

#include <unordered_map>

#include "core/narration/narration.h"
#include "core/platform/clock.h"
#include "core/text/path.h"
#include "encoder/encoder_result_codes.h"

namespace bw::encoder {

namespace {

// Maps an action to its slot in ActionTotals; kNone and any other action give -1, so the report
// leaves them uncounted.
int TotalsIndex(ActionType action) {
  switch (action) {
    case ActionType::kNew: return ActionTotals::kNew;
    case ActionType::kSame: return ActionTotals::kSame;
    case ActionType::kUpd: return ActionTotals::kUpd;
    case ActionType::kCpy1: return ActionTotals::kCpy1;
    case ActionType::kCpy2: return ActionTotals::kCpy2;
    default: return -1;
  }
}

// The path and checksum indexes store one-based positions, so 0 can mean absent; this turns a
// position into its entry, or null for 0 or anything past the end.
const FileEntry* OldAt(const FileList& old_files, int32_t one_based) {
  if (one_based < 1 || static_cast<size_t>(one_based) > old_files.size()) return nullptr;
  return &old_files[static_cast<size_t>(one_based) - 1];
}

// Returns 0 for a missing key, which OldAt then reads as no match.
template <typename Map, typename Key>
int32_t Find(const Map& map, const Key& key) {
  const auto it = map.find(key);
  return it == map.end() ? 0 : it->second;
}

}  // namespace

uint32_t ClassifyNewFiles(FileList& new_files, const ClassifyInput& in, ActionTotals& totals) {
  totals = ActionTotals{};
  const uint64_t started = platform::TickCountMs();
  const Reporter& reporter = in.reporter;
  // The reporter answers nonzero only when the run must stop; this converts that answer into the
  // return value.
  auto stop = [](int answer) { return static_cast<uint32_t>(answer); };
  Print(u"\n Please wait, analysing file lists...");
  if (int a = reporter.Send(kProgressClassifyPhase1)) return stop(a);

  // Full paths are built once here and reused by all three phases.
  std::vector<std::u16string> paths(new_files.size());
  for (size_t i = 0; i < new_files.size(); ++i) paths[i] = new_files[i].FullPath();

  // Phase 1: an OLD file at the same relative path.
  for (size_t i = 0; i < new_files.size(); ++i) {
    FileEntry& p = new_files[i];
    if (int a = reporter.Send(kProgressClassifyFile, paths[i])) return stop(a);
    const std::u16string candidate = in.old_root + std::u16string(RelativePath(paths[i], in.new_root));
    const int32_t k = Find(in.old_paths, candidate);
    const FileEntry* old = OldAt(in.old_files, k);
    // Size and CRC are a cheap filter; the strong hash, which may read both files, is consulted
    // only when both agree.
    const bool same_checksum = old != nullptr && old->size == p.size && old->crc == p.crc;
    if (same_checksum && in.hashes.SameContent(candidate, paths[i])) {
      p.action = ActionType::kSame;
      // matched_index is zero-based, one less than the index value.
      p.matched_index = k - 1;
    } else if (old != nullptr && old->size != 0 && p.size != 0 && old->size <= kMaxFileSize) {
      // An OLD file of 4 GiB or more cannot be a delta source: its offsets do not fit.
      p.action = ActionType::kUpd;
      p.matched_index = k - 1;
    } else {
      // An empty file with no usable OLD match becomes kNone unless zero_size_processed is set,
      // and kNone is never counted in the totals.
      p.action = p.size == 0 && !in.zero_size_processed ? ActionType::kNone : ActionType::kNew;
      p.matched_index = 0;
    }
  }
  if (int a = reporter.Send(kProgressClassifyPhase2)) return stop(a);

  // Phase 2: the content exists in OLD (the last OLD file with that checksum).
  for (size_t i = 0; i < new_files.size(); ++i) {
    FileEntry& p = new_files[i];
    // SAME is final, but any other phase 1 result may be replaced by CPY1, so a content match in
    // OLD wins over a delta.
    if (p.action == ActionType::kSame) continue;
    const int32_t k = Find(in.old_crcs, p.crc);
    const FileEntry* old = OldAt(in.old_files, k);
    // A different size or a disagreeing strong hash leaves the phase 1 action in place, so a CRC
    // collision alone cannot produce a copy.
    if (old == nullptr || old->size != p.size || !in.hashes.SameContent(old->FullPath(), paths[i])) continue;
    p.action = ActionType::kCpy1;
    p.matched_index = k - 1;
    if (reporter.active()) {
      const std::u16string line = Format(u"Analyzing file %5d: %s Size: %ls CRC32_C: 0x%08X", static_cast<int32_t>(i),
                                         ShortenPath(paths[i]), GroupThousands(p.size), p.crc);
      if (int a = reporter.Send(kProgressDetail, line)) return stop(a);
    }
  }
  if (int a = reporter.Send(kProgressClassifyPhase3)) return stop(a);

  // Phase 3: the content exists earlier in NEW (only the first non-empty file
  // with that checksum is considered).
  std::unordered_map<uint32_t, size_t> first_with_crc;
  // emplace keeps the first index for each CRC, so later files with that CRC never become sources;
  // empty files are not stored, so they never serve as sources.
  first_with_crc.reserve(new_files.size());
  for (size_t i = 0; i < new_files.size(); ++i)
    if (new_files[i].size != 0) first_with_crc.emplace(new_files[i].crc, i);
  for (size_t i = 0; i < new_files.size(); ++i) {
    FileEntry& q = new_files[i];
    // Only NEW, UPD and kNone entries can become CPY2 here.
    if (q.action == ActionType::kSame || q.action == ActionType::kCpy1) continue;
    const auto it = first_with_crc.find(q.crc);
    if (it == first_with_crc.end()) continue;
    const size_t k = it->second;
    const FileEntry& r = new_files[k];
    // The stored index is the first one, so k is never after i. The path test rejects k equal to
    // i, so the first holder of a checksum never copies from itself. Empty entries fail the size
    // test because no empty source is stored.
    if (r.size != q.size || paths[k] == paths[i] || !in.hashes.SameContent(paths[k], paths[i])) continue;
    q.action = ActionType::kCpy2;
    // Unlike the other phases, this is the NEW position itself, with no one-based adjustment.
    q.matched_index = static_cast<int32_t>(k);
    if (reporter.active()) {
      const std::u16string line =
          Format(u"Analyzing item %s | Size: %lld | CRC32C: 0x%08X", paths[i], static_cast<int64_t>(q.size), q.crc);
      if (int a = reporter.Send(kProgressDetail, line)) return stop(a);
    }
  }
  if (int a = reporter.Send(kProgressClassifyPhase4)) return stop(a);

  // Phase 4: the report.
  for (const FileEntry& f : new_files) {
    // kNone entries are skipped, so the total checked at the end falls short of the list size
    // whenever any remain.
    const int t = TotalsIndex(f.action);
    if (t < 0) continue;
    ++totals.count[static_cast<size_t>(t)];
    totals.bytes[static_cast<size_t>(t)] += f.size;
  }
  Print(u"\n\n 9. Final Files List (SAME_NAME, SAME_CNT, Action: COPY if Diff Folder):\n");
  Print(u"\n\n 7. Final Files List (to be COPIED from FOLDER_1):\n");
  Print(u"\n\n 5. Final NEW Files List (to be COMPRESSED):\n");
  Print(u"\n\n 6. Final Files List (to be UPDATED):\n");
  Print(u"\n\n 8. Final Files List (to be COPIED from FOLDER_2):\n");
  Print(u"\n\n Scan complete, %lld ms:", static_cast<int64_t>(platform::TickCountMs() - started));
  Print(u"\n ------------------------------------------------\n");
  Print(u"\n Total Files                                               : %5lld", static_cast<int64_t>(new_files.size()));
  const char16_t* kLongDash =
      u"\n -------------------------------------------------------------------------------------------------------";
  Print(kLongDash);
  struct Line {
    const char16_t* format;
    int index;
  };
  const Line lines[] = {
      {u"\n NEW   (DIFF_NAME, DIFF_CNT, Action:  COMPRESS           ) : %5d   Size: %12ls   Total Files: %6d",
       ActionTotals::kNew},
      {u"\n UPD   (SAME_NAME, DIFF_CNT, Action:  UPDATE             ) : %5d   Size: %12ls   Total Files: %6d",
       ActionTotals::kUpd},
      {u"\n CPY1  (DIFF_NAME, SAME_CNT, Action:  COPY       from OLD) : %5d   Size: %12ls   Total Files: %6d",
       ActionTotals::kCpy1},
      {u"\n CPY2  (DIFF_NAME, SAME_CNT, Action:  COPY       from NEW) : %5d   Size: %12ls   Total Files: %6d",
       ActionTotals::kCpy2},
      {u"\n SAME  (SAME_NAME, SAME_CNT, Action:  COPY if Diff Folder) : %5d   Size: %12ls   Total Files: %6d",
       ActionTotals::kSame},
  };
  // running accumulates counts in the printed order; for example, NEW 3 then UPD 2 shows 3 and
  // then 5 in the last column.
  uint32_t running = 0;
  for (const Line& line : lines) {
    const auto idx = static_cast<size_t>(line.index);
    running += totals.count[idx];
    Print(line.format, totals.count[idx], GroupThousands(totals.bytes[idx]), running);
  }
  Print(kLongDash);
  Print(u"\n                                               Total Files : %5d   ", totals.Total());
  // Reports OK only when every entry received one of the five counted actions.
  Print(u"[RESULT -> %ls]\n\n", totals.Total() == new_files.size() ? u"Checked OK!" : u"Checked Not OK!");
  return kOk;
}

}  // namespace bw::encoder
