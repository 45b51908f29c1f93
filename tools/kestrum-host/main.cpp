// kestrum-host: a command-line host for VST 2 plug-ins.
#include <iostream>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "kestrum-host/Commands.h"

int main(int argc, char** argv) {
  // Drops argv[0], the program's name, when present; an argc of 0 gives no arguments.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return kestrum::cli::runCommandLine("kestrum-host", kestrum::cli::allCommands(), args, std::cout, std::cerr);
}
