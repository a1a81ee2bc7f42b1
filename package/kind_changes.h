// Paths that are a file in one version and a folder in the other. An update
// in place must remove the OLD item before the NEW one can take its place,
// which only an update allowed to delete what the new version drops may do.
#pragma once

#include <string>
#include <vector>

namespace bw::package {

struct KindChange {
  std::u16string path;            // relative, backslash-separated
  bool file_becomes_folder = false;  // else a folder becomes a file
};

// From relative paths: the files of each version, and folders of each version
// (the folders above every file and listed folder count too). Sorted by path.
// With `ignore_case`, paths that differ only in letter case are one path (the
// target's file system takes them so); a change's path is spelt as the
// version that has a file there spells it.
std::vector<KindChange> FindKindChanges(const std::vector<std::u16string>& old_files,
                                        const std::vector<std::u16string>& old_folders,
                                        const std::vector<std::u16string>& new_files,
                                        const std::vector<std::u16string>& new_folders, bool ignore_case = false);

}  // namespace bw::package
