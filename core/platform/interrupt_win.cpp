// Console control events: Ctrl-C, Ctrl-Break and the console window closing
// arrive at a handler on a thread of their own, which tidies up and ends the
// process as the POSIX signal handler does. The lock keeps the handler from
// reading the paths while the program's thread changes them.
#include "core/platform/win_util.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "core/platform/interrupt.h"
#include "core/text/utf16.h"

namespace bw::platform {
namespace {

std::mutex g_mutex;
std::wstring g_message;
std::wstring g_file;
std::wstring g_folder;
UINT g_exit_status = 1;
bool g_disarmed = false;

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  std::lock_guard<std::mutex> lock(g_mutex);
  // Disarmed: the work is being committed; swallow the event.
  if (g_disarmed) return TRUE;
  if (!g_file.empty()) ::DeleteFileW(g_file.c_str());
  if (!g_folder.empty()) ::RemoveDirectoryW(g_folder.c_str());
  std::fputws(g_message.c_str(), stderr);
  std::fflush(stderr);
  ::ExitProcess(g_exit_status);
}

}  // namespace

InterruptGuard::InterruptGuard(std::string_view message, int exit_status) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const std::u16string text = Utf8ToUtf16(message);
  g_message.assign(text.begin(), text.end());
  g_exit_status = static_cast<UINT>(exit_status);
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

namespace {

// The handler deletes through the long "\\?\" form, made now, so a file deep
// in a tree past the classic length limit goes too.
std::wstring LongForm(const NativePath& path) {
  if (path.empty()) return path;
  Result<std::wstring> api = win::ApiPath(FromNativePath(path));
  return api ? *api : path;
}

}  // namespace

void InterruptGuard::RemoveOnInterrupt(const NativePath& file, const NativePath& folder) {
  const std::wstring long_file = LongForm(file);
  const std::wstring long_folder = LongForm(folder);
  std::lock_guard<std::mutex> lock(g_mutex);
  g_file = long_file;
  g_folder = long_folder;
}

void InterruptGuard::Disarm() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_disarmed = true;
}

}  // namespace bw::platform
