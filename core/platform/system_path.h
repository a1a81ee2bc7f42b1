// Paths a person typed or a command line gave, in the system form everything
// above the platform layer holds. One rule for every front end (the
// command-line tool, the installer, the desktop builder), so one folder named
// in two spellings is seen as one everywhere.
#pragma once

#include <string>

#include "core/platform/native_path.h"

namespace bw::platform {

// The system form of a native path: UTF-16 with backslashes, absolute (a
// relative path is taken from the current folder), with "." and ".."
// resolved. The same-folder, nesting and in-place checks rely on that. What
// cannot be converted becomes U+FFFD, as in FromNativePath.
std::u16string SystemPath(NativePathView native);

}  // namespace bw::platform
