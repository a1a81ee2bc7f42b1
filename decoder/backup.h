// Backups of files replaced in place: the OLD file is moved under the backup
// root before its delta runs, the delta reads from the backup, and a failed
// delta gives the OLD file its place back.
#pragma once

#include <cstdint>
#include <string>

#include "decoder/decode_context.h"

namespace bw::decoder {

struct BackupOutcome {
  uint32_t result = 0;        // 0, kBackupMoveFailed or kBackupFolderFailed
  std::u16string path;        // the backup to decode from; empty when none
  bool reused = false;        // the backup was left by an earlier run
};

// Backs up OLD entry `old_index` for NEW entry `new_index`. A backup left by an
// earlier (perhaps interrupted) run is kept unchanged and used.
BackupOutcome BackupFile(DecodeContext& context, size_t old_index, size_t new_index);

// After a failed delta: when the OLD file was moved into the backup, it is
// moved back. When the OLD file is still in place (the backup came from an
// earlier run) both stay as they are: a backup that does not match must never
// overwrite the file it would restore. Returns 0 or kUndoFailed.
uint32_t UndoBackup(DecodeContext& context, size_t old_index, size_t new_index);

}  // namespace bw::decoder
