/*
 * Drives a whole bench run from parsed options: it picks the cases, then either just plays each
 * case for an instruction counter, or measures memory, times every case on a fresh BenchedEffect
 * and prints the report. runCase builds one instance and one stimulus per case and sends it to
 * either the throughput or the over-time measurement. The library and host callback are shared by
 * every instance, so they are made first and outlive them all.
 */
#include "kestrum-bench/BenchRun.h"

#include <algorithm>
#include <ostream>

#include "kestrum-bench/BenchInstructions.h"
#include "kestrum-bench/BenchTiming.h"
#include "kestrum-bench/BenchedEffect.h"
#include "host/CommandLine.h"
#include "host/RecordText.h"

namespace kestrum::bench {
namespace {

// Keeps benchCases() order whatever order the names came in, so a name given twice still selects
// its case once; an empty list selects every case.
std::vector<const BenchCase*> selectedCases(const BenchOptions& options) {
  std::vector<const BenchCase*> selected;
  for (const BenchCase& benchCase : benchCases()) {
    const bool asked = options.cases.empty() ||
                       std::find(options.cases.begin(), options.cases.end(), benchCase.name) != options.cases.end();
    if (asked) {
      selected.push_back(&benchCase);
    }
  }
  return selected;
}

}  // namespace

CaseResult runCase(const host::PluginLibrary& library, host::HostCallback& host, const BenchCase& benchCase,
                   const BenchOptions& options) {
  BenchedEffect effect(library, host, options.sampleRate, options.blockSize, benchCase);
  const StereoSignal signal = makeStimulus(benchCase.stimulus, options.sampleRate, options.blockSize);
  CaseResult result;
  result.benchCase = &benchCase;
  result.model = effect.modelName();
  result.sampleRate = options.sampleRate;
  // A case timed over time has no per-run figure, so both figures are the silence's median block
  // and blocks stays empty.
  if (benchCase.overTime) {
    result.overTime = costOverSilence(effect, signal, options);
    result.nsPerFrame = result.overTime->silenceNsPerFrame;
    result.medianBlockNsPerFrame = result.overTime->silenceNsPerFrame;
  } else {
    const Throughput throughput = measureThroughput(effect, signal, benchCase, options);
    result.nsPerFrame = throughput.bestRunNsPerFrame;
    result.medianBlockNsPerFrame = throughput.medianBlockNsPerFrame;
    result.blocks = throughput.blocks;
  }
  return result;
}

int runBench(const BenchOptions& options, std::ostream& out) {
  const host::PluginLibrary library(options.pluginPath);
  host::HostCallback host;
  if (options.playOnly) {
    // Each instance is destroyed at the end of its iteration, before the next case's is made, and
    // nothing is printed in this mode.
    for (const BenchCase* benchCase : selectedCases(options)) {
      BenchedEffect effect(library, host, options.sampleRate, options.blockSize, *benchCase);
      playCounted(effect, makeStimulus(benchCase->stimulus, options.sampleRate, options.blockSize), *benchCase,
                  options);
    }
    return cli::kExitOk;
  }
  // Flushed so the set-up shows before the long measurements start.
  out << setUpText(options, library.path() + " (entry '" + library.entryName() + "')") << std::flush;

  const InstanceMemory memory =
      measureInstanceMemory(library, host, kMemoryInstances, options.sampleRate, options.blockSize);
  std::vector<CaseResult> results;
  for (const BenchCase* benchCase : selectedCases(options)) {
    results.push_back(runCase(library, host, *benchCase, options));
  }
  // Instructions are counted after all timing is done, and only for cases with a per-run figure.
  if (options.instructions) {
    for (CaseResult& result : results) {
      if (!result.benchCase->overTime) {
        result.instructionsPerFrame = countInstructionsPerFrame(options, *result.benchCase);
      }
    }
  }

  out << "\n" << resultTable(results) << "\n"
      << cli::labelledLine("Memory", memoryText(memory)) << summaryLine(results, memory);
  return cli::kExitOk;
}

}  // namespace kestrum::bench
