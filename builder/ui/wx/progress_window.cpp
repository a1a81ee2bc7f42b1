/*
 * Shows a modeless dialog with a current-item line, a pulsing gauge and a Stop button while a run
 * works. The window owns a wxTimer that pulses the gauge every 80 ms from Show until Hide. The
 * Stop button, Escape and a close that can be vetoed all end in Stop, which runs the stop handler
 * and then hides the window, leaving its destruction to the owner.
 */
#include "builder/ui/wx/progress_window.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace bw::builder::ui {
namespace {
constexpr int kPulseMs = 80;
constexpr int kLineWidthDip = 440;
}  // namespace

ProgressWindow::ProgressWindow(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Operation in progress...", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      pulse_(this) {
  const int border = FromDIP(10);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(this, wxID_ANY, "Please wait while current action finishes..."), 0, wxALL, border);

  auto* box = new wxStaticBoxSizer(wxVERTICAL, this, "Progress");
  // Fixed width and no auto-resize: the line changes many times a second.
  line_ = new wxStaticText(box->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition,
                           wxSize(FromDIP(kLineWidthDip), -1), wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
  box->Add(line_, 0, wxEXPAND | wxALL, border / 2);
  gauge_ = new wxGauge(box->GetStaticBox(), wxID_ANY, 100, wxDefaultPosition, wxDefaultSize,
                       wxGA_HORIZONTAL | wxGA_SMOOTH);
  box->Add(gauge_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border / 2);
  top->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT, border);

  // The Cancel id makes Escape and the close box mean Stop as well.
  stop_ = new wxButton(this, wxID_CANCEL, "Stop");
  stop_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Stop(); });
  top->Add(stop_, 0, wxALIGN_RIGHT | wxALL, border);
  SetEscapeId(wxID_CANCEL);
  stop_->SetDefault();
  SetDefaultItem(stop_);

  // Each tick moves the indeterminate gauge one step.
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { gauge_->Pulse(); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    // The owner destroys the window; the user's close only stops the run.
    if (event.CanVeto()) {
      event.Veto();
      Stop();
    } else {
      event.Skip();
    }
  });

  SetSizerAndFit(top);
  CentreOnParent();
}

void ProgressWindow::SetLine(const wxString& line) {
  // An unchanged line is not set again, so repeated reports of the same item leave the label
  // alone.
  if (line_->GetLabelText() != line) line_->SetLabelText(line);
}

wxString ProgressWindow::line() const { return line_->GetLabelText(); }

void ProgressWindow::SetStopHandler(std::function<void()> on_stop) { on_stop_ = std::move(on_stop); }

bool ProgressWindow::Show(bool show) {
  if (show) {
    // One pulse before the first tick makes the gauge move at once rather than after 80 ms.
    gauge_->Pulse();
    pulse_.Start(kPulseMs);
  } else {
    pulse_.Stop();
  }
  // Returns wxDialog::Show's result, whether visibility changed; after a show, Raise brings the
  // window to the front.
  const bool changed = wxDialog::Show(show);
  if (show) Raise();
  return changed;
}

void ProgressWindow::Stop() {
  // The handler runs before the hide, while the window is still shown.
  if (on_stop_) on_stop_();
  Hide();
}

}  // namespace bw::builder::ui
