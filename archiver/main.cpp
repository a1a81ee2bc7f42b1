/*
 * Runs the archiver on the UTF-8 arguments and the standard streams; its result becomes the exit
 * status.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "archiver/commands.h"
#include "archiver/host_files.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args = bw::archiver::host::CommandLineArguments(argc, argv);
  return bw::archiver::RunArchiver(args, {stdout, stderr, bw::archiver::host::OutputIsTerminal()});
}
