// The product tour: four pages on what the builder does, each with a
// picture, for a first start (and the Help ribbon).
#pragma once

#include <wx/dialog.h>

#include <functional>

class wxButton;
class wxCheckBox;
class wxStaticBitmap;
class wxStaticText;

namespace bw::builder::ui {

// Modal. Returns the "Do not show at StartUp" box's value when the tour
// closes; `do_not_show_changed` also hears every change as it happens.
bool ShowProductTour(wxWindow* parent, bool do_not_show, std::function<void(bool)> do_not_show_changed = {});

class ProductTourDialog : public wxDialog {
 public:
  static constexpr int kPageCount = 4;

  ProductTourDialog(wxWindow* parent, bool do_not_show, std::function<void(bool)> do_not_show_changed);

  int page() const { return page_; }
  void ShowPage(int page);
  bool do_not_show() const;

  wxButton* previous_button() const { return previous_; }
  wxButton* next_button() const { return next_; }
  wxButton* close_button() const { return close_; }
  wxCheckBox* do_not_show_box() const { return do_not_show_; }

 private:
  int page_ = -1;
  wxStaticText* title_ = nullptr;
  wxStaticText* text_ = nullptr;
  wxStaticText* step_ = nullptr;
  wxStaticBitmap* picture_ = nullptr;
  wxButton* previous_ = nullptr;
  wxButton* next_ = nullptr;
  wxButton* close_ = nullptr;
  wxCheckBox* do_not_show_ = nullptr;
  std::function<void(bool)> do_not_show_changed_;
};

}  // namespace bw::builder::ui
