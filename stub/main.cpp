// The self-extracting installer's program: the stub the builder puts in front
// of the settings and the update package.
#include "stub/installer_run.h"

int main(int argc, char** argv) { return bw::installer::RunInstaller(argc, argv); }
