#include <vector>

#include "core/platform/process.h"
#include "core/platform/win_util.h"
#include <shellapi.h>

#include "core/text/utf16.h"

namespace bw::platform {

Result<std::u16string> ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return win::LastError("executable path", u"");
    if (n < buffer.size()) {
      std::u16string path = win::Utf16({buffer.data(), n});
      if (path.starts_with(u"\\\\?\\") && !path.starts_with(u"\\\\?\\UNC\\")) path = path.substr(4);
      return path;
    }
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

struct Search {
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  const int length = ::GetWindowTextLengthW(window);
  if (length != static_cast<int>(search->title.size())) return TRUE;
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int n = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(n < 0 ? 0 : n));
  if (text != search->title) return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

bool RequestWindowClose(std::u16string_view title) {
  // FindWindowW compares titles without regard to case; the title must match
  // exactly, so the top-level windows are compared here one by one.
  Search search{win::Wide(title), nullptr};
  if (::FindWindowW(nullptr, search.title.c_str()) == nullptr) return false;
  ::EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
  if (search.found == nullptr) return false;
  // Returns once the window has handled the request, or has not answered for
  // half a minute (a hung application must not hang the update too).
  DWORD_PTR result = 0;
  ::SendMessageTimeoutW(search.found, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 30000, &result);
  return true;
}

void ShowMessage(std::u16string_view text, std::u16string_view caption) {
  ::MessageBoxW(nullptr, win::Wide(text).c_str(), win::Wide(caption).c_str(),
                MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_TOPMOST);
}

}  // namespace bw::platform
