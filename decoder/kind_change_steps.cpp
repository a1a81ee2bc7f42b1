/*
 * Handles in-place updates where a path is a file in the installed version and a folder in the new
 * one, or the reverse. PrepareKindChanges runs first: it keeps in context.kind_changes only the
 * changes still pending on disk, and it refuses the update when legacy deletion is off or an
 * unlisted item is in the way. SetAsideReplacedKinds then journals each OLD item and moves it to a
 * work name. Later, RestoreSetAside (when the update fails) or DisposeSetAside (when it lands)
 * works through context.set_aside. Paths from the OLD and NEW lists are compared through PathKey
 * sets, so letter case follows the context's rule.
 */
#include "decoder/kind_change_steps.h"

#include <algorithm>
#include <unordered_set>

#include "core/narration/narration.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "decoder/decoder_constants.h"
#include "decoder/disk.h"

namespace bw::decoder {
namespace {

// True only when `path` lies strictly inside `folder`: the character just past the folder's length
// must be a backslash. So with folder "a\b", "a\b\c" qualifies, but "a\bc" and "a\b" itself do
// not. Letter case counts unless the target ignores it.
bool Below(const DecodeContext& context, std::u16string_view path, std::u16string_view folder) {
  if (path.size() <= folder.size() || path[folder.size()] != u'\\') return false;
  const std::u16string_view head = path.substr(0, folder.size());
  return context.ignore_case ? EqualIgnoringCase(head, folder) : head == folder;
}

// The OLD and NEW lists as relative paths. The NEW ones also take the zero-size files and the
// empty folders, which the context holds in separate members.
struct Lists {
  std::vector<std::u16string> old_files, old_folders, new_files, new_folders;
};

Lists RelativeLists(const DecodeContext& context) {
  Lists lists;
  for (size_t i = 0; i < context.old_list.files.size(); ++i) lists.old_files.push_back(context.OldRelative(i));
  lists.old_folders = context.old_list.folders;
  for (size_t i = 0; i < context.new_list.files.size(); ++i) lists.new_files.push_back(context.NewRelative(i));
  for (const ZeroSizeFileEntry& file : context.zero_size_files) lists.new_files.push_back(file.FullPath());
  lists.new_folders = context.new_list.folders;
  for (const FolderEntry& folder : context.empty_folders) lists.new_folders.push_back(folder.relative_path);
  return lists;
}

// The first item inside `folder` that the OLD lists do not name, or empty.
// The sets hold keys (PathKey).
std::u16string FirstUnlisted(const DecodeContext& context, const std::u16string& root, const std::u16string& folder,
                             const std::unordered_set<std::u16string>& old_files,
                             const std::unordered_set<std::u16string>& old_folders) {
  // Walks depth first in listing order. A listed file is skipped and a listed folder is searched
  // in turn. Anything else, such as an unlisted file or folder or an item whose kind differs from
  // the listed one, is returned at once.
  auto entries = platform::ListDirectory(root + folder);
  if (!entries.ok()) return folder;  // what cannot be looked into cannot be vouched for
  for (const auto& entry : *entries) {
    const std::u16string relative = folder + u"\\" + entry.name;
    const std::u16string key = context.PathKey(relative);
    if (entry.info.kind == platform::EntryKind::kFile && old_files.contains(key)) continue;
    if (entry.info.kind == platform::EntryKind::kDirectory && old_folders.contains(key)) {
      std::u16string inner = FirstUnlisted(context, root, relative, old_files, old_folders);
      if (!inner.empty()) return inner;
      continue;
    }
    return relative;
  }
  return {};
}

// Every folder the OLD version has, by key: the listed ones and those above
// its files.
std::unordered_set<std::u16string> AllOldFolders(const DecodeContext& context, const Lists& lists) {
  std::unordered_set<std::u16string> all;
  auto add = [&](std::u16string_view path) {
    // Climbs from the path to the top. Once a key is already in the set, its ancestors went in
    // with it, so the climb stops there. An empty path, such as the parent of a top-level file,
    // adds nothing.
    for (std::u16string_view f = path; !f.empty(); f = ParentPath(f))
      if (!all.insert(context.PathKey(f)).second) break;
  };
  for (const auto& folder : lists.old_folders) add(folder);
  for (const auto& file : lists.old_files) add(ParentPath(file));
  return all;
}

}  // namespace

uint32_t PrepareKindChanges(DecodeContext& context) {
  context.kind_changes.clear();
  // Outside an in-place update nothing on disk is replaced, so the list stays empty.
  if (!context.requested_in_place) return kOk;
  const Lists lists = RelativeLists(context);
  std::unordered_set<std::u16string> old_files;
  for (const auto& file : lists.old_files) old_files.insert(context.PathKey(file));
  // Holds the keys of the listed OLD folders and of every folder above an OLD file. A folder
  // implied only by a file's path therefore still counts as part of the installed version.
  const std::unordered_set<std::u16string> old_folders = AllOldFolders(context, lists);
  const std::u16string& root = context.target_folder;

  for (auto& change : package::FindKindChanges(lists.old_files, lists.old_folders, lists.new_files,
                                               lists.new_folders, context.ignore_case)) {
    // A change the lists call for is kept only while the disk still shows the OLD kind there. If
    // the item is gone or already has the new kind, nothing needs setting aside.
    auto info = platform::GetFileInfo(root + change.path, context.follow_links);
    if (!info.ok()) continue;  // already gone
    const auto old_kind = change.file_becomes_folder ? platform::EntryKind::kFile : platform::EntryKind::kDirectory;
    if (info->kind == old_kind) context.kind_changes.push_back(std::move(change));
  }

  // An unlisted item standing where the new version needs a file or a folder
  // is the user's: the update does not remove it.
  const std::unordered_set<std::u16string> new_folder_set(lists.new_folders.begin(), lists.new_folders.end());
  auto refuse_unlisted = [&](const std::u16string& path, const char16_t* needed) {
    context.Report(Format(u"'%s' in '%s' is not part of the version this update replaces, and it stands where "
                          u"the new version needs %s. Move it elsewhere and run the update again. Nothing was "
                          u"changed.",
                          path, root, needed),
                   kWrongFolder);
    return kWrongFolder;
  };
  // These checks run even when no kind change remains. A non-folder where a new folder must go is
  // allowed only when it is an OLD listed file, which the kind change handles. Likewise, a folder
  // where a new file goes must be an OLD folder, listed or implied.
  for (const auto& folder : lists.new_folders) {
    auto info = platform::GetFileInfo(root + folder, context.follow_links);
    if (info.ok() && info->kind != platform::EntryKind::kDirectory && !old_files.contains(context.PathKey(folder)))
      return refuse_unlisted(folder, u"a folder");
  }
  for (const auto& file : lists.new_files) {
    auto info = platform::GetFileInfo(root + file, context.follow_links);
    if (info.ok() && info->kind == platform::EntryKind::kDirectory && !old_folders.contains(context.PathKey(file)))
      return refuse_unlisted(file, u"a file");
  }

  if (context.kind_changes.empty()) return kOk;
  // The report names the first change and counts the rest. For example, three changes add " (as
  // for 2 other path(s))".
  if (!context.options.delete_legacy_files) {
    const package::KindChange& first = context.kind_changes.front();
    std::u16string sentence =
        Format(u"'%s' is a %s in the installed version and a %s in the new one, and replacing it needs legacy "
               u"deletion, which is off",
               first.path, first.file_becomes_folder ? u"file" : u"folder",
               first.file_becomes_folder ? u"folder" : u"file");
    if (context.kind_changes.size() > 1)
      sentence += Format(u" (as for %lld other path(s))", static_cast<int64_t>(context.kind_changes.size() - 1));
    sentence += u". Nothing was changed.";
    context.Report(sentence, kNeedsLegacyDeletion);
    return kNeedsLegacyDeletion;
  }
  // Only a folder that becomes a file takes content with it. Each such folder must hold nothing
  // but what the OLD version lists, checked recursively, or the update stops at the first item
  // that is not listed.
  for (const auto& change : context.kind_changes) {
    if (change.file_becomes_folder) continue;
    const std::u16string unlisted = FirstUnlisted(context, root, change.path, old_files, old_folders);
    if (!unlisted.empty()) {
      context.Report(Format(u"'%s' in '%s' is not part of the version this update replaces, and the new version "
                            u"replaces its folder '%s' with a file. Move it elsewhere and run the update again. "
                            u"Nothing was changed.",
                            unlisted, root, change.path),
                     kWrongFolder);
      return kWrongFolder;
    }
  }
  return kOk;
}

// For a file that becomes a folder, the path itself. For a folder that becomes a file, every OLD
// listed file below it, found by scanning the whole OLD list once per change.
std::vector<std::u16string> FilesRemovedByKindChanges(const DecodeContext& context) {
  std::vector<std::u16string> removed;
  for (const auto& change : context.kind_changes) {
    if (change.file_becomes_folder) {
      removed.push_back(change.path);
      continue;
    }
    for (size_t i = 0; i < context.old_list.files.size(); ++i) {
      std::u16string relative = context.OldRelative(i);
      if (Below(context, relative, change.path)) removed.push_back(std::move(relative));
    }
  }
  return removed;
}

bool SetAsideReplacedKinds(DecodeContext& context) {
  Journal& journal = *context.journal;
  const std::u16string& root = context.target_folder;
  // Every item is named in the journal, durably, before the first one moves:
  // a run killed in the middle gives them all back.
  for (const auto& change : context.kind_changes) {
    const std::u16string final = root + change.path;
    // Each item enters set_aside with moved false. If a later Reserve fails, the entries added so
    // far stay, and restoring skips them.
    auto work = journal.Reserve(WorkKind::kSetAside, final);
    if (!work.ok()) return false;
    context.set_aside.push_back({std::move(work).value(), change.path, !change.file_becomes_folder, false});
  }
  // With nothing to move, both the journal sync and the folder syncs are skipped.
  if (context.set_aside.empty()) return true;
  if (!journal.Sync().ok()) return false;
  for (DecodeContext::SetAside& item : context.set_aside) {
    Print(u"\n Setting aside %s '%s': the new version has a %s there", item.folder ? u"folder" : u"file",
          root + item.relative, item.folder ? u"file" : u"folder");
    // A failed move stops here. Only the items already moved carry moved true, so RestoreSetAside
    // puts back just those.
    if (!disk::Move(root + item.relative, item.work).ok()) return false;
    item.moved = true;
  }
  std::vector<std::u16string> parents;
  // The parents of the moved items are synced so that the renames themselves are durable.
  for (const auto& item : context.set_aside) parents.emplace_back(ParentPath(root + item.relative));
  disk::SyncFolders(parents);
  return true;
}

bool RestoreSetAside(DecodeContext& context) {
  const std::u16string& root = context.target_folder;
  bool all = true;
  // Undoes the moves from last to first.
  for (auto it = context.set_aside.rbegin(); it != context.set_aside.rend(); ++it) {
    if (!it->moved) continue;
    const std::u16string final = root + it->relative;
    // What this run made in its place (an empty folder where the file was)
    // goes first; anything else there is not ours, and the journal keeps the
    // item for the next run.
    if (it->folder) {
      // A regular file now standing at a folder's place is left alone. The folder stays under its
      // work name, unsettled in the journal, and the result becomes false.
      if (platform::IsRegularFile(final)) {
        all = false;
        continue;
      }
    } else if (platform::IsDirectory(final)) {
      // The result of the removal is not checked here; the move below decides whether the item
      // counts as restored.
      disk::RemoveDirectory(final);
    }
    Print(u"\n Restoring '%s'", final);
    if (disk::Move(it->work, final).ok()) {
      // Settled tells the journal's final clean-up that this work name no longer exists.
      context.journal->Settled(it->work);
      it->moved = false;
    } else {
      all = false;
    }
  }
  // Cleared even when an item failed; such an item then remains only in the journal.
  context.set_aside.clear();
  return all;
}

void DisposeSetAside(DecodeContext& context) {
  if (context.set_aside.empty()) return;
  Journal& journal = *context.journal;
  // From here a killed run deletes the set-aside items instead of restoring
  // them: the new version is in place.
  if (!journal.RecordCommit().ok() || !journal.Sync().ok()) return;  // they stay, journaled, and go next run
  for (const DecodeContext::SetAside& item : context.set_aside) {
    if (!item.moved) continue;
    std::vector<std::u16string> files;
    if (item.folder) {
      // For a folder, the backup and the deletion count cover every OLD listed file below it.
      for (size_t i = 0; i < context.old_list.files.size(); ++i) {
        std::u16string relative = context.OldRelative(i);
        if (Below(context, relative, item.relative)) files.push_back(std::move(relative));
      }
    } else {
      files.push_back(item.relative);
    }
    if (!context.backup_root.empty()) {
      // Files go into the backup folder, as a replaced file would.
      for (const auto& relative : files) {
        // The set-aside folder keeps its inner layout under the work name. With item.relative
        // "data", work W and file "data\a\b.txt", the source is W + "\a\b.txt".
        const std::u16string from = item.folder ? item.work + relative.substr(item.relative.size()) : item.work;
        const std::u16string backup = context.backup_root + relative;
        // A file goes to the backup only when it still exists, no backup of that path is there
        // yet, and its parent folder can be made. Otherwise it is deleted with the rest.
        if (platform::IsRegularFile(from) && !platform::Exists(backup) &&
            disk::CreateDirectories(ParentPath(backup)).ok())
          disk::MoveReplace(from, backup);
      }
    }
    Print(u"\n Removing '%s': the new version has a %s there", context.target_folder + item.relative,
          item.folder ? u"file" : u"folder");
    // A folder goes as a whole tree, whatever it holds. files_deleted counts only the listed
    // files, including any moved to the backup, and only when the removal succeeded.
    const bool removed = item.folder ? disk::RemoveTree(item.work).ok() : disk::DeleteFile(item.work).ok();
    if (removed) {
      journal.Settled(item.work);
      context.counters.files_deleted += static_cast<uint32_t>(files.size());
    }
  }
  // Not reached on the early return above, where the items stay both in the context and in the
  // journal.
  context.set_aside.clear();
}

}  // namespace bw::decoder
