#include "decoder/backup.h"

#include <unordered_set>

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

std::vector<std::pair<std::u16string, std::u16string>> MoveQueuedBackups(DecodeContext& context) {
  std::vector<std::pair<std::u16string, std::u16string>> moved;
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
    } else {
      moved.emplace_back(source, backup);
    }
  }
  context.queued_backups.clear();
  return moved;
}

void GiveBackBackups(const std::vector<std::pair<std::u16string, std::u16string>>& moved,
                     const std::vector<std::u16string>& failed_finals) {
  if (failed_finals.empty()) return;
  const std::unordered_set<std::u16string> failed(failed_finals.begin(), failed_finals.end());
  for (const auto& [source, backup] : moved) {
    if (!failed.contains(source) || platform::Exists(source)) continue;
    Print(u"\n Giving '%s' back its content from the backup", source);
    disk::MoveReplace(backup, source);
  }
}

}  // namespace bw::decoder
