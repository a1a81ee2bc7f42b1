// The most-recently-used project list: up to ten project file paths, the
// newest first, kept in the profile store under "Recent File List" as
// "File1" to "File10".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "builder/project/profile_store.h"

namespace bw::builder {

inline constexpr size_t kRecentProjectCapacity = 10;
inline constexpr std::u16string_view kRecentFileSection = u"Recent File List";

class RecentProjectList {
 public:
  // Loads the list from the store; empty entries are skipped.
  explicit RecentProjectList(ProfileStore& store);

  const std::vector<std::u16string>& entries() const { return entries_; }

  // Puts `path` first; an equal entry (exact comparison) moves there instead
  // of appearing twice, and the eleventh entry drops off. The store is
  // written at once; its failure is returned, the list in memory changes
  // anyway.
  platform::Status Add(std::u16string_view path);
  // Drops the entry at `index` (a project that could not be opened).
  platform::Status Remove(size_t index);

 private:
  platform::Status Store();

  ProfileStore& store_;
  std::vector<std::u16string> entries_;
};

}  // namespace bw::builder
