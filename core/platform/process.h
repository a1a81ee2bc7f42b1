// The running process and the desktop around it: where the program lives, and
// the two window requests the decoder makes on Windows (closing a running
// application by its window title, and a message box). On systems without
// such windows the requests find nothing and the box becomes a line on the
// standard error stream.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/platform/status.h"

namespace bw::platform {

// Full path of the running program's executable file.
Result<std::u16string> ExecutablePath();

// Looks for a top-level window whose title is exactly `title` and asks it to
// close, returning once it has handled the request. Returns whether such a
// window was found. Does not wait for the application to exit.
bool RequestWindowClose(std::u16string_view title);

// Shows a modal message and returns once it is dismissed.
void ShowMessage(std::u16string_view text, std::u16string_view caption);

}  // namespace bw::platform
