/*
 * Shows a borderless, always-on-top splash frame painted with a gradient, a title and the current
 * status line. A one-shot timer steps through kLines. The constructor shows the first line at
 * once, and each tick calls Step to show the next line and restart the timer for that line's hold.
 * After the last line's hold, Step hides the frame, runs `done`, then destroys the frame.
 */
#include "builder/ui/wx/splash.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include "builder/ui/wx/wx_text.h"

namespace bw::builder::ui {
namespace {

struct Line {
  const char* text;
  int hold_ms;  // before the next line
};
// A null text stands for the welcome line built from the product caption; the holds add up to 1400
// ms.
const Line kLines[] = {
    {nullptr, 400},  // the welcome line
    {"Initializing Brambleworth Engines...", 300},
    {"Initializing Quillstream\u2122 engine...", 200},
    {"Initializing Fernglow\u2122 engine...", 200},
    {"Initializing SableGUI\u2122 engine...", 300},
};

}  // namespace

Splash::Splash(std::function<void()> done)
    : wxFrame(nullptr, wxID_ANY, ToWx(kProductCaption), wxDefaultPosition, wxSize(480, 260),
              wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP | wxBORDER_SIMPLE),
      timer_(this),
      done_(std::move(done)) {
  // The paint handler draws the whole background, as wxAutoBufferedPaintDC needs.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxRect r = GetClientRect();
    dc.GradientFillLinear(r, wxColour(0x1F, 0x3A, 0x5F), wxColour(0x4A, 0x8F, 0xC9), wxSOUTH);
    wxFont title = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    title.SetPointSize(26);
    title.SetWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(title);
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText("Brambleworth", 28, 60);
    wxFont small = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    small.SetPointSize(10);
    dc.SetFont(small);
    dc.DrawText("Binary-delta updates for your software", 30, 110);
    // The status line sits 36 pixels above the bottom edge.
    dc.DrawText(line_, 30, r.height - 36);
  });
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Step(); });
  CentreOnScreen();
  Show();
  Step();
}

void Splash::Step() {
  // Reached one tick after the last line, so that line still gets its full 300 ms.
  if (step_ >= std::size(kLines)) {
    Hide();
    if (done_) done_();
    // `done` runs while the frame still exists, hidden, before it is destroyed.
    Destroy();
    return;
  }
  const Line& line = kLines[step_++];
  line_ = line.text ? wxString::FromUTF8(line.text) : "Welcome To " + ToWx(kProductCaption);
  Refresh();
  // Paints now rather than waiting for the next idle time, so each line appears as soon as it is
  // set.
  Update();
  timer_.StartOnce(line.hold_ms);
}

}  // namespace bw::builder::ui
