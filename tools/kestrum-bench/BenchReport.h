// What kestrum-bench prints: the set-up, one table row per case, memory and a summary line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kestrum-bench/BenchCases.h"
#include "kestrum-bench/BenchOptions.h"
#include "kestrum-bench/BenchTiming.h"
#include "kestrum-bench/ResidentMemory.h"

namespace kestrum::bench {

struct CaseResult {
  const BenchCase* benchCase = nullptr;
  std::string model;
  double sampleRate = kDefaultSampleRate;
  // The case's figure: the fastest run; for a case timed over time, the silence's median block.
  double nsPerFrame = 0.0;
  double medianBlockNsPerFrame = 0.0;
  // The quietest runs' block times; none for a case timed over time.
  std::optional<BlockTimes> blocks;
  std::optional<CostOverTime> overTime;
  // With --instructions, for every case but one timed over time.
  std::optional<double> instructionsPerFrame;
};

std::string setUpText(const BenchOptions& options, const std::string& pluginDescription);
std::string resultTable(const std::vector<CaseResult>& results);
// "412 KiB per instance (resident, 8 instances: 10240 KiB -> 13536 KiB)", or "n/a".
std::string memoryText(const InstanceMemory& memory);
// One line with the figures worth keeping: the default case, the range over all cases, the
// slowest block against the median one, the cost over time and the memory.
std::string summaryLine(const std::vector<CaseResult>& results, const InstanceMemory& memory);

}  // namespace kestrum::bench
