// The decoder's own record of the work files it makes inside a target folder.
//
// An update writes new content under a temporary name beside the final one,
// sets replaced files aside during a rollback swap and holds copy sources it
// is about to overwrite. A killed run leaves such files behind, and the next
// run must finish or undo them; but a name alone proves nothing (a user may
// own a file called anything), so every work file is named in this journal
// before it is created, and only what the journal names is ever moved back or
// deleted. Work names are short and random, so they stay within the name
// limit of any file system however long the final name is, and they are
// never a name the package itself lists.
//
// The journal is one append-only text file in the target root. Records:
//   P work final   a file being written; `work` is deleted on recovery
//   S work final   `final` set aside under `work` by a rollback swap
//   H work old     a copy of the OLD file `old`, kept until the update ends
//   T folder       a rollback folder outside the target (absolute path)
//   C              the swap committed: every S before it is discarded, not restored
// Paths other than T's are relative to the target root. A record whose line
// was cut short by a kill is ignored (its file was not created yet).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/platform/file.h"
#include "core/platform/status.h"

namespace bw::decoder {

enum class WorkKind : char { kPartial = 'P', kSetAside = 'S', kHold = 'H', kTempFolder = 'T', kCommit = 'C' };

struct JournalRecord {
  WorkKind kind = WorkKind::kPartial;
  std::u16string work;   // relative to the root; absolute for kTempFolder
  std::u16string final;  // relative to the root; empty for kTempFolder and kCommit
};

class Journal {
 public:
  // The journal of `root` (a folder root ending in a backslash). `listed`
  // holds every relative path the package names; neither the journal nor any
  // work name will be one of them. Nothing is created until the first record.
  Journal(std::u16string root, std::unordered_set<std::u16string> listed);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  const std::u16string& root() const { return root_; }
  // Every record: those of earlier runs, then this run's.
  const std::vector<JournalRecord>& records() const { return records_; }
  // Records left by earlier runs, in the order they were written; read once.
  // A file at the journal's name that is not a journal is never touched: a
  // name beside it is used instead.
  const std::vector<JournalRecord>& Earlier();

  // A fresh work name in the folder of `final_path` (a full path below the
  // root), recorded as `kind` before the caller creates anything under it.
  // Returns the full work path, or an error when the journal cannot be written.
  // `folder` (a full path below the root) overrides where the work file goes:
  // a held copy must outlive a folder the update removes.
  platform::Result<std::u16string> Reserve(WorkKind kind, std::u16string_view final_path,
                                           std::u16string_view folder = {});
  // Records a folder outside the root (the rollback folder).
  platform::Status RecordTempFolder(std::u16string_view folder);
  platform::Status RecordCommit();
  // A work file of this run is gone (renamed into place or deleted), so the
  // final clean-up need not look for it.
  void Settled(std::u16string_view work_path);
  bool IsSettled(const JournalRecord& record) const { return settled_.contains(record.work); }
  // Makes the records written so far durable, and the journal's own name.
  platform::Status Sync();
  // The update is complete and no work file is left: the journal goes.
  // False when it could not be deleted.
  bool Remove();

  // True when `name` (one path component) has the form of a work name.
  static bool IsWorkName(std::u16string_view name);
  // A new random work name (one path component).
  static std::u16string RandomWorkName();

 private:
  platform::Status Append(const JournalRecord& record);
  platform::Status OpenForAppend();

  std::u16string root_;
  std::unordered_set<std::u16string> listed_;
  std::unordered_set<std::u16string> settled_;  // relative work paths
  std::u16string path_;  // chosen on first use
  bool read_ = false;
  std::vector<JournalRecord> earlier_;
  std::vector<JournalRecord> records_;
  std::unique_ptr<platform::File> file_;
  bool root_synced_ = false;
};

// Full path of a record's work file.
inline std::u16string WorkPath(const Journal& journal, const JournalRecord& record) {
  return record.kind == WorkKind::kTempFolder ? record.work : journal.root() + record.work;
}

}  // namespace bw::decoder
