// Whether a standard stream is attached to a terminal: a program then draws
// progress that redraws itself and may ask its user a question.
#pragma once

namespace bw::platform {

enum class StandardStream { kInput, kOutput, kError };

bool IsTerminal(StandardStream stream);

// Whether a standard stream goes to a file or a pipe: someone (a script, a
// test) keeps what is written there. A windowed program writes its results
// there besides showing them.
bool IsRedirected(StandardStream stream);

}  // namespace bw::platform
