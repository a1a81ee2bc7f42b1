// Paths typed on the command line, turned into the system's own form, and the
// way every command reports a failure.
#pragma once

#include <cstdint>
#include <string>

namespace bw::cli {

// Exit statuses: every command ends with one of these.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as shells report it

// The system form of a native path: UTF-16 with backslashes, absolute, with
// "." and ".." resolved, so that one folder named in two spellings is seen
// as one (the same-folder, nesting and in-place checks rely on that).
std::u16string SystemPath(const std::string& native);

// A native path for messages: the system form back in this OS's spelling.
std::string Native(std::u16string_view system_path);

// A sentence from a library with its paths shown the way this OS writes
// them: the system form's backslashes become '/' on POSIX, where no file name
// can hold a backslash.
std::string ForDisplay(std::string sentence);

// "(code N)". Result codes are 32-bit words; one above 0x7FFFFFFF is a
// negative number wrapped (0xFFFFFFF7 is -9), so it is shown as that number.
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

// True when something (anything, a dangling link included) is at `native`.
bool PathExists(const std::string& native);

}  // namespace bw::cli
