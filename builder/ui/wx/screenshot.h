// Saves what a window shows as a PNG, read back from the screen: what the
// user would see, decorations of other windows included if they overlap.
#pragma once

#include <wx/string.h>

class wxWindow;

namespace bw::builder::ui {

// False when it could not be saved, and always where the toolkit has no PNG
// writer (the Windows build).
bool SaveWindowPng(wxWindow* window, const wxString& path);

}  // namespace bw::builder::ui
