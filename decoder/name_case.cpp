#include "decoder/name_case.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/narration/narration.h"
#include "core/platform/fs.h"
#include "core/text/case_fold.h"
#include "core/text/path.h"
#include "core/text/format.h"
#include "decoder/disk.h"
#include "decoder/journal.h"

namespace bw::decoder {
namespace {

// Every path of a version's files and folders, with the folders above them.
void AddWithParents(std::vector<std::u16string>& paths, std::u16string_view path) {
  for (std::u16string_view f = path; !f.empty(); f = ParentPath(f)) paths.emplace_back(f);
}

size_t Depth(std::u16string_view path) { return static_cast<size_t>(std::count(path.begin(), path.end(), u'\\')); }

// The name under which `folder` holds `wanted`: `wanted` itself when the
// folder has it so spelt (or has both spellings as two items), another
// spelling of it, or empty when there is none.
std::u16string StoredName(const std::u16string& folder, std::u16string_view wanted) {
  auto entries = platform::ListDirectory(folder);
  if (!entries.ok()) return {};
  std::u16string found;
  for (const auto& entry : *entries) {
    if (entry.name == wanted) return entry.name;
    if (EqualIgnoringCase(entry.name, wanted)) found = entry.name;
  }
  return found;
}

enum class Respelt { kDone, kOldSpelling, kUnderWorkName };

Respelt Respell(DecodeContext& context, const std::u16string& folder, const std::u16string& stored,
                std::u16string_view wanted, std::u16string* work_path) {
  const std::u16string from = folder + stored;
  const std::u16string to = folder + std::u16string(wanted);
  if (!disk::Move(from, to).ok()) return Respelt::kOldSpelling;
  if (StoredName(folder, wanted) == wanted) return Respelt::kDone;
  // Named in the journal before it moves: a run killed between the two
  // renames gives it its new name on the next run.
  Journal& journal = *context.journal;
  auto work = journal.Reserve(WorkKind::kSetAside, to);
  if (!work.ok() || !journal.Sync().ok()) return Respelt::kOldSpelling;
  *work_path = *work;
  if (!disk::Move(from, *work).ok()) {
    journal.Settled(*work);
    return Respelt::kOldSpelling;
  }
  if (disk::Move(*work, to).ok()) {
    journal.Settled(*work);
    return Respelt::kDone;
  }
  if (disk::Move(*work, from).ok()) {
    journal.Settled(*work);
    return Respelt::kOldSpelling;
  }
  return Respelt::kUnderWorkName;
}

}  // namespace

std::vector<Shortfall> ApplyNewNameCase(DecodeContext& context) {
  std::vector<Shortfall> stranded;
  if (!context.ignore_case) return stranded;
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

  std::vector<std::u16string> renamed_in;
  for (const auto& relative : respelt) {
    const std::u16string_view parent = ParentPath(relative);
    const std::u16string_view wanted =
        std::u16string_view(relative).substr(parent.empty() ? 0 : parent.size() + 1);
    const std::u16string folder = AsFolderRoot(context.target_folder + std::u16string(parent));
    // Spelt right already, or not there (the result check names a missing item).
    const std::u16string stored = StoredName(folder, wanted);
    if (stored.empty() || stored == wanted) continue;
    Print(u"\n Respelling '%s' as '%s'", folder + stored, std::u16string(wanted));
    std::u16string work;
    switch (Respell(context, folder, stored, wanted, &work)) {
      case Respelt::kDone:
        renamed_in.push_back(folder);
        break;
      case Respelt::kOldSpelling:
        Print(u" - could not rename it; it keeps its old spelling");
        break;
      case Respelt::kUnderWorkName:
        stranded.push_back({relative, Format(u"was left under the name '%s' by a rename that failed; running the "
                                             u"update again gives it its name",
                                             work)});
        break;
    }
  }
  disk::SyncFolders(renamed_in);
  return stranded;
}

}  // namespace bw::decoder
