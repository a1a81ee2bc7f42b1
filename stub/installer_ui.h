// How the installer talks to the person running it. The run itself
// (installer_run.cpp) is the same everywhere; a terminal front end prints and
// asks on the console (Linux), a windowed one shows the installer's
// background window, a progress window and message boxes (Windows).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "brambleworth_installer.h"
#include "stub/progress_bar.h"

namespace bw::installer {

// The four advertisement lines with their references filled in, in the
// record's order (product name, company name, purchase link, copyright); a
// line that is not to be shown is empty.
using BannerLines = std::array<std::string, 4>;

class InstallerUi {
 public:
  virtual ~InstallerUi() = default;

  // Text the user asked for (--help, --info).
  virtual void Show(std::string_view text) = 0;
  // Why the installer stops before changing anything (bad arguments, a
  // damaged installer): one or two sentences.
  virtual void Stop(std::string_view sentence) = 0;
  // From here on the installer shows the appearance its settings give.
  virtual void Begin(const InstallerSettingsRecord& record, const BannerLines& lines) = 0;
  // Whether anybody is there to answer a question; Ask puts a yes/no one.
  virtual bool CanAsk() = 0;
  virtual bool Ask(std::string_view question) = 0;
  // Runs `decode`, showing the progress `bar` follows, and returns its result.
  virtual uint32_t Apply(ProgressBar& bar, const std::function<uint32_t()>& decode) = 0;
  // The last word: the folder was updated (`ok`), or why it was not.
  virtual void Done(bool ok, std::string_view message) = 0;
};

// The front end of this system. `unattended` (--yes): nothing is asked and
// nothing waits for the user once the run is over.
std::unique_ptr<InstallerUi> MakeInstallerUi(bool unattended);

}  // namespace bw::installer
