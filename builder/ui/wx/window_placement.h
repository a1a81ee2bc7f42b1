// Where a resizable dialog stood and how large it was, kept in the builder's
// profile under a section of its own, so it opens again as the user left it.
#pragma once

#include <string_view>

#include "builder/project/profile_store.h"

class wxTopLevelWindow;

namespace bw::builder::ui {

// Moves and sizes the window as last saved; nothing when nothing was saved,
// or when the saved place is on no display now (a monitor was removed).
void RestorePlacement(wxTopLevelWindow& window, const ProfileStore& profile, std::u16string_view section);
void SavePlacement(const wxTopLevelWindow& window, ProfileStore& profile, std::u16string_view section);

}  // namespace bw::builder::ui
