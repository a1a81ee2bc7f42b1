// SIGINT and SIGTERM. The handler's data is written only while both signals
// are blocked, so the handler never sees it half changed.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/platform/interrupt.h"

namespace bw::platform {
namespace {

// Fixed buffers, because the handler may not allocate. An empty path names nothing to remove.
char g_message[512];
char g_file[4096];
char g_folder[4096];
int g_exit_status = 1;
struct sigaction g_previous_int;
struct sigaction g_previous_term;

template <size_t N>
void Copy(char (&to)[N], std::string_view from) {
  // Longer input is cut to N - 1 bytes so the terminator always fits: a 600-byte message keeps its
  // first 511 bytes.
  const size_t n = std::min(from.size(), N - 1);
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// Only async-signal-safe calls from here on.
extern "C" void OnInterrupt(int) {
  // The file goes first, because rmdir removes the folder only once it is empty.
  if (g_file[0] != '\0') ::unlink(g_file);
  if (g_folder[0] != '\0') ::rmdir(g_folder);
  // _exit is used rather than exit because atexit handlers and stdio flushing are not
  // async-signal-safe.
  const ssize_t ignored = ::write(STDERR_FILENO, g_message, std::strlen(g_message));
  (void)ignored;
  ::_exit(g_exit_status);
}

class Blocked {
 public:
  // Blocks SIGINT and SIGTERM for the calling thread while the globals change. The destructor puts
  // back the mask it found.
  Blocked() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~Blocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  Blocked(const Blocked&) = delete;
  Blocked& operator=(const Blocked&) = delete;

 private:
  sigset_t previous_;
};

void Install(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  // Both signals stay blocked while either handler runs, so a SIGTERM cannot cut into a SIGINT
  // clean-up midway.
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

InterruptGuard::InterruptGuard(std::string_view message, int exit_status) {
  Blocked blocked;
  Copy(g_message, message);
  g_exit_status = exit_status;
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

void InterruptGuard::RemoveOnInterrupt(const NativePath& file, const NativePath& folder) {
  Blocked blocked;
  Copy(g_file, file);
  Copy(g_folder, folder);
}

void InterruptGuard::Disarm() {
  Blocked blocked;
  // SIG_IGN replaces the handler, and the destructor still restores the actions saved at
  // construction.
  Install(SIG_IGN);
}

}  // namespace bw::platform
