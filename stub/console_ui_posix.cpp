// The installer on a terminal: the advertisement lines and the results are
// printed, the question is asked on standard input when it is a terminal, and
// the progress bar draws itself (see ProgressBar).
#include <cstdio>

#include "core/platform/terminal.h"
#include "stub/installer_ui.h"

namespace bw::installer {
namespace {

class ConsoleUi final : public InstallerUi {
 public:
  void Show(std::string_view text) override { Out(stdout, text); }

  void Stop(std::string_view sentence) override {
    std::fputs("installer: ", stderr);
    Out(stderr, sentence);
  }

  void Begin(const InstallerSettingsRecord& /*record*/, const BannerLines& lines) override {
    bool any = false;
    for (const std::string& line : lines) {
      if (line.empty()) continue;
      std::printf("  %s\n", line.c_str());
      any = true;
    }
    if (any) std::printf("\n");
  }

  bool CanAsk() override { return platform::IsTerminal(platform::StandardStream::kInput); }

  bool Ask(std::string_view question) override {
    std::printf("%.*s [y/N] ", static_cast<int>(question.size()), question.data());
    std::fflush(stdout);
    char answer[16] = {};
    if (std::fgets(answer, sizeof(answer), stdin) == nullptr) return false;
    return answer[0] == 'y' || answer[0] == 'Y';
  }

  uint32_t Apply(ProgressBar& /*bar*/, const std::function<uint32_t()>& decode) override { return decode(); }

  void Done(bool ok, std::string_view message) override { Out(ok ? stdout : stderr, message); }

 private:
  static void Out(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stream);
    std::fflush(stream);
  }
};

}  // namespace

std::unique_ptr<InstallerUi> MakeInstallerUi(bool /*unattended*/) { return std::make_unique<ConsoleUi>(); }

}  // namespace bw::installer
