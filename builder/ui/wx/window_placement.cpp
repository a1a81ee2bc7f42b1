/*
 * Restores and saves a top-level window's rectangle as four numbers, Left, Top, Width and Height,
 * under a section the caller names; RestorePlacement reads back what SavePlacement wrote.
 */
#include "builder/ui/wx/window_placement.h"

#include <wx/display.h>
#include <wx/toplevel.h>

namespace bw::builder::ui {

void RestorePlacement(wxTopLevelWindow& window, const ProfileStore& profile, std::u16string_view section) {
  const wxRect rect(profile.ReadNumber(section, u"Left"), profile.ReadNumber(section, u"Top"),
                    profile.ReadNumber(section, u"Width"), profile.ReadNumber(section, u"Height"));
  // A width or height of zero or less counts as nothing saved and leaves the window as it is.
  if (rect.width <= 0 || rect.height <= 0) return;
  // Only the top-left corner is checked against the displays.
  if (wxDisplay::GetFromPoint(rect.GetTopLeft()) == wxNOT_FOUND) return;
  // Never smaller than the dialog needs to show its controls.
  window.SetSize(rect.Union(wxRect(rect.GetTopLeft(), window.GetMinSize())));
}

void SavePlacement(const wxTopLevelWindow& window, ProfileStore& profile, std::u16string_view section) {
  const wxRect rect = window.GetRect();
  profile.WriteNumber(section, u"Left", rect.x);
  profile.WriteNumber(section, u"Top", rect.y);
  profile.WriteNumber(section, u"Width", rect.width);
  profile.WriteNumber(section, u"Height", rect.height);
}

}  // namespace bw::builder::ui
