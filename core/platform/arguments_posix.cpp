/*
 * Returns every argument after argv[0] byte for byte, turning a null entry into an empty string.
 */
#include "core/platform/arguments.h"

namespace bw::platform {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return args;
}

}  // namespace bw::platform
