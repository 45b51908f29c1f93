// A whole kestrum-bench run: the plug-in loaded once, memory first (before other instances
// have come and gone and left the allocator's free lists full), then each case on an instance
// of its own.
#pragma once

#include <iosfwd>

#include "kestrum-bench/BenchOptions.h"
#include "kestrum-bench/BenchReport.h"

namespace kestrum::bench {

CaseResult runCase(const host::PluginLibrary& library, host::HostCallback& host, const BenchCase& benchCase,
                   const BenchOptions& options);

// Prints the set-up, the table, the memory and the summary line on out; answers the exit code.
// Throws host::HostError when the plug-in cannot be loaded or set up.
int runBench(const BenchOptions& options, std::ostream& out);

}  // namespace kestrum::bench
