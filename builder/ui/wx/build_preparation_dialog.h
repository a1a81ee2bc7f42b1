// The last stop before a build: the folders that will be compared, the
// archive's name and output folder, and the choice to build, analyse first
// or close.
#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string_view>

#include "builder/project/profile_store.h"
#include "builder/workflow/workflow_host.h"

class wxButton;
class wxTextCtrl;
class wxStaticText;

namespace bw::builder::ui {

inline constexpr std::u16string_view kBuildPreparationPlacement = u"PreparingBrambleworthBuildWnd";

// Modal. `open_build_options` runs when the publisher follows the options
// link (the dialog stays open). For kBuild the answer carries the name and
// the folder in system form, the folder ending in a backslash.
// With `placement`, the dialog opens where the user last left it.
BuildPreparationAnswer ShowBuildPreparationDialog(wxWindow* parent, const BuildPreparation& preparation,
                                                  std::function<void()> open_build_options,
                                                  ProfileStore* placement = nullptr);

class BuildPreparationDialog : public wxDialog {
 public:
  BuildPreparationDialog(wxWindow* parent, const BuildPreparation& preparation,
                         std::function<void()> open_build_options);

  // What the publisher chose, after ShowModal.
  BuildPreparationAnswer answer() const;

  wxButton* build_button() const { return build_; }
  wxButton* analyze_button() const { return analyze_; }
  wxButton* browse_button() const { return browse_; }
  wxTextCtrl* name_edit() const { return name_; }
  wxTextCtrl* folder_edit() const { return folder_; }
  wxStaticText* status() const { return status_; }

 private:
  void UpdateBuildButton();
  void Browse();

  PreparationChoice choice_ = PreparationChoice::kClose;
  wxTextCtrl* name_ = nullptr;
  wxTextCtrl* folder_ = nullptr;
  wxButton* browse_ = nullptr;
  wxButton* analyze_ = nullptr;
  wxButton* build_ = nullptr;
  wxStaticText* status_ = nullptr;
  std::function<void()> open_build_options_;
};

}  // namespace bw::builder::ui
