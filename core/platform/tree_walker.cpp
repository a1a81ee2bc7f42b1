/*
 * Walks a folder tree depth first with a stack of frames, one for each open folder, each holding
 * that folder's listing and its next index. Next opens the root on its first call and opens the
 * last entry when it was a directory. It then pops finished frames until one yields an entry. The
 * first listing error stays in status_ and ends every later call.
 */
#include "core/platform/tree_walker.h"

#include "core/text/path.h"

namespace bw::platform {

TreeWalker::TreeWalker(std::u16string_view root) : root_(WithoutTrailingSeparators(root)) {
  // The file system root itself is the one folder named by a bare separator.
  if (root_.empty() && !root.empty()) root_.push_back(kPathSeparator);
}

bool TreeWalker::OpenFolder(const std::u16string& path) {
  Result<std::vector<ListedEntry>> listed = ListDirectory(path);
  if (!listed) {
    status_ = listed.status();
    return false;
  }
  frames_.push_back({std::u16string(WithoutTrailingSeparators(path)), std::move(listed.value()), 0});
  return true;
}

bool TreeWalker::Next() {
  if (!status_.ok()) return false;
  if (!started_) {
    started_ = true;
    if (!OpenFolder(root_)) return false;
  } else if (descend_) {
    descend_ = false;
    // Descent waits until this call so that the caller sees a directory's own entry before its
    // contents.
    if (!OpenFolder(entry_.path)) return false;
  }
  while (!frames_.empty()) {
    Frame& top = frames_.back();
    if (top.next == top.entries.size()) {
      frames_.pop_back();
      continue;
    }
    ListedEntry& listed = top.entries[top.next++];
    entry_.path = JoinPath(top.path, listed.name);
    // The path is joined before the name is moved out. Each listed entry is read only once.
    entry_.name = std::move(listed.name);
    entry_.info = listed.info;
    descend_ = entry_.info.kind == EntryKind::kDirectory;
    return true;
  }
  return false;
}

}  // namespace bw::platform
