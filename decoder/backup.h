// Backups of files replaced in place. The OLD file stays where it is while
// its delta runs; only when the whole update lands is it moved under the
// backup root, right before its new content takes its name. So an update
// that fails anywhere leaves the folder and the backup root as they were.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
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
// Returns the moves made (the OLD file's path, its backup).
std::vector<std::pair<std::u16string, std::u16string>> MoveQueuedBackups(DecodeContext& context);

// After renames that failed: an OLD file whose new content did not take its
// name gets it back from the backup, so the name never stays empty.
void GiveBackBackups(const std::vector<std::pair<std::u16string, std::u16string>>& moved,
                     const std::vector<std::u16string>& failed_finals);

}  // namespace bw::decoder
