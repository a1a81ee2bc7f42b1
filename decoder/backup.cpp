#include "decoder/backup.h"

#include "core/narration/narration.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "decoder/decoder_constants.h"
#include "decoder/disk.h"

namespace bw::decoder {

BackupOutcome PlanBackup(const DecodeContext& context, size_t new_index) {
  BackupOutcome outcome;
  outcome.path = context.backup_root + context.NewRelative(new_index);
  Print(u"\n Checking backup for %s", outcome.path);
  outcome.reused = platform::IsRegularFile(outcome.path);
  return outcome;
}

void QueueBackup(DecodeContext& context, size_t old_index, const BackupOutcome& outcome) {
  if (outcome.reused) return;
  context.queued_backups.push_back({context.OldPath(old_index), outcome.path});
}

void MoveQueuedBackups(DecodeContext& context) {
  for (const auto& [source, backup] : context.queued_backups) {
    // An earlier run that stopped between this move and the rename after it
    // left the backup and no OLD file: nothing to move again.
    if (platform::Exists(backup) || !platform::IsRegularFile(source)) continue;
    Print(u"\n Creating backup %s (original: %s)", backup, source);
    context.Log(51, backup);
    // Moving is one atomic rename inside the folder tree; the OLD file is
    // about to be replaced anyway.
    if (!disk::CreateDirectories(ParentPath(backup)).ok() || !disk::MoveReplace(source, backup).ok()) {
      Print(u"\n WARNING: the backup of '%s' could not be made", source);
      ++context.counters.backup_warnings;
    }
  }
  context.queued_backups.clear();
}

}  // namespace bw::decoder
