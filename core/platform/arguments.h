// The program's command-line arguments as UTF-8. On Windows the narrow argv
// holds the ANSI code page's rendering of each argument, which loses any name
// outside that code page; the wide command line holds them as typed.
#pragma once

#include <string>
#include <vector>

namespace bw::platform {

// Every argument after the program's name, in UTF-8. `argc` and `argv` are
// main's; systems whose argv is already UTF-8 return them as they are.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace bw::platform
