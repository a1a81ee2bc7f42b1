#include "decoder/target_guard.h"

#include "core/narration/narration.h"
#include "core/platform/fs.h"
#include "core/text/path.h"
#include "decoder/decoder_constants.h"

namespace bw::decoder {
namespace {

bool IsBusy(const platform::Status& status) { return status.kind() == platform::ErrorKind::kBusy; }

}  // namespace

platform::Result<TargetLock> TargetLock::Acquire(std::u16string_view target, bool wait) {
  TargetLock lock;
  const std::u16string folder(WithoutTrailingSeparators(target));
  if (!platform::IsDirectory(folder)) {
    if (auto status = platform::CreateDirectories(folder); !status.ok()) return status;
    lock.created_ = folder;
  }
  auto held = platform::FolderLock::Acquire(folder, false);
  if (!held.ok() && IsBusy(held.status()) && wait) {
    Print(u"\n Another update is working on '%s'; waiting for it to finish...", target);
    held = platform::FolderLock::Acquire(folder, true);
  }
  if (!held.ok()) {
    lock.RemoveIfCreatedAndEmpty();
    return held.status();
  }
  lock.lock_ = std::move(held).value();
  return lock;
}

void TargetLock::RemoveIfCreatedAndEmpty() {
  if (created_.empty()) return;
  auto entries = platform::ListDirectory(created_);
  if (entries.ok() && entries->empty()) platform::RemoveDirectory(created_);
  created_.clear();
}

platform::Result<TargetLock> LockTarget(const DecodeContext& context, bool wait) {
  auto lock = TargetLock::Acquire(context.target_folder, wait);
  if (!lock.ok()) {
    if (IsBusy(lock.status())) {
      context.Report(Format(u"another update is working on '%s'. Nothing was changed.", context.target_folder),
                     kTargetBusy);
    } else {
      context.Report(Format(u"'%s' could not be locked for the update: %s. Nothing was changed.",
                            context.target_folder, lock.status().message()),
                     kTargetBusy);
    }
  }
  return lock;
}

uint32_t CheckNoLinks(const DecodeContext& context) {
  // Each folder once, from the outside in.
  std::unordered_set<std::u16string> seen;
  auto check = [&](const std::u16string& root, std::u16string_view relative_folder) -> std::u16string {
    std::vector<std::u16string_view> chain;
    for (std::u16string_view f = relative_folder; !f.empty(); f = ParentPath(f)) chain.push_back(f);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      std::u16string path = root + std::u16string(*it);
      if (!seen.insert(path).second) continue;
      auto info = platform::GetFileInfo(path);
      if (!info.ok()) return {};  // nothing below a missing folder can be a link yet
      if (info->kind == platform::EntryKind::kSymlink) return path;
    }
    return {};
  };
  std::u16string link;
  for (const FileEntry& entry : context.old_list.files) {
    if (link.empty()) link = check(context.old_folder, entry.directory);
  }
  for (const auto& folder : context.new_list.folders) {
    if (link.empty()) link = check(context.target_folder, folder);
  }
  for (const FileEntry& entry : context.new_list.files) {
    if (link.empty()) link = check(context.target_folder, entry.directory);
  }
  for (const FolderEntry& folder : context.empty_folders) {
    if (link.empty()) link = check(context.target_folder, folder.relative_path);
  }
  for (const ZeroSizeFileEntry& file : context.zero_size_files) {
    if (link.empty()) link = check(context.target_folder, file.directory);
  }
  if (link.empty() && !context.backup_root.empty()) {
    link = check(context.target_folder, WithoutTrailingSeparators(RelativePath(context.backup_root,
                                                                               context.target_folder)));
  }
  if (link.empty()) return kOk;
  context.Report(Format(u"'%s' is a link to a folder elsewhere, and the update would write through it. "
                        u"Nothing was changed (a caller may allow links explicitly).", link),
                 kLinkInPath);
  return kLinkInPath;
}

std::unordered_set<std::u16string> ListedPaths(const DecodeContext& context) {
  std::unordered_set<std::u16string> listed;
  auto add = [&listed](std::u16string_view path) {
    for (std::u16string_view p = path; !p.empty(); p = ParentPath(p)) {
      if (!listed.emplace(p).second) break;
    }
  };
  for (size_t i = 0; i < context.old_list.files.size(); ++i) add(context.OldRelative(i));
  for (size_t i = 0; i < context.new_list.files.size(); ++i) add(context.NewRelative(i));
  for (const auto& folder : context.new_list.folders) add(folder);
  for (const FolderEntry& folder : context.empty_folders) add(folder.relative_path);
  for (const ZeroSizeFileEntry& file : context.zero_size_files) add(file.FullPath());
  return listed;
}

}  // namespace bw::decoder
