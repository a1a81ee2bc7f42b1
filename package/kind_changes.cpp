/*
 * Reports paths that are a file in one version and a folder in the other. Each version's folder
 * keys are collected: the listed folders plus every ancestor of a listed folder or file. Each file
 * of one version is then looked up in the other version's folder set. With ignore_case, both the
 * sets and the lookups use folded keys, while reported paths keep the file's own spelling.
 */
#include "package/kind_changes.h"

#include <algorithm>
#include <unordered_set>

#include "core/text/case_fold.h"
#include "core/text/path.h"

namespace bw::package {
namespace {

std::u16string Key(std::u16string_view path, bool ignore_case) {
  return ignore_case ? FoldCase(path) : std::u16string(path);
}

// Every folder, by key: the listed ones and every folder above a listed path.
std::unordered_set<std::u16string> AllFolders(const std::vector<std::u16string>& files,
                                              const std::vector<std::u16string>& folders, bool ignore_case) {
  std::unordered_set<std::u16string> all;
  // Walks from the path up through its parents and stops as soon as an insert finds its key
  // already present, because that key's ancestors were added with it. After a\b\c, adding a\b\d
  // inserts a\b\d, finds a\b and stops.
  auto add = [&all, ignore_case](std::u16string_view path) {
    for (std::u16string_view f = path; !f.empty(); f = ParentPath(f))
      if (!all.insert(Key(f, ignore_case)).second) break;
  };
  for (const auto& folder : folders) add(folder);
  for (const auto& file : files) add(ParentPath(file));
  return all;
}

}  // namespace

std::vector<KindChange> FindKindChanges(const std::vector<std::u16string>& old_files,
                                        const std::vector<std::u16string>& old_folders,
                                        const std::vector<std::u16string>& new_files,
                                        const std::vector<std::u16string>& new_folders, bool ignore_case) {
  const auto old_all = AllFolders(old_files, old_folders, ignore_case);
  const auto new_all = AllFolders(new_files, new_folders, ignore_case);
  std::vector<KindChange> changes;
  // An old file whose key is a new folder becomes a folder (true); a new file whose key is an old
  // folder was a folder (false).
  for (const auto& file : old_files)
    if (new_all.contains(Key(file, ignore_case))) changes.push_back({file, true});
  for (const auto& file : new_files)
    if (old_all.contains(Key(file, ignore_case))) changes.push_back({file, false});
  // Sorting compares the stored spellings unit by unit, not folded keys. That is why "DOCS" ('O'
  // is 0x4F) sorts before "Data" ('a' is 0x61) in the case-folding test.
  std::sort(changes.begin(), changes.end(),
            [](const KindChange& a, const KindChange& b) { return a.path < b.path; });
  return changes;
}

}  // namespace bw::package
