#include "decoder/name_case.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/narration/narration.h"
#include "core/platform/fs.h"
#include "core/text/case_fold.h"
#include "core/text/path.h"
#include "decoder/disk.h"

namespace bw::decoder {
namespace {

// Every path of a version's files and folders, with the folders above them.
void AddWithParents(std::vector<std::u16string>& paths, std::u16string_view path) {
  for (std::u16string_view f = path; !f.empty(); f = ParentPath(f)) paths.emplace_back(f);
}

size_t Depth(std::u16string_view path) { return static_cast<size_t>(std::count(path.begin(), path.end(), u'\\')); }

}  // namespace

uint32_t ApplyNewNameCase(DecodeContext& context) {
  if (!context.ignore_case) return 0;
  std::vector<std::u16string> old_paths;
  for (size_t i = 0; i < context.old_list.files.size(); ++i) AddWithParents(old_paths, context.OldRelative(i));
  for (const auto& folder : context.old_list.folders) AddWithParents(old_paths, folder);
  std::unordered_map<std::u16string, std::u16string> old_by_key;
  for (auto& path : old_paths) old_by_key.emplace(FoldCase(path), std::move(path));

  std::vector<std::u16string> new_paths;
  for (size_t i = 0; i < context.new_list.files.size(); ++i) AddWithParents(new_paths, context.NewRelative(i));
  for (const auto& folder : context.new_list.folders) AddWithParents(new_paths, folder);
  for (const auto& file : context.zero_size_files) AddWithParents(new_paths, file.FullPath());
  for (const auto& folder : context.empty_folders) AddWithParents(new_paths, folder.relative_path);
  std::vector<std::u16string> respelt;
  for (auto& path : new_paths) {
    const auto it = old_by_key.find(FoldCase(path));
    if (it != old_by_key.end() && it->second != path) respelt.push_back(std::move(path));
  }
  // A folder takes its spelling before the items in it are looked up.
  std::sort(respelt.begin(), respelt.end(), [](const std::u16string& a, const std::u16string& b) {
    const size_t da = Depth(a), db = Depth(b);
    return da != db ? da < db : a < b;
  });
  respelt.erase(std::unique(respelt.begin(), respelt.end()), respelt.end());

  uint32_t failures = 0;
  std::vector<std::u16string> renamed_in;
  for (const auto& relative : respelt) {
    const std::u16string_view parent_relative = ParentPath(relative);
    const std::u16string_view wanted = std::u16string_view(relative).substr(
        parent_relative.empty() ? 0 : parent_relative.size() + 1);
    const std::u16string parent = context.target_folder + std::u16string(parent_relative);
    auto entries = platform::ListDirectory(parent);
    if (!entries.ok()) continue;  // an item the update did not leave there is the result check's to name
    // The name as the folder holds it; nothing to do when it is spelt right
    // already, or when the folder holds both spellings as two items after all.
    const platform::ListedEntry* found = nullptr;
    bool exact = false;
    for (const auto& entry : *entries) {
      if (entry.name == wanted) exact = true;
      else if (EqualIgnoringCase(entry.name, wanted)) found = &entry;
    }
    if (exact || found == nullptr) continue;
    const std::u16string from = AsFolderRoot(parent) + found->name;
    const std::u16string to = AsFolderRoot(parent) + std::u16string(wanted);
    Print(u"\n Respelling '%s' as '%s'", from, std::u16string(wanted));
    if (!disk::Move(from, to).ok()) {
      Print(u" - could not rename it; it keeps its old spelling");
      ++failures;
    } else {
      renamed_in.push_back(parent);
    }
  }
  disk::SyncFolders(renamed_in);
  return failures;
}

}  // namespace bw::decoder
