// Backups of files replaced in place. The OLD file stays where it is while
// its delta runs; only when the whole update lands is it moved under the
// backup root, right before its new content takes its name. So an update
// that fails anywhere leaves the folder and the backup root as they were.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/decode_context.h"

namespace bw::decoder {

struct BackupOutcome {
  std::u16string path;        // where the backup is (or will be)
  bool reused = false;        // a backup left by an earlier run: decode from it
};

// Where OLD entry `old_index` is backed up for NEW entry `new_index`. A backup
// left by an earlier (perhaps interrupted) run is kept unchanged and used as
// the delta's source.
BackupOutcome PlanBackup(const DecodeContext& context, size_t new_index);

// Queues moving the OLD file into its backup when the update lands.
void QueueBackup(DecodeContext& context, size_t old_index, const BackupOutcome& outcome);

// At landing, before any new content takes an OLD file's name: moves each
// queued OLD file into the backup root. A backup that fails is a warning (the
// file is still replaced), as a backup was never a condition of the update.
void MoveQueuedBackups(DecodeContext& context);

}  // namespace bw::decoder
