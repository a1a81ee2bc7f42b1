// Texts between the system's UTF-16 strings and the toolkit's strings.
// Paths inside the system use backslashes; a window shows the native form.
#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>

#include "core/platform/native_path.h"
#include "core/text/utf16.h"

namespace bw::builder::ui {

inline wxString ToWx(std::u16string_view text) { return wxString::FromUTF8(Utf16ToUtf8(text)); }
inline wxString ToWx(std::string_view utf8) { return wxString::FromUTF8(utf8.data(), utf8.size()); }
inline std::u16string FromWx(const wxString& text) { return Utf8ToUtf16(text.utf8_string()); }

// A system path as the user sees it, and back.
// Native paths are wide on Windows, UTF-8 elsewhere.
inline wxString PathToWx(std::u16string_view system_path) {
#ifdef _WIN32
  return wxString(platform::ToNativePath(system_path));
#else
  return wxString::FromUTF8(platform::ToNativePath(system_path));
#endif
}
inline std::u16string PathFromWx(const wxString& native) {
#ifdef _WIN32
  return platform::FromNativePath(native.ToStdWstring());
#else
  return platform::FromNativePath(native.utf8_string());
#endif
}

// A sentence from the libraries or the workflow, which name files by their
// system paths: shown with this OS's separators. No POSIX file name can hold
// a backslash, so every backslash there is a separator.
inline wxString SentenceToWx(std::u16string_view text) {
  wxString shown = ToWx(text);
#ifndef _WIN32
  shown.Replace("\\", "/");
#endif
  return shown;
}

// The caption of the main window, the splash screen and the about sheet.
inline constexpr std::string_view kProductCaption = "Brambleworth(R) v2.59.127c [Build 4107]";

}  // namespace bw::builder::ui
