// Paths a person typed or a command line gave, in the system form everything
// above the platform layer holds. One rule for every front end (the
// command-line tool, the installer, the desktop builder), so one folder named
// in two spellings is seen as one everywhere.
#pragma once

#include <string>
#include <string_view>

#include "core/platform/native_path.h"

namespace bw::platform {

// The system form of a native path: UTF-16 with backslashes, absolute (a
// relative path is taken from the current folder), with "." and ".."
// resolved. The same-folder, nesting and in-place checks rely on that. What
// cannot be converted becomes U+FFFD, as in FromNativePath.
std::u16string SystemPath(NativePathView native);
#if defined(_WIN32)
// The same for a path the command-line tools hold as UTF-8 text (Windows
// names are UTF-16; the tools take their arguments from the wide command line).
std::u16string SystemPath(std::string_view utf8);
#endif

}  // namespace bw::platform
