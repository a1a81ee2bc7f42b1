// What the GUI tests share: pumping the event loop, finding and pressing a
// modal dialog's buttons as a user would, and a main() that starts the
// toolkit (and reports the test skipped without an X display).
#pragma once

#include <wx/dialog.h>
#include <wx/window.h>

#include <chrono>

namespace bw::builder::ui::testing {

// Handles the window's events for `milliseconds`.
void Pump(int milliseconds);

// Pumps until `done()` or the time is up; the last `done()`.
template <typename Predicate>
bool PumpUntil(Predicate done, int milliseconds = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    Pump(20);
  }
  return done();
}

// The modal dialog on screen; null when there is none.
wxDialog* ActiveModalDialog();

// A click on `button` as its dialog receives it.
void Press(wxWindow* button);

}  // namespace bw::builder::ui::testing
