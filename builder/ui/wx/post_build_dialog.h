// What a publisher can do once an archive is built: deploy it as an
// installer, automate the builds, or look at it in its folder.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <functional>
#include <string>

class wxButton;
class wxCheckBox;
class wxHyperlinkCtrl;

namespace bw::builder::ui {

enum class PostBuildChoice : uint8_t { kClose, kDeploy };

struct PostBuildActions {
  std::u16string archive_path;  // system form; shown under the headline
  bool do_not_show = false;     // the check box's starting value
  // The link "Show in folder..." (the dialog stays open).
  std::function<void()> show_in_folder;
  // The automation button; without it the button is disabled.
  std::function<void()> automate;
  // Every change of the check box; the caller keeps the value.
  std::function<void(bool)> do_not_show_changed;
};

// Modal. Whether to close the dialog at once is the caller's decision.
PostBuildChoice ShowPostBuildDialog(wxWindow* parent, const PostBuildActions& actions);

class PostBuildDialog : public wxDialog {
 public:
  PostBuildDialog(wxWindow* parent, PostBuildActions actions);

  PostBuildChoice choice() const { return choice_; }
  wxButton* deploy_button() const { return deploy_; }
  wxButton* automate_button() const { return automate_; }
  wxHyperlinkCtrl* folder_link() const { return folder_link_; }
  wxCheckBox* do_not_show_box() const { return do_not_show_; }

 private:
  PostBuildActions actions_;
  PostBuildChoice choice_ = PostBuildChoice::kClose;
  wxButton* deploy_ = nullptr;
  wxButton* automate_ = nullptr;
  wxHyperlinkCtrl* folder_link_ = nullptr;
  wxCheckBox* do_not_show_ = nullptr;
};

}  // namespace bw::builder::ui
