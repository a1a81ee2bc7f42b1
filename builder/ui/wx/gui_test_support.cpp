/*
 * Helpers the GUI tests share, plus the test program's own main(). It starts the wx toolkit with
 * an application whose init does nothing, and turns toolkit assertions into test failures. It runs
 * every test with a GUI event loop active, so Pump can drain events and yield, and
 * ActiveModalDialog and Press can find a modal dialog and click its buttons. Without a DISPLAY
 * variable it prints a note and returns 77 before the toolkit starts.
 */
#include "builder/ui/wx/gui_test_support.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>

namespace bw::builder::ui::testing {

void Pump(int milliseconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    // Each pass handles queued events, yields to the toolkit and sleeps 5 ms, so a 20 ms call
    // makes about four passes; only the clock ends the loop.
    wxTheApp->ProcessPendingEvents();
    wxYield();
    wxMilliSleep(5);
  }
}

wxDialog* ActiveModalDialog() {
  for (wxWindow* window : wxTopLevelWindows) {
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog && dialog->IsModal() && dialog->IsShown()) return dialog;
  }
  return nullptr;
}

void Press(wxWindow* button) {
  ASSERT_NE(button, nullptr);
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

}  // namespace bw::builder::ui::testing

namespace {

class GuiTestApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!std::getenv("DISPLAY")) {
    std::printf("no X display: the GUI test is skipped (CTest runs it under xvfb-run)\n");
    return 77;
  }
  // A failed toolkit assertion fails the test instead of waiting on a dialog.
  wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg) {
    ADD_FAILURE() << file << ":" << line << " " << func << ": " << cond << " " << msg;
  });
  wxApp::SetInstance(new GuiTestApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) return 1;
  int result = 0;
  {
    // RUN_ALL_TESTS runs with this loop active; the braces end the activator and the loop before
    // OnExit and wxEntryCleanup run.
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    result = RUN_ALL_TESTS();
  }
  wxTheApp->OnExit();
  wxEntryCleanup();
  return result;
}
