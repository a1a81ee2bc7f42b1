// The command-line tool's signal handling. Signals belong to the process, not
// to the file system, so this sits beside the tool rather than in the
// platform layer; a Windows half would use a console control handler.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "cli/command_paths.h"
#include "cli/interrupt.h"

namespace bw::cli {
namespace {

// Written only while both signals are blocked, read only by the handler.
char g_message[512];
char g_file[4096];
char g_folder[4096];
struct sigaction g_previous_int;
struct sigaction g_previous_term;

void Copy(char (&to)[4096], const std::string& from) {
  const size_t n = std::min(from.size(), sizeof to - 1);
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// Only async-signal-safe calls from here on.
extern "C" void OnInterrupt(int) {
  if (g_file[0] != '\0') ::unlink(g_file);
  if (g_folder[0] != '\0') ::rmdir(g_folder);
  const ssize_t ignored = ::write(STDERR_FILENO, g_message, std::strlen(g_message));
  (void)ignored;
  ::_exit(kExitInterrupted);
}

class Blocked {
 public:
  Blocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~Blocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

void Install(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

InterruptGuard::InterruptGuard(const std::string& message) {
  Blocked blocked;
  // A new line first: the terminal shows "^C" after whatever was on the line.
  const std::string text = "\nbrambleworth: " + message + "\n";
  const size_t n = std::min(text.size(), sizeof g_message - 1);
  std::memcpy(g_message, text.data(), n);
  g_message[n] = '\0';
  g_file[0] = '\0';
  g_folder[0] = '\0';
  ::sigaction(SIGINT, nullptr, &g_previous_int);
  ::sigaction(SIGTERM, nullptr, &g_previous_term);
  Install(OnInterrupt);
}

InterruptGuard::~InterruptGuard() {
  Blocked blocked;
  ::sigaction(SIGINT, &g_previous_int, nullptr);
  ::sigaction(SIGTERM, &g_previous_term, nullptr);
  g_file[0] = '\0';
  g_folder[0] = '\0';
}

void InterruptGuard::RemoveOnInterrupt(const platform::NativePath& file, const platform::NativePath& folder) {
  Blocked blocked;
  Copy(g_file, file);
  Copy(g_folder, folder);
}

void InterruptGuard::Disarm() {
  Blocked blocked;
  Install(SIG_IGN);
}

}  // namespace bw::cli
