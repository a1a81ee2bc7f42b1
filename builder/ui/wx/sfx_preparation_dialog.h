// Before deployment: the archive the installer will carry, the installer's
// file name and output folder.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>
#include <string_view>

#include "builder/project/profile_store.h"

class wxButton;
class wxTextCtrl;

namespace bw::builder::ui {

inline constexpr std::u16string_view kDeployPreparationPlacement = u"PreparingSFXBuildWnd";

struct DeployPreparation {
  std::u16string archive_path;   // system form
  std::u16string output_folder;  // system form
  // Empty: the archive's file name with ".exe" in place of its extension.
  std::u16string file_name;
  bool names_fixed = false;  // the tutorial's installer: name and folder cannot be edited
};

// Writes the installer into the folder (system form, final backslash) under
// the file name; false when it failed, after the caller showed why.
using DeployFunction = std::function<bool(const std::u16string& folder, const std::u16string& file_name)>;

// Modal. True when Deploy succeeded; false when the publisher closed the
// dialog. A failed deploy keeps the dialog open.
// With `placement`, the dialog opens where the user last left it.
bool ShowDeployPreparationDialog(wxWindow* parent, const DeployPreparation& preparation,
                                 std::function<void()> open_options, DeployFunction deploy,
                                 ProfileStore* placement = nullptr);

class DeployPreparationDialog : public wxDialog {
 public:
  DeployPreparationDialog(wxWindow* parent, const DeployPreparation& preparation, std::function<void()> open_options,
                          DeployFunction deploy);

  wxButton* deploy_button() const { return deploy_; }
  wxButton* browse_button() const { return browse_; }
  wxTextCtrl* name_edit() const { return name_; }
  wxTextCtrl* folder_edit() const { return folder_; }

 private:
  void Deploy();
  void Browse();

  wxTextCtrl* name_ = nullptr;
  wxTextCtrl* folder_ = nullptr;
  wxButton* browse_ = nullptr;
  wxButton* deploy_ = nullptr;
  std::function<void()> open_options_;
  DeployFunction deploy_function_;
};

}  // namespace bw::builder::ui
