// The one place where the system's UTF-16 backslash paths meet the operating
// system's own. Everything above the platform layer holds UTF-16 paths only.
//
// On POSIX a native path is UTF-8 with '/' separators; '\' and '/' in a UTF-16
// path both become '/'. A name that cannot make the trip faithfully is an
// error, never silently changed: a UTF-16 path with an unpaired surrogate has
// no UTF-8 form, and a native name that is not valid UTF-8, or that contains a
// '\' (legal in a POSIX name, a separator inside the system), has no UTF-16
// path form.
#pragma once

#include <string>
#include <string_view>

#include "core/platform/status.h"

namespace bw::platform {

#if defined(_WIN32)
using NativePath = std::wstring;
using NativePathView = std::wstring_view;
#else
using NativePath = std::string;
using NativePathView = std::string_view;
#endif

// Strict conversions; the error names the path (kInvalidArgument).
Result<NativePath> EncodeNativePath(std::u16string_view path);
Result<std::u16string> DecodeNativePath(NativePathView native);

// Lenient conversions for texts shown to people and for tests: what cannot be
// converted becomes U+FFFD, and a native '\' stays a backslash.
NativePath ToNativePath(std::u16string_view path);
std::u16string FromNativePath(NativePathView native);

}  // namespace bw::platform
