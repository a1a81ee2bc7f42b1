/*
 * Builds and runs the dialog shown before deployment: a read-only archive path, an editable
 * installer name and output folder with Browse, a link to the options, and Deploy and Close
 * buttons. Deploy is enabled only while the name is non-empty. Pressing it turns the folder into a
 * folder root and passes folder and name to the caller's deploy function. The dialog closes with
 * Ok only when that function returns true. ShowDeployPreparationDialog wraps the modal run,
 * restoring and saving the window placement when a profile store is given.
 */
#include "builder/ui/wx/sfx_preparation_dialog.h"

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

// Width of the three fields; the wrapped explanation gets 100 DIPs more.
constexpr int kFieldWidthDip = 420;

// Drops what follows the last dot of the archive's file name and appends ".exe": "update.dat"
// gives "update.exe", and "a.tar.gz" gives "a.tar.exe".
std::u16string InstallerNameFor(std::u16string_view archive_path) {
  std::u16string_view name = SplitPath(archive_path).name;
  // A name with no dot, or whose only dot leads it, is kept whole: ".cfg" gives ".cfg.exe".
  if (const size_t dot = name.rfind(u'.'); dot != std::u16string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::u16string(name) + u".exe";
}

}  // namespace

DeployPreparationDialog::DeployPreparationDialog(wxWindow* parent, const DeployPreparation& p,
                                                 std::function<void()> open_options, DeployFunction deploy)
    : wxDialog(parent, wxID_ANY, "Preparing to deploy Brambleworth ", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      open_options_(std::move(open_options)),
      deploy_function_(std::move(deploy)) {
  const int border = FromDIP(10);
  const int text_width = FromDIP(kFieldWidthDip + 100);
  auto* top = new wxBoxSizer(wxVERTICAL);

  auto* heading = new wxStaticText(this, wxID_ANY, "Preparing to create a Thistlecrown (Cindervale)");
  heading->SetFont(heading->GetFont().Bold().Scaled(1.2f));
  top->Add(heading, 0, wxLEFT | wxRIGHT | wxTOP, border);
  auto* line1 = new wxStaticText(this, wxID_ANY, "This step builds a self-extracting Thistlecrown (Cindervale)");
  top->Add(line1, 0, wxLEFT | wxRIGHT | wxTOP, border);
  auto* line2 = new wxStaticText(this, wxID_ANY,
                                 "Upon execution it will locate the Source folder on the target machine and "
                                 "recreate an exact replica of the Target Folder!");
  line2->Wrap(text_width);
  top->Add(line2, 0, wxLEFT | wxRIGHT | wxTOP, border);

  // Labels go in the first column and fields in the second; only the field column grows when the
  // dialog widens.
  auto* grid = new wxFlexGridSizer(2, wxSize(border, border / 2));
  grid->AddGrowableCol(1);
  const wxSize field_size(FromDIP(kFieldWidthDip), -1);
  // Captures by reference, which is fine because it is only called inside this constructor.
  const auto add_row = [&](const wxString& label, wxWindow* field, wxWindow* extra = nullptr) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(field, 1, wxALIGN_CENTER_VERTICAL);
    if (extra) row->Add(extra, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, border / 2);
    grid->Add(row, 1, wxEXPAND);
  };
  add_row("Brambleworth:",
          new wxTextCtrl(this, wxID_ANY, PathToWx(p.archive_path), wxDefaultPosition, field_size, wxTE_READONLY));
  // An empty file name in the preparation means the default derived from the archive name.
  name_ = new wxTextCtrl(this, wxID_ANY, ToWx(p.file_name.empty() ? InstallerNameFor(p.archive_path) : p.file_name),
                         wxDefaultPosition, field_size);
  add_row("Thistlecrown:", name_);
  folder_ = new wxTextCtrl(this, wxID_ANY, PathToWx(p.output_folder), wxDefaultPosition, field_size);
  browse_ = new wxButton(this, wxID_ANY, "Browse...");
  browse_->SetToolTip("Choose the output folder");
  add_row("Output Folder:", folder_, browse_);
  // An empty cell under the labels so the options link lines up with the fields.
  grid->AddSpacer(0);
  // The URL only identifies the link: the handler bound below consumes the click and calls
  // open_options_ instead.
  auto* options = new wxHyperlinkCtrl(this, wxID_ANY, "Cindervale Options", "deploy-options", wxDefaultPosition,
                                      wxDefaultSize, wxHL_CONTEXTMENU | wxNO_BORDER | wxHL_ALIGN_LEFT);
  grid->Add(options, 0, wxALIGN_LEFT);
  top->Add(grid, 0, wxEXPAND | wxALL, border);
  top->AddStretchSpacer();
  top->Add(new wxStaticLine(this), 0, wxEXPAND);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  deploy_ = new wxButton(this, wxID_OK, "Deploy");
  auto* close = new wxButton(this, wxID_CANCEL, "Close");
  buttons->AddStretchSpacer();
  buttons->Add(deploy_, 0, wxRIGHT, border / 2);
  buttons->Add(close);
  top->Add(buttons, 0, wxEXPAND | wxALL, border);

  // The tutorial case: name and folder are shown but cannot be edited or browsed, while Deploy
  // stays usable.
  if (p.names_fixed) {
    name_->SetEditable(false);
    folder_->SetEditable(false);
    browse_->Disable();
  }

  // Checked on each edit of the name; an empty output folder does not disable Deploy.
  name_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { deploy_->Enable(!name_->IsEmpty()); });
  browse_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); });
  options->Bind(wxEVT_HYPERLINK, [this](wxHyperlinkEvent&) {
    if (open_options_) open_options_();
  });
  deploy_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Deploy(); });
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
  SetEscapeId(wxID_CANCEL);

  // Sets the starting state, since the handler above only runs on later edits.
  deploy_->Enable(!name_->IsEmpty());
  name_->SetFocus();
  deploy_->SetDefault();
  SetDefaultItem(deploy_);
  SetSizerAndFit(top);
  // The width may shrink to three quarters of the fitted one; the height may not shrink.
  SetMinSize(wxSize(GetSize().x * 3 / 4, GetSize().y));
  CentreOnParent();
}

void DeployPreparationDialog::Deploy() {
  // A synthesised press reaches a disabled button too.
  if (name_->IsEmpty()) return;
  // Converted even when the field is empty.
  const std::u16string folder = AsFolderRoot(PathFromWx(folder_->GetValue()));
  // A false result keeps the dialog open, with the caller having already shown why; without a
  // deploy function the dialog simply closes with Ok.
  if (deploy_function_ && !deploy_function_(folder, FromWx(name_->GetValue()))) return;
  EndModal(wxID_OK);
}

void DeployPreparationDialog::Browse() {
  wxDirDialog dialog(this, "Select the Thistlecrown Output Folder", folder_->GetValue(),
                     wxDD_DEFAULT_STYLE | wxDD_NEW_DIR_BUTTON);
  // Cancelling the folder dialog leaves the field unchanged.
  if (dialog.ShowModal() == wxID_OK) folder_->SetValue(dialog.GetPath());
}

bool ShowDeployPreparationDialog(wxWindow* parent, const DeployPreparation& preparation,
                                 std::function<void()> open_options, DeployFunction deploy, ProfileStore* placement) {
  DeployPreparationDialog dialog(parent, preparation, std::move(open_options), std::move(deploy));
  // Placement is restored before showing and saved after closing, whatever the outcome.
  if (placement) RestorePlacement(dialog, *placement, kDeployPreparationPlacement);
  // Only a successful Deploy ends with wxID_OK; Close and Escape end with wxID_CANCEL.
  const bool deployed = dialog.ShowModal() == wxID_OK;
  if (placement) SavePlacement(dialog, *placement, kDeployPreparationPlacement);
  return deployed;
}

}  // namespace bw::builder::ui
