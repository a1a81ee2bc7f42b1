// Paths typed on the command line, turned into the system's own form.
#pragma once

#include <string>

namespace bw::cli {

// The system form of a native path: UTF-16 with backslashes, absolute, with
// "." and ".." resolved, so that one folder named in two spellings is seen
// as one (the same-folder, nesting and in-place checks rely on that).
std::u16string SystemPath(const std::string& native);

}  // namespace bw::cli
