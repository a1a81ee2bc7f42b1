// Whether a standard stream is attached to a terminal: a program then draws
// progress that redraws itself and may ask its user a question.
#pragma once

namespace bw::platform {

enum class StandardStream { kInput, kOutput, kError };

bool IsTerminal(StandardStream stream);

}  // namespace bw::platform
