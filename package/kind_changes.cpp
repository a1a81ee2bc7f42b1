#include "package/kind_changes.h"

#include <algorithm>
#include <unordered_set>

#include "core/text/path.h"

namespace bw::package {
namespace {

// Every folder: the listed ones and every folder above a listed path.
std::unordered_set<std::u16string> AllFolders(const std::vector<std::u16string>& files,
                                              const std::vector<std::u16string>& folders) {
  std::unordered_set<std::u16string> all;
  auto add = [&all](std::u16string_view path) {
    for (std::u16string_view f = path; !f.empty(); f = ParentPath(f))
      if (!all.emplace(f).second) break;
  };
  for (const auto& folder : folders) add(folder);
  for (const auto& file : files) add(ParentPath(file));
  return all;
}

}  // namespace

std::vector<KindChange> FindKindChanges(const std::vector<std::u16string>& old_files,
                                        const std::vector<std::u16string>& old_folders,
                                        const std::vector<std::u16string>& new_files,
                                        const std::vector<std::u16string>& new_folders) {
  const auto old_all = AllFolders(old_files, old_folders);
  const auto new_all = AllFolders(new_files, new_folders);
  std::vector<KindChange> changes;
  for (const auto& file : old_files)
    if (new_all.contains(file)) changes.push_back({file, true});
  for (const auto& file : new_files)
    if (old_all.contains(file)) changes.push_back({file, false});
  std::sort(changes.begin(), changes.end(),
            [](const KindChange& a, const KindChange& b) { return a.path < b.path; });
  return changes;
}

}  // namespace bw::package
