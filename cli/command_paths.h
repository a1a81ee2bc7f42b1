// Paths typed on the command line, turned into the system's own form.
#pragma once

#include <cstdint>
#include <string>

namespace bw::cli {

// The system form of a native path: UTF-16 with backslashes, absolute, with
// "." and ".." resolved, so that one folder named in two spellings is seen
// as one (the same-folder, nesting and in-place checks rely on that).
std::u16string SystemPath(const std::string& native);

// A sentence from a library with its paths shown the way this OS writes
// them: the system form's backslashes become '/' on POSIX, where no file name
// can hold a backslash.
std::string ForDisplay(std::string sentence);

// Prints "brambleworth: error CODE: sentence" on standard error; returns the
// process exit status for a failed command, 1.
int ReportError(uint32_t code, const std::string& sentence);

}  // namespace bw::cli
