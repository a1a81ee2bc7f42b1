// The history of a folder view's combo box: the folder paths the user picked
// before, kept sorted and stored in the per-user profile as "Combo%03d%02d"
// (the view's id, then the entry's position), so each of the two views
// remembers its own list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "builder/project/profile_store.h"
#include "core/platform/status.h"

namespace bw::builder::ui {

// Values that belong to the program rather than to a project section.
inline constexpr std::u16string_view kApplicationSection = u"Application";
inline constexpr size_t kFolderHistoryLoadLimit = 32;
inline constexpr int32_t kSourceViewId = 256;
inline constexpr int32_t kTargetViewId = 257;

// "Combo25603" for view 256, entry 3.
std::u16string FolderHistoryKey(int32_t view_id, size_t position);

class FolderHistory {
 public:
  // Loads entries 0 to 31 of the view, skipping empty ones.
  FolderHistory(ProfileStore& store, int32_t view_id);

  // Sorted without regard to letter case, as the combo box shows them.
  const std::vector<std::u16string>& entries() const { return entries_; }

  // Doubled backslashes become single ones; an empty path or one already
  // listed (exact comparison) changes nothing and returns false. Otherwise
  // the path joins the list and every entry is written back by position.
  bool Add(std::u16string_view path, platform::Status* store_status = nullptr);

 private:
  ProfileStore& store_;
  int32_t view_id_;
  std::vector<std::u16string> entries_;
};

}  // namespace bw::builder::ui
