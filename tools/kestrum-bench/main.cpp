// kestrum-bench: what a VST 2 effect costs a host, in time per frame and memory per instance.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "kestrum-bench/BenchOptions.h"
#include "kestrum-bench/BenchRun.h"
#include "host/CommandLine.h"

int main(int argc, char** argv) {
  namespace bench = kestrum::bench;
  namespace cli = kestrum::cli;
  const std::string program = "kestrum-bench";
  // Drops argv[0], the program's own path, when there is one; with argc 0 the list is simply
  // empty.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);

  bench::BenchOptions options;
  try {
    // help is checked before readBenchOptions, so it succeeds even when other option values would
    // be refused; unknown options still throw here.
    const cli::ParsedArguments parsed = cli::parseArguments(bench::benchOptions(), args);
    if (parsed.has("help")) {
      std::cout << bench::benchUsage(program);
      return cli::kExitOk;
    }
    options = bench::readBenchOptions(parsed);
  } catch (const cli::UsageError& error) {
    std::cerr << program << ": " << error.what() << "\nRun '" << program << " --help' for usage.\n";
    return cli::kExitUsage;
  }
  try {
    // Failures during the run report as kExitFailure, kept apart from command-line errors.
    return bench::runBench(options, std::cout);
  } catch (const std::exception& error) {
    std::cerr << program << ": " << error.what() << "\n";
    return cli::kExitFailure;
  }
}
