// Where the package starts in the file a command names: a package of its own,
// or a self-extracting installer that carries one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bw::cli {

// `offset` when given; else inside the installer when the file is a sound one;
// else 0, where the package readers judge the file. A damaged installer is
// reported here (false, with the exit status in `exit_code`); a file that
// cannot be opened is left to the caller, which names it as a package.
// `in_installer` says whether the start was found inside an installer.
bool FindPackageStart(const std::string& native_path, std::optional<uint64_t> offset, uint64_t& start,
                      bool& in_installer, int& exit_code);

}  // namespace bw::cli
