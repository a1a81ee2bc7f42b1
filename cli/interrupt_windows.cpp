// The command-line tool's console interrupts on Windows: Ctrl-C, Ctrl-Break
// and the console window closing arrive at a handler on a thread of their own,
// which tidies up and ends the process as the POSIX signal handler does.
#include "core/platform/win_util.h"

#include <cstdio>
#include <mutex>

#include "cli/command_paths.h"
#include "cli/interrupt.h"
#include "core/text/utf16.h"

namespace bw::cli {
namespace {

std::mutex g_mutex;
std::wstring g_message;
std::wstring g_file;
std::wstring g_folder;
bool g_disarmed = false;

std::wstring Wide(const std::string& native) {
  const std::u16string text = Utf8ToUtf16(native);
  return std::wstring(text.begin(), text.end());
}

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Disarmed: the work is being committed; swallow the event.
  if (g_disarmed) return TRUE;
  if (!g_file.empty()) ::DeleteFileW(g_file.c_str());
  if (!g_folder.empty()) ::RemoveDirectoryW(g_folder.c_str());
  std::fputws(g_message.c_str(), stderr);
  std::fflush(stderr);
  ::ExitProcess(static_cast<UINT>(kExitInterrupted));
}

}  // namespace

InterruptGuard::InterruptGuard(const std::string& message) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_message = Wide("\nbrambleworth: " + message + "\n");
  g_file.clear();
  g_folder.clear();
  g_disarmed = false;
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

InterruptGuard::~InterruptGuard() {
  ::SetConsoleCtrlHandler(OnControl, FALSE);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_file.clear();
  g_folder.clear();
}

void InterruptGuard::RemoveOnInterrupt(const platform::NativePath& file, const platform::NativePath& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_file = file;
  g_folder = folder;
}

void InterruptGuard::Disarm() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_disarmed = true;
}

}  // namespace bw::cli
