#include "decoder/landing.h"

#include "core/narration/narration.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "decoder/backup.h"
#include "decoder/decoder_constants.h"
#include "decoder/disk.h"
#include "decoder/kind_change_steps.h"
#include "decoder/rollback.h"

namespace bw::decoder {

void CreateFolders(DecodeContext& context) {
  context.Progress(kProgressCreatingFolders);
  // Missing levels are made one at a time, so each made one is known.
  auto make = [&context](const std::u16string& root) -> bool {
    std::vector<std::u16string> missing;
    for (std::u16string_view f = WithoutTrailingSeparators(root); !f.empty() && !platform::IsDirectory(f);
         f = ParentPath(f))
      missing.emplace_back(f);
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
      if (!disk::CreateDirectories(*it).ok() && !platform::IsDirectory(*it)) return false;
      context.created_folders.push_back(*it);
    }
    return true;
  };
  make(context.new_folder);
  const auto& folders = context.new_list.folders;
  Print(u"\n Creating Folders from Folders List {%ld items}\n", folders.size());
  context.Log(39);
  uint32_t failures = 0;
  for (const std::u16string& folder : folders) {
    if (folder.empty()) continue;
    const std::u16string path = context.new_folder + folder + u"\\";
    if (!make(path)) {
      ++failures;
      context.Log(41, folder);
      Print(u"\n Unable to create folder: %-60s [res = %d]", path, failures);
      ++context.counters.folder_warnings;
    } else {
      context.Log(40, folder);
      Print(u"\n Creating folder: %-60s [res = %d]", path, failures);
    }
  }
  context.Log(failures > 0 ? 43 : 42);
  Print(u"\n Done, res = %d [%s]\n", failures, failures > 0 ? u"Some folders could not be created" : u"All OK!");
}

void AbandonStaged(DecodeContext& context) {
  Print(u"\n\n The update does not land: removing what it staged; the folder keeps what it held.\n");
  context.commits.Abandon();
  context.queued_backups.clear();
  const bool restored = RestoreSetAside(context);
  // Deepest first; a folder that is not empty holds something else and stays.
  for (auto it = context.created_folders.rbegin(); it != context.created_folders.rend(); ++it)
    if (platform::IsDirectory(*it)) disk::RemoveDirectory(*it);
  context.created_folders.clear();
  // An item that could not be given back keeps its journal, so the next run
  // restores it.
  if (restored) RemoveWorkFiles(context);
}

std::vector<std::u16string> LandStaged(DecodeContext& context) {
  const auto backed_up = MoveQueuedBackups(context);
  std::vector<std::u16string> failed = context.FlushCommits();
  // A rename that failed (or a sync that failed, which renames nothing) must
  // not leave an OLD file's name empty because its old content went into
  // the backup first.
  GiveBackBackups(backed_up, failed);
  // What a kind change set aside goes only once everything landed; otherwise
  // it stays journaled, and the next run puts it back or finishes.
  if (!failed.empty()) {
    context.created_folders.clear();
    return failed;
  }
  DisposeSetAside(context);
  context.created_folders.clear();
  return failed;
}

}  // namespace bw::decoder
