#include "decoder/backup.h"

#include "core/narration/narration.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "decoder/decoder_constants.h"
#include "decoder/disk.h"

namespace bw::decoder {

BackupOutcome BackupFile(DecodeContext& context, size_t old_index, size_t new_index) {
  BackupOutcome outcome;
  const std::u16string source = context.OldPath(old_index);
  const std::u16string backup = context.backup_root + context.NewRelative(new_index);
  Print(u"\n Checking backup for %s", backup);
  if (platform::IsRegularFile(backup)) {
    outcome.path = backup;
    outcome.reused = true;
    return outcome;
  }
  Print(u"\n Creating backup %s (original: %s)", backup, source);
  context.Log(51, backup);
  if (disk::CreateDirectories(ParentPath(backup)).ok()) {
    // Backups are only made in place, where the OLD file is about to be
    // replaced anyway: moving it is one atomic rename inside the same folder tree.
    if (disk::MoveReplace(source, backup).ok()) {
      outcome.path = backup;
      return outcome;
    }
    outcome.result = kBackupMoveFailed;
    return outcome;
  }
  if (platform::IsRegularFile(backup)) {
    outcome.path = backup;
    return outcome;
  }
  outcome.result = kBackupFolderFailed;
  return outcome;
}

uint32_t UndoBackup(DecodeContext& context, size_t old_index, size_t new_index) {
  const std::u16string old_path = context.OldPath(old_index);
  const std::u16string backup = context.backup_root + context.NewRelative(new_index);
  Print(u"\n Creating backup %s (original: %s)", backup, old_path);
  if (platform::Exists(old_path) || !platform::IsRegularFile(backup)) return kOk;
  Print(u"\n UNDO: copying back the untouched source file: %s to %s", backup, old_path);
  if (!disk::MoveReplace(backup, old_path).ok()) return kUndoFailed;
  Print(u"\n UNDO: removing the backedup file %s", backup);
  return kOk;
}

}  // namespace bw::decoder
