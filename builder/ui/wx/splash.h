// The splash screen: the product caption, then the engines' start-up lines
// on a timed sequence; when it closes, the start-up goes on.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <functional>

namespace bw::builder::ui {

class Splash : public wxFrame {
 public:
  // `done` runs once the last line has shown; the splash then destroys itself.
  explicit Splash(std::function<void()> done);

 private:
  void Step();

  wxTimer timer_;
  size_t step_ = 0;
  wxString line_;
  std::function<void()> done_;
};

}  // namespace bw::builder::ui
