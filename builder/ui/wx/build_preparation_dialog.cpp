/*
 * Builds the modal dialog that shows the source and target folders read-only, lets the user edit
 * the archive name and output folder, and records whether they chose Build, Analyze or Close. The
 * constructor lays the controls out from a BuildPreparation and binds the handlers. Each button
 * handler stores choice_ and then ends the modal loop. answer() reads choice_ and, for kBuild
 * only, the edited name and folder. ShowBuildPreparationDialog wraps construction, an optional
 * placement restore and save around ShowModal, and the final answer() call.
 */
#include "builder/ui/wx/build_preparation_dialog.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "builder/ui/wx/window_placement.h"
#include "builder/ui/wx/wx_text.h"
#include "core/text/path.h"

namespace bw::builder::ui {
namespace {
// Return code for Analyze, placed above wxID_HIGHEST so it cannot clash with wxID_OK or
// wxID_CANCEL; callers read choice_ rather than this code.
constexpr int kAnalyzeReturn = wxID_HIGHEST + 1;
// Width in device-independent pixels, scaled with FromDIP, shared by every text field and by the
// status wrap width.
constexpr int kFieldWidthDip = 420;
}  // namespace

BuildPreparationDialog::BuildPreparationDialog(wxWindow* parent, const BuildPreparation& p,
                                               std::function<void()> open_build_options)
    : wxDialog(parent, wxID_ANY, "Preparing to build Brambleworth Archive", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      open_build_options_(std::move(open_build_options)) {
  const int border = FromDIP(10);
  auto* top = new wxBoxSizer(wxVERTICAL);

  // Two columns, labels then fields, with a horizontal gap of one border and a vertical gap of
  // half a border; cells fill row by row, so the order of the Add calls sets the layout.
  auto* grid = new wxFlexGridSizer(2, wxSize(border, border / 2));
  // Only the field column takes extra width when the dialog is resized; labels keep their natural
  // width.
  grid->AddGrowableCol(1);
  const auto add_row = [&](const wxString& label, wxSizer* field) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(field, 1, wxEXPAND);
  };
  // Wraps a lone control in a horizontal sizer so that every field cell is a sizer, like the
  // folder row with its Browse button.
  const auto single = [](wxWindow* window) {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(window, 1, wxALIGN_CENTER_VERTICAL);
    return sizer;
  };
  const wxSize field_size(FromDIP(kFieldWidthDip), -1);
  add_row("Source Folder:", single(new wxTextCtrl(this, wxID_ANY, PathToWx(p.source_folder), wxDefaultPosition,
                                                  field_size, wxTE_READONLY)));
  add_row("Target Folder:", single(new wxTextCtrl(this, wxID_ANY, PathToWx(p.target_folder), wxDefaultPosition,
                                                  field_size, wxTE_READONLY)));
  name_ = new wxTextCtrl(this, wxID_ANY, ToWx(p.archive_name), wxDefaultPosition, field_size);
  add_row("Brambleworth:", single(name_));
  folder_ = new wxTextCtrl(this, wxID_ANY, PathToWx(p.archive_folder), wxDefaultPosition, field_size);
  browse_ = new wxButton(this, wxID_ANY, "Browse...");
  browse_->SetToolTip("Choose the output folder");
  auto* folder_row = new wxBoxSizer(wxHORIZONTAL);
  folder_row->Add(folder_, 1, wxALIGN_CENTER_VERTICAL);
  folder_row->Add(browse_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, border / 2);
  add_row("Output Folder:", folder_row);
  // An empty label cell, so the options link lands in the field column of its own row.
  grid->AddSpacer(0);
  auto* options = new wxHyperlinkCtrl(this, wxID_ANY, "Brambleworth Build Options", "build-options",
                                      wxDefaultPosition, wxDefaultSize, wxHL_CONTEXTMENU | wxNO_BORDER | wxHL_ALIGN_LEFT);
  grid->Add(options, 0, wxALIGN_LEFT);
  top->Add(grid, 0, wxEXPAND | wxALL, border);

  // Escaping keeps an '&' in the status text visible instead of turning it into an accelerator
  // marker.
  status_ = new wxStaticText(this, wxID_ANY, wxControl::EscapeMnemonics(ToWx(p.status_line)));
  status_->Wrap(FromDIP(kFieldWidthDip + 100));
  top->Add(status_, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
  // Extra height when resizing goes here, which keeps the separator and buttons at the bottom.
  top->AddStretchSpacer();
  top->Add(new wxStaticLine(this), 0, wxEXPAND | wxTOP, border);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  analyze_ = new wxButton(this, wxID_ANY, "&Analyze");
  build_ = new wxButton(this, wxID_OK, "Build");
  auto* close = new wxButton(this, wxID_CANCEL, "Close");
  buttons->Add(analyze_);
  // Pushes Build and Close to the right edge, leaving Analyze on the left.
  buttons->AddStretchSpacer();
  buttons->Add(build_, 0, wxRIGHT, border / 2);
  buttons->Add(close);
  top->Add(buttons, 0, wxEXPAND | wxALL, border);
  // Hidden before SetSizerAndFit, so the fitted size leaves no room for it.
  if (p.analyzed) analyze_->Hide();

  // The tutorial's archive has its place: only the build itself is left.
  if (p.names_fixed) {
    name_->SetEditable(false);
    folder_->SetEditable(false);
    browse_->Disable();
  }

  // Each keystroke in the name re-evaluates whether Build is enabled.
  name_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateBuildButton(); });
  browse_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); });
  // With an empty callback, such as the {} the tests pass, the link does nothing; the dialog stays
  // open either way.
  options->Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) {
    if (open_build_options_) open_build_options_();
  });
  analyze_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    choice_ = PreparationChoice::kAnalyze;
    EndModal(kAnalyzeReturn);
  });
  build_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // A synthesised press reaches a disabled button too.
    if (name_->IsEmpty()) return;
    choice_ = PreparationChoice::kBuild;
    EndModal(wxID_OK);
  });
  // Escape reaches this handler through SetEscapeId below. Any other end of the modal loop leaves
  // choice_ at its kClose default, so it also answers Close.
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    choice_ = PreparationChoice::kClose;
    EndModal(wxID_CANCEL);
  });
  SetEscapeId(wxID_CANCEL);

  name_->SetFocus();
  // Enter presses Build. The tests' PressDefault also goes through GetDefaultItem, so both calls
  // matter.
  build_->SetDefault();
  SetDefaultItem(build_);
  // Sets the initial state from the supplied name, so an empty archive_name opens with Build
  // disabled.
  UpdateBuildButton();
  SetSizerAndFit(top);
  // Wider, never narrower: the paths are long, the heights stay.
  SetMinSize(wxSize(GetSize().x * 3 / 4, GetSize().y));
  CentreOnParent();
}

// Starts from a default answer, so Analyze and Close leave the name and folder at their defaults.
BuildPreparationAnswer BuildPreparationDialog::answer() const {
  BuildPreparationAnswer answer;
  answer.choice = choice_;
  if (choice_ == PreparationChoice::kBuild) {
    answer.archive_name = FromWx(name_->GetValue());
    // The builder keeps folders in system form with a final backslash.
    answer.archive_folder = AsFolderRoot(PathFromWx(folder_->GetValue()));
  }
  return answer;
}

// Keeps Build enabled exactly while the name field holds text; the Build handler repeats the check
// for presses that bypass the enabled state.
void BuildPreparationDialog::UpdateBuildButton() { build_->Enable(!name_->IsEmpty()); }

void BuildPreparationDialog::Browse() {
  // The picker opens at the folder field's current text and offers a button for creating a new
  // folder.
  wxDirDialog dialog(this, "Select the Brambleworth Output Folder", folder_->GetValue(),
                     wxDD_DEFAULT_STYLE | wxDD_NEW_DIR_BUTTON);
  // Cancelling the picker leaves the field unchanged; folder_ has no text handler, so setting it
  // triggers nothing else.
  if (dialog.ShowModal() == wxID_OK) folder_->SetValue(dialog.GetPath());
}

BuildPreparationAnswer ShowBuildPreparationDialog(wxWindow* parent, const BuildPreparation& preparation,
                                                  std::function<void()> open_build_options, ProfileStore* placement) {
  // The dialog lives on the stack, so its controls still exist when answer() reads them after
  // ShowModal returns.
  BuildPreparationDialog dialog(parent, preparation, std::move(open_build_options));
  // Restore happens before showing, so the dialog opens where it was left; save happens after, so
  // a move during this session is kept under kBuildPreparationPlacement.
  if (placement) RestorePlacement(dialog, *placement, kBuildPreparationPlacement);
  dialog.ShowModal();
  if (placement) SavePlacement(dialog, *placement, kBuildPreparationPlacement);
  return dialog.answer();
}

}  // namespace bw::builder::ui
