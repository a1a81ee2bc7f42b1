#include <cstdio>
#include <string>
#include <vector>

#include "archiver/commands.h"
#include "archiver/platform.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = bw::archiver::platform::CommandLineArguments(argc, argv);
  return bw::archiver::RunArchiver(args, {stdout, stderr, bw::archiver::platform::IsTerminal(stdout)});
}
