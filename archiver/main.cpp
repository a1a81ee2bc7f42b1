#include <cstdio>
#include <string>
#include <vector>

#include "archiver/commands.h"
#include "archiver/platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return bw::archiver::RunArchiver(args, {stdout, stderr, bw::archiver::platform::IsTerminal(stdout)});
}
