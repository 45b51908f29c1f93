// Instructions per frame: kestrum-bench runs itself again with --play-only under valgrind's
// callgrind, which counts the instructions executed inside countedBlocks only (the effect's
// processing calls and the loop around them; not the loading, the set-up or the warm-up).
// Unlike times, the count does not change with the machine's load. Natively only.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "kestrum-bench/BenchCases.h"
#include "kestrum-bench/BenchOptions.h"

namespace kestrum::bench {

// Audio each counted case plays inside countedBlocks, after the usual warm-up.
constexpr double kCountedSeconds = 2.0;
// callgrind's --toggle-collect pattern for that function.
constexpr const char* kCountedFunction = "kestrum::bench::countedBlocks*";

// The command line (program first) that counts one case: valgrind, its options, this program
// (self) with --play-only and the session of options.
std::vector<std::string> callgrindCommand(const std::string& self, const BenchOptions& options,
                                          const BenchCase& benchCase, const std::string& outputFile,
                                          const std::string& logFile);

// The instructions (Ir) callgrind collected, from its output file's "totals:" line (or
// "summary:"); nothing when neither is there.
std::optional<double> collectedInstructions(std::istream& callgrindOutput);

// Runs the count for the case and answers instructions per frame. Throws host::HostError with
// valgrind's own last words when it cannot (no valgrind, the child failed, no totals).
double countInstructionsPerFrame(const BenchOptions& options, const BenchCase& benchCase);

}  // namespace kestrum::bench
