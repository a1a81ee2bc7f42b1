// How every command reports a failure, and the paths typed on the command
// line it names.
#pragma once

#include <cstdint>
#include <string>

#include "core/platform/system_path.h"
#include "core/text/path.h"

namespace bw::cli {

// Exit statuses: every command ends with one of these.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as shells report it

// The system form of a path typed on the command line; ShownPath and
// ForDisplay (core/text/path.h) turn system paths and library sentences back
// into this OS's spelling for messages.
using platform::SystemPath;

// "(code N)", N as ResultCodeText shows it (0xFFFFFFF7 is -9).
std::string CodeText(uint32_t code);

// Prints "brambleworth: error: SENTENCE (code N)" on standard error; the
// sentence names the path and the next step. Returns kExitFailed.
int ReportError(uint32_t code, const std::string& sentence);
// The same for a failure no library code stands for: no "(code N)".
int ReportFailure(const std::string& sentence);
// A command line that cannot run: "brambleworth: SENTENCE" and a pointer to
// --help. Returns kExitUsage.
int ReportUsage(const std::string& sentence);
// "brambleworth: warning: SENTENCE" or "brambleworth: note: SENTENCE".
void ReportWarning(const std::string& sentence);
void ReportNote(const std::string& sentence);

// Why `native` cannot be read as a file, as a clause after its quoted name
// ("does not exist", "is a folder, not a file", "is a FIFO, not a file"...);
// empty when it is a regular file or a link to one.
std::string NotAFileReason(const std::string& native);

// A system path as the text the tool holds its arguments in: the native
// path on POSIX, UTF-8 on Windows.
std::string ArgumentText(std::u16string_view system_path);

// True when something (anything, a dangling link included) is at `native`.
bool PathExists(const std::string& native);

}  // namespace bw::cli
