// The about sheet: the program caption, the versions of the two engine
// libraries as they reported them, and where to learn more.
#pragma once

#include <wx/dialog.h>

class wxButton;

namespace bw::builder::ui {

struct AboutFacts {
  wxString encoder_version;  // empty: the library is not loaded
  wxString decoder_version;
  wxString website;  // the link; empty: none
};

// Modal; OK closes it.
void ShowAboutDialog(wxWindow* parent, const AboutFacts& facts);

class AboutDialog : public wxDialog {
 public:
  AboutDialog(wxWindow* parent, const AboutFacts& facts);
  wxButton* ok_button() const { return ok_; }

 private:
  wxButton* ok_ = nullptr;
};

}  // namespace bw::builder::ui
