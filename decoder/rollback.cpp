#include "decoder/rollback.h"

#include <unordered_set>
#include <vector>

#include "core/narration/narration.h"
#include "core/platform/clock.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "decoder/copy_file.h"
#include "decoder/decoder_constants.h"
#include "decoder/disk.h"

namespace bw::decoder {
namespace {

std::u16string SetAsidePath(const DecodeContext& context, size_t index) {
  return context.TargetPath(index) + kRollbackSuffix;
}

}  // namespace

void RecoverInterruptedRun(DecodeContext& context) {
  const size_t count = context.new_list.files.size();
  std::unordered_set<std::u16string> listed;
  for (size_t i = 0; i < count; ++i) listed.insert(context.NewRelative(i));
  for (size_t i = 0; i < count; ++i) {
    // A file the new version itself names so is no leftover.
    if (listed.contains(context.NewRelative(i) + kPartialSuffix)) continue;
    const std::u16string partial = context.NewPath(i) + kPartialSuffix;
    if (platform::Exists(partial)) disk::DeleteFile(partial);
  }
  if (!context.requested_in_place) return;
  const std::u16string marker = context.target_folder + kRollbackCommitMarker;
  const bool committed = platform::Exists(marker);
  for (size_t i = 0; i < count; ++i) {
    const std::u16string set_aside = SetAsidePath(context, i);
    if (!platform::IsRegularFile(set_aside)) continue;
    if (committed) {
      Print(u"\n Removing item left by an interrupted update: %s", set_aside);
      disk::DeleteFile(set_aside);
    } else {
      Print(u"\n Restoring item left by an interrupted update: %s", context.TargetPath(i));
      disk::MoveReplace(set_aside, context.TargetPath(i));
    }
  }
  if (committed) disk::DeleteFile(marker);
}

void RedirectForRollback(DecodeContext& context) {
  auto temporary = platform::TempDirectory();
  const std::u16string base = temporary.ok() ? *temporary : context.target_folder;
  uint64_t tick = platform::TickCountMs();
  std::u16string folder = base + Format(u"%lld\\", tick);
  while (platform::Exists(folder)) folder = base + Format(u"%lld\\", ++tick);
  context.new_folder = folder;
  context.in_place = false;
  disk::CreateDirectories(folder);
  Print(u"\n New rollback temp path: %s", folder);
}

SwapResult SwapIntoTarget(DecodeContext& context) {
  SwapResult result;
  context.Progress(kProgressRollbackSwap);
  const auto& files = context.new_list.files;
  std::vector<size_t> moving;
  for (size_t i = 0; i < files.size(); ++i)
    if (!context.kept_at_target[i]) moving.push_back(i);

  Print(u"\n\n Renaming items:");
  std::vector<bool> set_aside(files.size(), false);
  for (size_t i : moving) {
    const std::u16string real = context.TargetPath(i);
    if (!platform::Exists(real)) continue;
    Print(u"\n Renaming file %s (for rollback)", real);
    if (disk::MoveReplace(real, SetAsidePath(context, i)).ok()) {
      set_aside[i] = true;
    } else {
      ++result.issues;
    }
  }
  Print(u"\n\n Done renaming items (%d issues)!", result.issues);

  auto give_back = [&](bool remove_added) {
    for (size_t i : moving) {
      if (set_aside[i]) {
        disk::MoveReplace(SetAsidePath(context, i), context.TargetPath(i));
      } else if (remove_added && platform::IsRegularFile(context.TargetPath(i))) {
        disk::DeleteFile(context.TargetPath(i));
      }
    }
  };
  if (result.issues > 0) {
    give_back(false);
    return result;
  }

  Print(u"\n\n Copying items from temp to new folder:");
  for (size_t i : moving) {
    if (CopyFileChecked(context.NewPath(i), context.TargetPath(i), CopyTargetOf(files[i]),
                        context.options.verify_crc) != kOk)
      ++result.issues;
  }
  Print(u"\n\n Done copying items (%d issues)!", result.issues);
  if (result.issues > 0) {
    give_back(true);
    return result;
  }

  result.committed = true;
  // From here on an interrupted run completes the swap instead of undoing it.
  const std::u16string marker = context.target_folder + kRollbackCommitMarker;
  if (!moving.empty()) disk::CreateEmptyFile(marker);
  Print(u"\n\n Delete all renamed items:");
  uint32_t delete_issues = 0;
  for (size_t i : moving) {
    if (set_aside[i] && !disk::DeleteFile(SetAsidePath(context, i)).ok()) ++delete_issues;
  }
  Print(u"\n\n Done removing items (%d issues)!", delete_issues);
  if (!moving.empty()) disk::DeleteFile(marker);
  for (size_t i = 0; i < files.size(); ++i) {
    if (context.kept_at_target[i])
      disk::EnsureAttributesAndTime(context.TargetPath(i), files[i].attributes, WriteTime(files[i]));
  }
  result.issues += delete_issues;
  return result;
}

void RemoveRollbackFolder(DecodeContext& context) {
  if (!context.redirected()) return;
  disk::RemoveTree(context.new_folder);
}

uint32_t DeleteLegacyFiles(DecodeContext& context) {
  Print(u"\n\n Checking legacy files: %u items", context.touched.size());
  Print(u"\n Checking legacy file paths [%lld old items]:\n", context.old_list.files.size());
  // Folders of the new version stay even when deleting leaves them empty.
  std::unordered_set<std::u16string> new_folders;
  for (const auto& folder : context.new_list.folders) {
    for (std::u16string_view f = folder; !f.empty(); f = ParentPath(f)) new_folders.emplace(f);
  }
  for (const auto& folder : context.empty_folders) {
    for (std::u16string_view f = folder.relative_path; !f.empty(); f = ParentPath(f)) new_folders.emplace(f);
  }
  uint32_t count = 0;
  for (size_t i = 0; i < context.old_list.files.size(); ++i) {
    const FileEntry& entry = context.old_list.files[i];
    const std::u16string relative = context.OldRelative(i);
    if (context.touched.contains(relative)) continue;
    const std::u16string path = context.old_folder + relative;
    Print(u"\n %s", path);
    if (!platform::Exists(path)) {
      Print(u" - legacy file does not exist anymore.");
    } else {
      Print(u" - %s", disk::DeleteFile(path).ok() ? u"deleted!" : u"could not delete");
    }
    for (std::u16string_view folder = entry.directory; !folder.empty(); folder = ParentPath(folder)) {
      if (new_folders.contains(std::u16string(folder))) break;
      if (!disk::RemoveDirectory(context.old_folder + std::u16string(folder)).ok()) break;
    }
    ++count;
  }
  Print(u"\n %d files marked for deletion\n", count);
  return count;
}

}  // namespace bw::decoder
