// The window a run shows while it works: the item being processed, a busy
// gauge and a Stop button. Modeless; it belongs to the GUI thread, so a run's
// progress reaches it through the frame's events, never from the worker.
#pragma once

#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>

class wxButton;
class wxGauge;
class wxStaticText;

namespace bw::builder::ui {

class ProgressWindow : public wxDialog {
 public:
  explicit ProgressWindow(wxWindow* parent);

  // The current-item line; a long path is shortened in its middle and never
  // widens the window.
  void SetLine(const wxString& line);
  wxString line() const;
  // What Stop does (and closing the window, or Escape) before the window
  // hides itself.
  void SetStopHandler(std::function<void()> on_stop);

  // Showing starts the gauge's pulse, hiding ends it.
  bool Show(bool show = true) override;

  wxButton* stop_button() const { return stop_; }

 private:
  void Stop();

  wxStaticText* line_ = nullptr;
  wxGauge* gauge_ = nullptr;
  wxButton* stop_ = nullptr;
  wxTimer pulse_;
  std::function<void()> on_stop_;
};

}  // namespace bw::builder::ui
