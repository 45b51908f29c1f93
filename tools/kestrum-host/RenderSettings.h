// What a kestrum-host render command line asks for, read and checked before any file or
// plug-in is touched.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame/DAEffect.h"
#include "host/CommandLine.h"
#include "kestrum-host/EffectSettings.h"
#include "kestrum-host/SoundFile.h"

namespace kestrum::cli {

constexpr VstInt32 kDefaultBlockSize = 512;
constexpr int kDemoSampleRate = 44100;

struct RenderSettings {
  std::string pluginPath;
  std::string inputPath;      // empty: the built-in demo
  std::string outputPath;
  std::string dryOutputPath;  // empty: none
  SampleFormat sampleFormat = SampleFormat::Float32;

  EffectSettings effect;  // program, preset, model and parameters

  VstInt32 blockSize = kDefaultBlockSize;
  std::optional<int> sampleRate;  // default: the input's rate, or kDemoSampleRate for the demo
  long long tailFrames = kDefaultBlockSize;  // default: one block
  double demoSeconds = 0.0;                 // the demo's length
  bool forceProgress = false;
  std::optional<uint32_t> noiseSeed;  // default: the effect seeds its noise from the time of day
};

// The render command's options, as its --help lists them.
std::vector<OptionSpec> renderOptions();

// Reads the parsed command line (one operand, the plug-in); throws UsageError.
RenderSettings readRenderSettings(const ParsedArguments& args);

}  // namespace kestrum::cli
