/*
 * Builds the modal dialog shown once an archive is built and reports which of its two closing
 * buttons ended it. The constructor lays out a headline, the optional archive path, the deploy and
 * automation buttons, a folder link and a check box, and binds each control to the matching
 * callback in its own copy of PostBuildActions. Only Deploy and Close end the modal loop and set
 * choice_. The link, the automation button and the check box run their callbacks and leave the
 * dialog open. ShowPostBuildDialog runs the loop and reads choice_ afterwards.
 */
#include "builder/ui/wx/post_build_dialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "builder/ui/wx/wx_text.h"

namespace bw::builder::ui {

PostBuildDialog::PostBuildDialog(wxWindow* parent, PostBuildActions actions)
    : wxDialog(parent, wxID_ANY, "Brambleworth Post-Build Actions"), actions_(std::move(actions)) {
  const int border = FromDIP(12);
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* head = new wxBoxSizer(wxHORIZONTAL);
  head->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmapBundle(wxART_TICK_MARK, wxART_MESSAGE_BOX)),
            0, wxALIGN_CENTER_VERTICAL | wxRIGHT, border);
  auto* headline = new wxStaticText(this, wxID_ANY, "Successfuly built Brambleworth Archive!");
  headline->SetFont(wxFont(wxFontInfo(FromDIP(wxSize(0, 18))).FaceName("Arial").Weight(wxFONTWEIGHT_HEAVY)));
  head->Add(headline, 0, wxALIGN_CENTER_VERTICAL);
  top->Add(head, 0, wxALL, border);

  // The path row exists only when a path was given, so an empty path adds no row at all.
  if (!actions_.archive_path.empty()) {
    // As long as the headline, shortened in the middle: the end of a path
    // names the archive, its start the drive.
    auto* path = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                  wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    path->SetLabelText(PathToWx(actions_.archive_path));
    path->SetToolTip(PathToWx(actions_.archive_path));
    top->Add(path, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
  }

  auto* actions_row = new wxBoxSizer(wxHORIZONTAL);
  deploy_ = new wxButton(this, wxID_OK, "Deploy as Thistlecrown");
  automate_ = new wxButton(this, wxID_ANY, "Automate w/Quillstream Plus (Folders)");
  // An empty std::function converts to false, so a caller that leaves automate unset gets a
  // disabled button.
  automate_->Enable(static_cast<bool>(actions_.automate));
  actions_row->Add(deploy_, 1, wxRIGHT, border / 2);
  actions_row->Add(automate_, 1);
  top->Add(actions_row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);

  folder_link_ = new wxHyperlinkCtrl(this, wxID_ANY, "Show in folder...", "show-in-folder");
  top->Add(folder_link_, 0, wxLEFT | wxRIGHT | wxTOP, border);

  top->Add(new wxStaticLine(this), 0, wxEXPAND | wxTOP, border);
  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  do_not_show_ = new wxCheckBox(this, wxID_ANY, "Do not show this again");
  do_not_show_->SetValue(actions_.do_not_show);
  bottom->Add(do_not_show_, 0, wxALIGN_CENTER_VERTICAL);
  bottom->AddStretchSpacer();
  auto* close = new wxButton(this, wxID_CANCEL, "Close");
  bottom->Add(close);
  top->Add(bottom, 0, wxEXPAND | wxALL, border);

  // Deploy records its choice before ending the loop, because choice() is read only after
  // ShowModal returns.
  deploy_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    choice_ = PostBuildChoice::kDeploy;
    EndModal(wxID_OK);
  });
  automate_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (actions_.automate) actions_.automate();
  });
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    choice_ = PostBuildChoice::kClose;
    EndModal(wxID_CANCEL);
  });
  folder_link_->Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) {
    if (actions_.show_in_folder) actions_.show_in_folder();
  });
  do_not_show_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
    if (actions_.do_not_show_changed) actions_.do_not_show_changed(event.IsChecked());
  });
  // Escape acts as the Close button's id. Because choice_ starts at kClose, every way out other
  // than Deploy reports kClose.
  SetEscapeId(wxID_CANCEL);

  // Enter presses Deploy, and Deploy also takes the first focus.
  deploy_->SetDefault();
  SetDefaultItem(deploy_);
  deploy_->SetFocus();
  SetSizerAndFit(top);
  CentreOnParent();
}

// The dialog lives on the stack, so its choice is read after ShowModal returns and before the
// dialog is destroyed on return.
PostBuildChoice ShowPostBuildDialog(wxWindow* parent, const PostBuildActions& actions) {
  PostBuildDialog dialog(parent, actions);
  dialog.ShowModal();
  return dialog.choice();
}

}  // namespace bw::builder::ui
