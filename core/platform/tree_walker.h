// Depth-first walk of a folder tree: every entry below the root once, a
// sub-folder's contents right after the sub-folder's own entry. Entries of one
// folder come in the order of their names' UTF-16 code units, so a walk is the
// same on every run and every file system (NTFS lists names sorted too).
// Symbolic links are reported as kSymlink and never followed. A name that has
// no faithful UTF-16 form stops the walk with an error naming it.
//
//   TreeWalker walk(root);
//   while (walk.Next()) Use(walk.entry());
//   if (!walk.status().ok()) ...  // the walk stopped on an error
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/platform/fs.h"
#include "core/platform/status.h"

namespace bw::platform {

struct DirEntry {
  // The root without its trailing separators, then "\" and the entry's
  // relative components.
  std::u16string path;
  std::u16string name;
  FileInfo info;  // links not followed
};

class TreeWalker {
 public:
  explicit TreeWalker(std::u16string_view root);
  TreeWalker(const TreeWalker&) = delete;
  TreeWalker& operator=(const TreeWalker&) = delete;

  // Moves to the next entry. False at the end of the tree or on an error; a
  // root that is not a readable folder is an error.
  bool Next();
  // REQUIRES: the last Next() returned true.
  const DirEntry& entry() const { return entry_; }
  const Status& status() const { return status_; }

 private:
  // One folder being walked: its path without trailing separators and its
  // entries, sorted.
  struct Frame {
    std::u16string path;
    std::vector<ListedEntry> entries;
    size_t next = 0;
  };
  bool OpenFolder(const std::u16string& path);

  std::u16string root_;
  bool started_ = false;
  bool descend_ = false;
  std::vector<Frame> frames_;
  DirEntry entry_;
  Status status_;
};

}  // namespace bw::platform
