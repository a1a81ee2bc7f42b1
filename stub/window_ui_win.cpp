// The installer on Windows: a windowed program with no console. It shows the
// background window its settings describe, a small progress window over it,
// and asks and answers with message boxes.
//
// --help, --info and the results go to standard output or error when these
// are redirected (a script or a test keeps them), and to message boxes
// otherwise. A message box rather than attaching to the parent's console:
// cmd.exe does not wait for a windowed program, so text written to its
// console would land in the middle of the next prompt, and a program started
// from Explorer has no console to attach to at all.
//
// --yes runs unattended: nothing is asked, and the result stays in the
// progress window for a moment instead of waiting in a box.
//
// The decoder runs on a worker thread; it never touches a window. Its
// progress reaches the progress window as posted messages, and the main
// thread keeps both windows painted and answering meanwhile.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "core/platform/terminal.h"
#include "core/text/utf16.h"
#include "stub/background_layout.h"
#include "stub/installer_ui.h"

namespace bw::installer {
namespace {

static_assert(kStyleVisible == WS_VISIBLE && kStyleClipSiblings == WS_CLIPSIBLINGS && kStyleCaption == WS_CAPTION &&
              kStyleDialogFrame == WS_DLGFRAME && kStyleSystemMenu == WS_SYSMENU &&
              kStyleMinimiseBox == WS_MINIMIZEBOX && kStyleMaximiseBox == WS_MAXIMIZEBOX);
static_assert(kExStyleModalFrame == WS_EX_DLGMODALFRAME && kExStyleWindowEdge == WS_EX_WINDOWEDGE &&
              kExStyleClientEdge == WS_EX_CLIENTEDGE && kExStyleStaticEdge == WS_EX_STATICEDGE &&
              kExStyleOverlappedWindow == WS_EX_OVERLAPPEDWINDOW);

constexpr wchar_t kBackgroundClass[] = L"BrambleworthInstallerBackground";
constexpr wchar_t kProgressClass[] = L"BrambleworthInstallerProgress";
// wParam: the share done; lParam: the step's name, a string that lives as
// long as the program.
constexpr UINT kProgressMessage = WM_APP + 1;
constexpr UINT kDecodeDoneMessage = WM_APP + 2;
constexpr UINT_PTR kCloseTimer = 1;
constexpr UINT kUnattendedHoldMs = 1500;
constexpr int kProgressWidth = 480;
constexpr int kProgressHeight = 120;

std::wstring Wide(std::string_view utf8) {
  const std::u16string text = Utf8ToUtf16(utf8);
  return std::wstring(text.begin(), text.end());
}

COLORREF Colour(uint32_t bgr) { return static_cast<COLORREF>(bgr & 0xFFFFFFu); }

void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  ::SetBkColor(dc, colour);
  ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

HFONT LineFontHandle(const LineFont& font) {
  // A positive height asks for the cell height, so a line's measured text
  // height is the height the settings give it.
  return ::CreateFontW(font.height, 0, 0, 0, font.weight, FALSE, font.underline ? TRUE : FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                       DEFAULT_PITCH | FF_SWISS, L"Segoe UI");
}

void WriteTo(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  if (text.empty() || text.back() != '\n') std::fputc('\n', stream);
  std::fflush(stream);
}

class WindowUi final : public InstallerUi {
 public:
  explicit WindowUi(bool unattended) : unattended_(unattended) {}
  ~WindowUi() override { CloseWindows(); }
  WindowUi(const WindowUi&) = delete;
  WindowUi& operator=(const WindowUi&) = delete;

  void Show(std::string_view text) override {
    if (platform::IsRedirected(platform::StandardStream::kOutput)) {
      WriteTo(stdout, text);
      return;
    }
    Box(text, MB_OK | MB_ICONINFORMATION);
  }

  void Stop(std::string_view sentence) override {
    const bool kept = platform::IsRedirected(platform::StandardStream::kError);
    if (kept) WriteTo(stderr, "installer: " + std::string(sentence));
    if (!unattended_ || !kept) Box(sentence, MB_OK | MB_ICONERROR);
  }

  void Begin(const InstallerSettingsRecord& record, const BannerLines& lines) override {
    record_ = record;
    for (size_t i = 0; i < lines.size(); ++i) lines_[i] = Wide(lines[i]);
    caption_ = lines_[0].empty() ? std::wstring(L"Installer") : lines_[0];
    OpenBackground();
  }

  bool CanAsk() override { return true; }

  bool Ask(std::string_view question) override {
    return Box(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1) == IDYES;
  }

  uint32_t Apply(ProgressBar& bar, const std::function<uint32_t()>& decode) override {
    OpenProgress();
    // Without a window (no desktop to show one on) the decode simply runs.
    if (progress_ == nullptr) return decode();
    const HWND window = progress_;
    bar.SetObserver([window](int percent, const char* step) {
      ::PostMessageW(window, kProgressMessage, static_cast<WPARAM>(percent), reinterpret_cast<LPARAM>(step));
    });
    std::atomic<uint32_t> result{0};
    working_ = true;
    std::thread worker([&result, &decode, window] {
      result = decode();
      ::PostMessageW(window, kDecodeDoneMessage, 0, 0);
    });
    PumpWhile(working_);
    worker.join();
    bar.SetObserver(nullptr);
    return result;
  }

  void Done(bool ok, std::string_view message) override {
    const bool kept = platform::IsRedirected(ok ? platform::StandardStream::kOutput : platform::StandardStream::kError);
    if (kept) WriteTo(ok ? stdout : stderr, message);
    if (progress_ != nullptr) {
      status_ = Wide(message);
      finished_ = true;
      if (ok) percent_ = 100;
      ::InvalidateRect(progress_, nullptr, TRUE);
      ::UpdateWindow(progress_);
    }
    if (!unattended_ || (!kept && progress_ == nullptr)) {
      Box(message, MB_OK | (ok ? MB_ICONINFORMATION : MB_ICONERROR));
    } else if (progress_ != nullptr) {
      // Long enough to be read by someone watching; nobody has to press a key.
      holding_ = true;
      ::SetTimer(progress_, kCloseTimer, kUnattendedHoldMs, nullptr);
      PumpWhile(holding_);
    }
    CloseWindows();
  }

 private:
  // Centred on the background, clear of the progress window below the middle.
  int Box(std::string_view text, UINT type) {
    const HWND owner = background_ != nullptr ? background_ : progress_;
    return ::MessageBoxW(owner, Wide(text).c_str(), caption_.c_str(), type | MB_SETFOREGROUND);
  }

  void PumpWhile(const std::atomic<bool>& flag) {
    MSG message;
    while (flag && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }

  static void Register(const wchar_t* name, WNDPROC procedure, HBRUSH brush) {
    WNDCLASSEXW c{};
    c.cbSize = sizeof(c);
    c.style = CS_HREDRAW | CS_VREDRAW;
    c.lpfnWndProc = procedure;
    c.hInstance = ::GetModuleHandleW(nullptr);
    c.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    c.hIcon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    c.hbrBackground = brush;
    c.lpszClassName = name;
    ::RegisterClassExW(&c);
  }

  // The background comes first, under the question; the progress window
  // only once there is progress to show.
  void OpenBackground() {
    Register(kBackgroundClass, &WindowUi::BackgroundProcedure, nullptr);
    if (const auto bits = BackgroundStyleBits(record_.window_style)) {
      const RECT area = WorkArea();
      background_ = ::CreateWindowExW(bits->ex_style, kBackgroundClass, caption_.c_str(), bits->style, area.left,
                                      area.top, area.right - area.left, area.bottom - area.top, nullptr, nullptr,
                                      ::GetModuleHandleW(nullptr), this);
      if (background_ != nullptr) ::UpdateWindow(background_);
    }
  }

  void OpenProgress() {
    Register(kProgressClass, &WindowUi::ProgressProcedure, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    const RECT area = WorkArea();
    RECT frame{0, 0, kProgressWidth, kProgressHeight};
    constexpr DWORD kProgressStyle = WS_POPUP | WS_CAPTION | WS_BORDER;
    ::AdjustWindowRectEx(&frame, kProgressStyle, FALSE, WS_EX_DLGMODALFRAME);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    progress_ = ::CreateWindowExW(WS_EX_DLGMODALFRAME, kProgressClass, caption_.c_str(), kProgressStyle,
                                  area.left + (area.right - area.left - width) / 2,
                                  area.top + (area.bottom - area.top - height) * 3 / 4, width, height, background_,
                                  nullptr, ::GetModuleHandleW(nullptr), this);
    if (progress_ == nullptr) return;
    ui_font_ = ::CreateFontW(-15, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                             CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Segoe UI");
    status_ = L"Getting ready";
    ::ShowWindow(progress_, SW_SHOW);
    ::UpdateWindow(progress_);
  }

  static RECT WorkArea() {
    RECT area{0, 0, 800, 600};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    return area;
  }

  void CloseWindows() {
    if (progress_ != nullptr) ::DestroyWindow(progress_);
    if (background_ != nullptr) ::DestroyWindow(background_);
    progress_ = nullptr;
    background_ = nullptr;
    if (ui_font_ != nullptr) ::DeleteObject(ui_font_);
    ui_font_ = nullptr;
  }

  static WindowUi* Of(HWND window, UINT message, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      auto* self = static_cast<WindowUi*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
      ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      return self;
    }
    return reinterpret_cast<WindowUi*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  }

  static LRESULT CALLBACK BackgroundProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    WindowUi* self = Of(window, message, lparam);
    switch (message) {
      case WM_ERASEBKGND: return 1;  // WM_PAINT covers every pixel
      case WM_PAINT:
        if (self != nullptr) {
          PAINTSTRUCT paint;
          const HDC dc = ::BeginPaint(window, &paint);
          self->PaintBackground(window, dc);
          ::EndPaint(window, &paint);
          return 0;
        }
        break;
      case WM_CLOSE: return 0;  // the installer closes it when it is done
      default: break;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
  }

  static LRESULT CALLBACK ProgressProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    WindowUi* self = Of(window, message, lparam);
    if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
      case kProgressMessage:
        self->percent_ = static_cast<int>(wparam);
        self->status_ = Wide(reinterpret_cast<const char*>(lparam));
        ::InvalidateRect(window, nullptr, TRUE);
        return 0;
      case kDecodeDoneMessage: self->working_ = false; return 0;
      case WM_TIMER:
        if (wparam == kCloseTimer) {
          ::KillTimer(window, kCloseTimer);
          self->holding_ = false;
        }
        return 0;
      case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = ::BeginPaint(window, &paint);
        self->PaintProgress(window, dc);
        ::EndPaint(window, &paint);
        return 0;
      }
      case WM_CLOSE: return 0;  // an update is not stopped half way
      default: break;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
  }

  // Painted into a bitmap first: a gradient drawn line by line straight to
  // the screen would flicker.
  void PaintBackground(HWND window, HDC screen) const {
    RECT client;
    ::GetClientRect(window, &client);
    const int width = client.right;
    const int height = client.bottom;
    const HDC dc = ::CreateCompatibleDC(screen);
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ old_bitmap = ::SelectObject(dc, bitmap);

    switch (FillOf(record_.fill_style)) {
      case Fill::kRows:
        for (int k = 0; k < height; ++k) {
          FillSolid(dc, RECT{0, k, width, k + 1},
                    Colour(GradientColour(record_.gradient_colour_1, record_.gradient_colour_2, k, height)));
        }
        break;
      case Fill::kColumns:
        for (int k = 0; k < width; ++k) {
          FillSolid(dc, RECT{k, 0, k + 1, height},
                    Colour(GradientColour(record_.gradient_colour_1, record_.gradient_colour_2, k, width)));
        }
        break;
      case Fill::kSolid: FillSolid(dc, client, Colour(record_.solid_colour)); break;
    }

    ::SetBkMode(dc, TRANSPARENT);
    std::array<HFONT, 4> fonts{};
    std::array<int, 4> heights{};
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].empty()) continue;
      fonts[i] = LineFontHandle(kLineFonts[i]);
      const HGDIOBJ old_font = ::SelectObject(dc, fonts[i]);
      SIZE size{};
      ::GetTextExtentPoint32W(dc, lines_[i].c_str(), static_cast<int>(lines_[i].size()), &size);
      heights[i] = size.cy;
      ::SelectObject(dc, old_font);
    }
    const std::array<Point, 4> at = LinePositions(heights, height);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (lines_[i].empty()) continue;
      const HGDIOBJ old_font = ::SelectObject(dc, fonts[i]);
      const int length = static_cast<int>(lines_[i].size());
      if (record_.text_3d[i] != 0) {
        ::SetTextColor(dc, shadow);
        ::TextOutW(dc, at[i].x + kShadowOffset, at[i].y + kShadowOffset, lines_[i].c_str(), length);
      }
      ::SetTextColor(dc, Colour(record_.text_colour[i]));
      ::TextOutW(dc, at[i].x, at[i].y, lines_[i].c_str(), length);
      ::SelectObject(dc, old_font);
      ::DeleteObject(fonts[i]);
    }

    ::BitBlt(screen, 0, 0, width, height, dc, 0, 0, SRCCOPY);
    ::SelectObject(dc, old_bitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
  }

  // The step (or, at the end, the result) above a bar with the share done.
  void PaintProgress(HWND window, HDC dc) const {
    RECT client;
    ::GetClientRect(window, &client);
    const HGDIOBJ old_font = ::SelectObject(dc, ui_font_ != nullptr ? ui_font_ : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    constexpr int kMargin = 16;
    RECT text{kMargin, kMargin, client.right - kMargin, client.bottom - 44};
    ::DrawTextW(dc, status_.c_str(), static_cast<int>(status_.size()), &text,
                DT_LEFT | DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX);

    const RECT bar{kMargin, client.bottom - 36, client.right - kMargin - 60, client.bottom - 16};
    FillSolid(dc, bar, ::GetSysColor(COLOR_WINDOW));
    RECT done = bar;
    done.right = bar.left + (bar.right - bar.left) * std::max(0, percent_) / 100;
    FillSolid(dc, done, finished_ && percent_ < 100 ? RGB(192, 64, 64) : ::GetSysColor(COLOR_HIGHLIGHT));
    ::FrameRect(dc, &bar, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)));
    ::SetBkMode(dc, TRANSPARENT);
    // Written out by hand: the run-time's wide formatting would add its own
    // printf to the installer.
    std::wstring share;
    for (int n = std::clamp(percent_, 0, 100);; n /= 10) {
      share.insert(share.begin(), static_cast<wchar_t>(L'0' + n % 10));
      if (n < 10) break;
    }
    share += L'%';
    RECT share_rect{bar.right + 8, bar.top, client.right - kMargin, bar.bottom};
    ::DrawTextW(dc, share.c_str(), static_cast<int>(share.size()), &share_rect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(dc, old_font);
  }

  const bool unattended_;
  InstallerSettingsRecord record_{};
  std::array<std::wstring, 4> lines_;
  std::wstring caption_ = L"Installer";
  HWND background_ = nullptr;
  HWND progress_ = nullptr;
  HFONT ui_font_ = nullptr;
  // Touched by the main thread only: the worker's news arrives as messages.
  std::wstring status_;
  int percent_ = 0;
  bool finished_ = false;
  std::atomic<bool> working_{false};
  std::atomic<bool> holding_{false};
};

}  // namespace

std::unique_ptr<InstallerUi> MakeInstallerUi(bool unattended) { return std::make_unique<WindowUi>(unattended); }

}  // namespace bw::installer
