#include "decoder/rollback.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <unordered_set>
#include <vector>

#include "core/narration/narration.h"
#include "core/platform/clock.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "decoder/copy_file.h"
#include "decoder/decoder_constants.h"
#include "decoder/disk.h"
#include "decoder/kind_change_steps.h"

namespace bw::decoder {
namespace {

// Only a folder this decoder makes for rollback is ever removed by a later
// run: directly in the temporary folder (or the target) and named so.
bool IsOurRollbackFolder(const DecodeContext& context, std::u16string_view folder) {
  const std::u16string_view trimmed = WithoutTrailingSeparators(folder);
  const SplitPathResult split = SplitPath(trimmed);
  if (split.name.substr(0, std::size(kRollbackFolderPrefix) - 1) != kRollbackFolderPrefix) return false;
  const std::u16string parent = AsFolderRoot(split.directory);
  auto temporary = platform::TempDirectory();
  return (temporary.ok() && parent == AsFolderRoot(*temporary)) || parent == context.target_folder;
}

// Freeing a file's blocks may wait on the device (a file system mounted with
// online discard waits for every extent it frees, milliseconds each), and
// such waits overlap when several removals are in flight: many removals are
// spread over a few threads. With a fault hook set they go one after the
// other, so that a step number names the same change in every run.
// `remove(i)` removes item i of `count` and tells whether it is gone; returns
// the number that stayed.
uint32_t RemoveEach(size_t count, const std::function<bool(size_t)>& remove) {
  constexpr size_t kThreads = 8;
  constexpr size_t kAloneBelow = 8;
  std::atomic<uint32_t> failed{0};
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;)
      if (!remove(i)) failed.fetch_add(1, std::memory_order_relaxed);
  };
  disk::Spread(count >= kAloneBelow ? std::min(kThreads, count) : 1, work);
  return failed.load();
}
uint32_t RemoveEach(const std::vector<std::u16string>& paths,
                    platform::Status (*remove)(std::u16string_view)) {
  return RemoveEach(paths.size(), [&](size_t i) { return remove(paths[i]).ok(); });
}

// Removes a rollback folder of this decoder's, left by a killed run with
// every file it had built: files first, then folders deepest first, each lot
// with RemoveEach. The folder was made private to this user, so nothing in it
// changes under the walk; a link found is removed as a link, and whatever the
// walk could not take goes with RemoveTree.
void RemoveRollbackTree(std::u16string_view folder) {
  std::vector<std::u16string> files;
  std::vector<std::vector<std::u16string>> levels;  // folders by depth
  std::vector<std::pair<std::u16string, size_t>> pending{{std::u16string(WithoutTrailingSeparators(folder)), 0}};
  while (!pending.empty()) {
    auto [parent, depth] = std::move(pending.back());
    pending.pop_back();
    auto entries = platform::ListDirectory(parent);
    if (!entries.ok()) continue;
    for (const auto& entry : *entries) {
      std::u16string path = parent + u"\\" + entry.name;
      if (entry.info.kind != platform::EntryKind::kDirectory) {
        files.push_back(std::move(path));
        continue;
      }
      if (levels.size() <= depth) levels.resize(depth + 1);
      levels[depth].push_back(path);
      pending.emplace_back(std::move(path), depth + 1);
    }
  }
  RemoveEach(files, disk::DeleteFile);
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) RemoveEach(*level, disk::RemoveDirectory);
  disk::RemoveTree(folder);
}

}  // namespace

void RecoverInterruptedRun(DecodeContext& context) {
  Journal& journal = *context.journal;
  const std::vector<JournalRecord>& records = journal.Earlier();
  size_t last_commit = 0;
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].kind == WorkKind::kCommit) last_commit = i + 1;
  for (size_t i = 0; i < records.size(); ++i) {
    const JournalRecord& record = records[i];
    const std::u16string work = WorkPath(journal, record);
    switch (record.kind) {
      case WorkKind::kPartial:
        if (!platform::IsRegularFile(work)) break;
        Print(u"\n Removing a file left half written by an interrupted update: %s", work);
        disk::DeleteFile(work);
        break;
      case WorkKind::kSetAside: {
        const bool folder = platform::IsDirectory(work);
        if (!folder && !platform::IsRegularFile(work)) break;
        const std::u16string final = journal.root() + record.final;
        if (i < last_commit) {
          // The swap had put every new file in place: the old one goes.
          Print(u"\n Removing item left by an interrupted update: %s", work);
          folder ? disk::RemoveTree(work) : disk::DeleteFile(work);
          break;
        }
        Print(u"\n Restoring item left by an interrupted update: %s", final);
        // Where the kind changed, what the swap put there goes first: a new
        // file where the old folder stood, a new folder where the old file did.
        if (folder && platform::IsRegularFile(final)) disk::DeleteFile(final);
        if (!folder && platform::IsDirectory(final)) disk::RemoveTree(final);
        folder ? disk::Move(work, final) : disk::MoveReplace(work, final);
        break;
      }
      case WorkKind::kTempFolder:
        if (IsOurRollbackFolder(context, work) && platform::IsDirectory(work)) RemoveRollbackTree(work);
        break;
      case WorkKind::kHold:    // still needed while copies from it are due
      case WorkKind::kCommit:
        break;
    }
  }
}

bool RemoveWorkFiles(DecodeContext& context) {
  Journal& journal = *context.journal;
  bool all = true;
  for (const JournalRecord& record : journal.records()) {
    if (record.kind == WorkKind::kCommit || record.kind == WorkKind::kTempFolder || journal.IsSettled(record))
      continue;
    const std::u16string work = WorkPath(journal, record);
    if (platform::IsRegularFile(work) && !disk::DeleteFile(work).ok()) {
      Print(u"\n ERROR: the work file '%s' could not be removed", work);
      all = false;
    }
  }
  // The journal names what is left, so it stays with it.
  return all && journal.Remove();
}

bool RedirectForRollback(DecodeContext& context) {
  // The swap moves the built files in by renames, which stay within one file
  // system: a temporary folder on another one would make every file a copy.
  auto temporary = platform::TempDirectory();
  std::u16string base = context.target_folder;
  if (temporary.ok()) {
    auto temporary_system = platform::FileSystemId(*temporary);
    auto target_system = platform::FileSystemId(context.target_folder);
    if (temporary_system.ok() && target_system.ok() && *temporary_system == *target_system) base = *temporary;
  }
  auto created = platform::CreatePrivateDirectory(base, kRollbackFolderPrefix);
  if (!created.ok()) {
    context.Report(Format(u"the rollback folder could not be created in '%s': %s. Nothing was changed.", base,
                          created.status().message()),
                   kUpdateErrors);
    return false;
  }
  context.new_folder = AsFolderRoot(*created);
  context.in_place = false;
  // Named before anything is written in it, so a killed run's folder is removed
  // by the next one.
  context.journal->RecordTempFolder(context.new_folder);
  Print(u"\n New rollback temp path: %s", context.new_folder);
  return true;
}

SwapResult SwapIntoTarget(DecodeContext& context) {
  SwapResult result;
  context.Progress(kProgressRollbackSwap);
  Journal& journal = *context.journal;
  const auto& files = context.new_list.files;
  std::vector<size_t> moving;
  for (size_t i = 0; i < files.size(); ++i)
    if (!context.kept_at_target[i]) moving.push_back(i);

  // Nothing moves unless the whole new version is there to move in.
  for (size_t i : moving) {
    auto built = platform::GetFileInfo(context.NewPath(i));
    if (!built.ok() || built->kind != platform::EntryKind::kFile || built->size != files[i].size) {
      Print(u"\n The new version is incomplete ('%s' was not built); the folder is left as it is.",
            context.NewRelative(i));
      ++result.issues;
      return result;
    }
  }
  // Folders the swap will have to make, so that an undone swap removes them.
  std::vector<std::u16string> made;
  for (size_t i : moving) {
    const std::u16string target = context.TargetPath(i);
    for (std::u16string_view f = ParentPath(target);
         f.size() > context.target_folder.size() && !platform::Exists(f); f = ParentPath(f))
      made.emplace_back(f);
  }
  std::sort(made.begin(), made.end(), [](const std::u16string& a, const std::u16string& b) {
    return a.size() != b.size() ? a.size() > b.size() : a < b;
  });
  made.erase(std::unique(made.begin(), made.end()), made.end());

  // What is set aside: first every OLD item whose kind changes (a folder
  // goes whole), then every file the new version replaces.
  struct Aside {
    std::u16string final;
    std::u16string work;
    bool folder = false;            // a whole OLD folder
    bool becomes_folder = false;    // an OLD file where the new version has a folder
    bool moved = false;
  };
  std::vector<Aside> asides;
  std::unordered_set<std::u16string> kind_paths;
  for (const auto& change : context.kind_changes) {
    asides.push_back({context.target_folder + change.path, {}, !change.file_becomes_folder,
                      change.file_becomes_folder, false});
    kind_paths.insert(change.path);
  }
  std::vector<bool> replaced(files.size(), false);
  for (size_t i : moving) {
    if (kind_paths.contains(context.NewRelative(i)) || !platform::IsRegularFile(context.TargetPath(i))) continue;
    asides.push_back({context.TargetPath(i), {}, false, false, false});
    replaced[i] = true;
  }

  // Every item to be set aside is named in the journal, durably, before the
  // first one moves: a run killed in the middle gives them all back.
  for (Aside& aside : asides) {
    auto work = journal.Reserve(WorkKind::kSetAside, aside.final);
    if (!work.ok()) {
      ++result.issues;
      break;
    }
    aside.work = std::move(work).value();
  }
  if (result.issues == 0 && !journal.Sync().ok()) ++result.issues;

  Print(u"\n\n Renaming items:");
  for (Aside& aside : asides) {
    if (result.issues > 0) break;
    Print(u"\n Renaming %s %s (for rollback)", aside.folder ? u"folder" : u"file", aside.final);
    if (disk::Move(aside.final, aside.work).ok()) {
      aside.moved = true;
    } else {
      ++result.issues;
    }
  }
  Print(u"\n\n Done renaming items (%d issues)!", result.issues);

  // Gives every set-aside item its name back; one that cannot be given back
  // stays under its journaled name and the next run restores it.
  auto give_back = [&](bool remove_added) {
    if (remove_added) {
      // Nothing stood there before the swap: the swap added it.
      for (size_t i : moving)
        if (!replaced[i] && platform::IsRegularFile(context.TargetPath(i))) disk::DeleteFile(context.TargetPath(i));
      // And the folders it made where OLD files stood.
      for (const Aside& aside : asides)
        if (aside.moved && aside.becomes_folder && platform::IsDirectory(aside.final)) disk::RemoveTree(aside.final);
      for (const auto& folder : made)
        if (platform::IsDirectory(folder)) disk::RemoveDirectory(folder);
    }
    for (const Aside& aside : asides) {
      if (!aside.moved) continue;
      const bool back = aside.folder ? disk::Move(aside.work, aside.final).ok()
                                     : disk::MoveReplace(aside.work, aside.final).ok();
      if (!back) result.stranded.push_back(aside.final);
    }
  };
  if (result.issues > 0) {
    give_back(false);
    return result;
  }

  // The built files move in by renames: their bytes were made durable before
  // they took their names in the rollback folder, so only the target's
  // folders are synced after them. A file whose place lies on another file
  // system (a folder link followed out of the target) is copied instead.
  Print(u"\n\n Moving items from temp to new folder:");
  std::unordered_set<std::u16string> known_folders;
  std::vector<std::u16string> moved_into;
  bool copied = false;
  for (size_t i : moving) {
    const std::u16string target = context.TargetPath(i);
    std::u16string parent(ParentPath(target));
    if (!known_folders.contains(parent)) {
      if (!platform::IsDirectory(parent) && !disk::CreateDirectories(parent).ok()) {
        ++result.issues;
        break;
      }
      known_folders.insert(parent);
    }
    const platform::Status moved = disk::Move(context.NewPath(i), target);
    if (moved.ok()) {
      moved_into.push_back(std::move(parent));
      continue;
    }
    if (moved.kind() == platform::ErrorKind::kInvalidArgument &&
        CopyFileChecked(context.NewPath(i), target, CopyTargetOf(files[i]), context.CheckCrc(i), &journal,
                        &context.commits) == kOk) {
      context.verified[i] = context.CheckCrc(i);
      copied = true;
      continue;
    }
    Print(u"\n ERROR: '%s' could not be moved into place: %s", target, moved.message());
    ++result.issues;
    break;
  }
  if (copied) result.issues += static_cast<uint32_t>(context.FlushCommits().size());
  Print(u"\n\n Done moving items (%d issues)!", result.issues);
  if (result.issues > 0) {
    give_back(true);
    return result;
  }
  // The renames must be durable before the commit record is: a commit found
  // by a later run deletes what was set aside.
  for (const auto& folder : made) moved_into.emplace_back(ParentPath(folder));
  disk::SyncFolders(moved_into);

  // From here on an interrupted run completes the swap instead of undoing it.
  if (!journal.RecordCommit().ok() || !journal.Sync().ok()) {
    // Without a durable commit record a later run would give the old files
    // back over the new ones: keep the previous version now instead.
    give_back(true);
    ++result.issues;
    return result;
  }
  result.committed = true;
  Print(u"\n\n Delete all renamed items:");
  uint32_t delete_issues = 0;
  std::vector<std::u16string> aside_files;
  for (const Aside& aside : asides) {
    if (!aside.moved) continue;
    if (!aside.folder) {
      aside_files.push_back(aside.work);
    } else if (!disk::RemoveTree(aside.work).ok()) {
      ++delete_issues;
    }
  }
  delete_issues += RemoveEach(aside_files, disk::DeleteFile);
  Print(u"\n\n Done removing items (%d issues)!", delete_issues);
  context.counters.files_deleted += static_cast<uint32_t>(FilesRemovedByKindChanges(context).size());
  for (size_t i = 0; i < files.size(); ++i) {
    if (context.kept_at_target[i])
      disk::EnsureAttributesAndTime(context.TargetPath(i), files[i].attributes, WriteTime(files[i]));
  }
  result.issues += delete_issues;
  return result;
}

void RemoveRollbackFolder(DecodeContext& context) {
  if (!context.redirected()) return;
  // The folders this run made there, deepest first, a level at a time: each
  // empty folder frees a block, as a file does. What is left (files of a swap
  // that did not happen) goes with the tree.
  std::map<size_t, std::vector<std::u16string>, std::greater<>> by_depth;
  for (const auto& folder : context.created_folders) {
    const std::u16string_view trimmed = WithoutTrailingSeparators(folder);
    if (trimmed.size() <= context.new_folder.size() || !trimmed.starts_with(context.new_folder)) continue;
    by_depth[static_cast<size_t>(std::count(trimmed.begin(), trimmed.end(), u'\\'))].emplace_back(trimmed);
  }
  for (const auto& [depth, folders] : by_depth)
    RemoveEach(folders, disk::RemoveDirectory);
  disk::RemoveTree(context.new_folder);
}

uint32_t DeleteLegacyFiles(DecodeContext& context) {
  Print(u"\n\n Checking legacy files: %u items", context.touched.size());
  Print(u"\n Checking legacy file paths [%lld old items]:\n", context.old_list.files.size());
  // Folders of the new version stay even when deleting leaves them empty.
  std::unordered_set<std::u16string> new_folders;
  for (const auto& folder : context.new_list.folders) {
    for (std::u16string_view f = folder; !f.empty(); f = ParentPath(f)) new_folders.insert(context.PathKey(f));
  }
  for (const auto& folder : context.empty_folders) {
    for (std::u16string_view f = folder.relative_path; !f.empty(); f = ParentPath(f))
      new_folders.insert(context.PathKey(f));
  }
  // What goes is decided first and deleted all together (see RemoveEach).
  enum class Fate : char { kFolderNow, kGone, kDelete };
  std::vector<size_t> legacy;
  std::vector<Fate> fates;
  std::vector<std::u16string> doomed;
  for (size_t i = 0; i < context.old_list.files.size(); ++i) {
    if (context.Touched(context.OldRelative(i))) continue;
    const std::u16string path = context.old_folder + context.OldRelative(i);
    legacy.push_back(i);
    // A folder here is the new version's, at this file's path.
    fates.push_back(platform::IsDirectory(path) ? Fate::kFolderNow
                    : !platform::Exists(path)    ? Fate::kGone
                                                 : Fate::kDelete);
    if (fates.back() == Fate::kDelete) doomed.push_back(path);
  }
  std::vector<char> deleted(doomed.size(), 0);
  RemoveEach(doomed.size(), [&](size_t k) { return (deleted[k] = disk::DeleteFile(doomed[k]).ok()) != 0; });

  uint32_t count = 0;
  size_t next_doomed = 0;
  std::vector<std::u16string> changed_folders;
  for (size_t n = 0; n < legacy.size(); ++n) {
    const FileEntry& entry = context.old_list.files[legacy[n]];
    const std::u16string relative = context.OldRelative(legacy[n]);
    const std::u16string path = context.old_folder + relative;
    Print(u"\n %s", path);
    if (fates[n] == Fate::kFolderNow) {
      Print(u" - now a folder of the new version.");
    } else if (fates[n] == Fate::kGone) {
      Print(u" - legacy file does not exist anymore.");
    } else if (deleted[next_doomed++] != 0) {
      Print(u" - deleted!");
      ++context.counters.files_deleted;
      changed_folders.emplace_back(ParentPath(path));
    } else {
      Print(u" - could not delete");
      context.legacy_left.push_back(relative);
    }
    for (std::u16string_view folder = entry.directory; !folder.empty(); folder = ParentPath(folder)) {
      if (new_folders.contains(context.PathKey(folder))) break;
      if (!disk::RemoveDirectory(context.old_folder + std::u16string(folder)).ok()) break;
    }
    ++count;
  }
  // A folder emptied and removed is made durable through its nearest parent.
  for (auto& folder : changed_folders) {
    while (folder.size() > context.old_folder.size() && !platform::IsDirectory(folder))
      folder = std::u16string(ParentPath(folder));
  }
  disk::SyncFolders(changed_folders);
  Print(u"\n %d files marked for deletion\n", count);
  return count;
}

}  // namespace bw::decoder
