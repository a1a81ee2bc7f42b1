// The program: banner, the four commands (e compress, d decompress, t test,
// l list), timing and the closing line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace bw::archiver {

// Runs one command line (without the program name), printing on `out`, and
// returns the exit status: 1 after the usage text or when memory ran out,
// otherwise 0, also when the run ended with errors.
int RunArchiver(const std::vector<std::string>& args, std::FILE* out);

}  // namespace bw::archiver
