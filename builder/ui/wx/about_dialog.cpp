/*
 * Builds the about dialog: an information icon beside the caption, a grid of the two library
 * versions, a wrapped description and an optional link, with one OK button that both Enter and
 * Escape trigger. ShowAboutDialog runs it modally on the stack.
 */
#include "builder/ui/wx/about_dialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "builder/ui/wx/wx_text.h"

namespace bw::builder::ui {
namespace {

// An empty version means the library is not loaded, so that phrase is shown instead of a blank
// cell.
wxString VersionOrMissing(const wxString& version) { return version.empty() ? wxString("not loaded") : version; }

}  // namespace

AboutDialog::AboutDialog(wxWindow* parent, const AboutFacts& facts)
    : wxDialog(parent, wxID_ANY, "About Brambleworth") {
  // One DIP-scaled spacing for every margin and gap keeps the layout's proportions on high-DPI
  // screens.
  const int border = FromDIP(12);
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  body->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmapBundle(wxART_INFORMATION, wxART_MESSAGE_BOX)),
            0, wxRIGHT, border);

  auto* texts = new wxBoxSizer(wxVERTICAL);
  auto* caption = new wxStaticText(this, wxID_ANY, ToWx(kProductCaption));
  caption->SetFont(caption->GetFont().Bold().Scaled(1.2f));
  texts->Add(caption, 0, wxBOTTOM, border);

  // Two columns: each label pairs with the value added right after it.
  auto* versions = new wxFlexGridSizer(2, wxSize(border, FromDIP(2)));
  versions->Add(new wxStaticText(this, wxID_ANY, "Encoder library:"));
  versions->Add(new wxStaticText(this, wxID_ANY, VersionOrMissing(facts.encoder_version)));
  versions->Add(new wxStaticText(this, wxID_ANY, "Decoder library:"));
  versions->Add(new wxStaticText(this, wxID_ANY, VersionOrMissing(facts.decoder_version)));
  texts->Add(versions, 0, wxBOTTOM, border);

  auto* about = new wxStaticText(this, wxID_ANY,
                                 "Brambleworth compares two versions of a folder and builds a small archive of "
                                 "their differences, then wraps it in a self-extracting installer that turns the "
                                 "old folder into the new one on your users' machines.");
  about->Wrap(FromDIP(360));
  texts->Add(about, 0, wxBOTTOM, border);
  // An empty website adds nothing, so the description is the last text.
  if (!facts.website.empty()) texts->Add(new wxHyperlinkCtrl(this, wxID_ANY, facts.website, facts.website));
  body->Add(texts, 1, wxEXPAND);
  top->Add(body, 1, wxEXPAND | wxALL, border);

  top->Add(new wxStaticLine(this), 0, wxEXPAND);
  ok_ = new wxButton(this, wxID_OK, "OK");
  top->Add(ok_, 0, wxALIGN_RIGHT | wxALL, border);
  // Escape closes the dialog with the same id as OK, so ShowModal returns wxID_OK either way.
  SetEscapeId(wxID_OK);
  ok_->SetDefault();
  SetDefaultItem(ok_);
  SetSizerAndFit(top);
  CentreOnParent();
}

void ShowAboutDialog(wxWindow* parent, const AboutFacts& facts) {
  AboutDialog dialog(parent, facts);
  dialog.ShowModal();
}

}  // namespace bw::builder::ui
