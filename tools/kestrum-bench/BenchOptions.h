// What a kestrum-bench command line asks for, read and checked before the plug-in is loaded.
#pragma once

#include <string>
#include <vector>

#include "frame/DAEffect.h"
#include "host/CommandLine.h"

namespace kestrum::bench {

// The session every case runs in unless told otherwise: the rate and block size hosts use most.
constexpr double kDefaultSampleRate = 44100.0;
constexpr VstInt32 kDefaultBlockSize = 512;
// Audio run through before timing starts, so caches, branch predictors and the effect's own
// fade-in have settled.
constexpr double kWarmUpSeconds = 2.0;
// Instances created together for the memory figure; more spread the allocator's granularity thinner.
constexpr int kMemoryInstances = 8;

struct BenchOptions {
  std::string pluginPath;
  double seconds = 10.0;       // audio per timed repetition
  int repeat = 5;              // repetitions; the best one counts
  double sampleRate = kDefaultSampleRate;
  VstInt32 blockSize = kDefaultBlockSize;
  double flatSeconds = 60.0;   // the silence the flat-over-time case times block by block
  std::vector<std::string> cases;  // empty: all
  bool instructions = false;   // also count instructions per frame under callgrind
  bool playOnly = false;       // play the cases untimed, print nothing: what callgrind runs
};

std::vector<cli::OptionSpec> benchOptions();
std::string benchUsage(const std::string& program);

// Reads the parsed command line (one operand, the plug-in); throws cli::UsageError.
BenchOptions readBenchOptions(const cli::ParsedArguments& args);

}  // namespace kestrum::bench
