/*
 * Builds the render command's option list and turns its parsed command line into RenderSettings.
 * renderOptions joins three groups in --help order: the file options, the effect's own options
 * from effectSettingsOptions, and the options for running. readRenderSettings reads each value
 * with a default and a range, so a wrong number throws UsageError before any file or plug-in is
 * opened. It reads the block size before the tail, because the tail's default is one block.
 */
#include "kestrum-host/RenderSettings.h"

#include <cmath>

#include "host/ParameterValue.h"
#include "kestrum-host/DemoSignal.h"

namespace kestrum::cli {
namespace {

// Beyond these a value is a typing mistake, not a setting.
constexpr long long kMaxBlockSize = 1 << 20;
constexpr long long kMinSampleRate = 1000;
constexpr long long kMaxSampleRate = 1536000;
constexpr double kMaxDemoSeconds = 3600.0;

// An empty answer from args.value counts as the option being absent, so it throws a UsageError
// that names the option.
std::string requiredValue(const ParsedArguments& args, const std::string& name) {
  const std::string value = args.value(name);
  if (value.empty()) {
    throw UsageError("render needs --" + name + " <FILE>");
  }
  return value;
}

}  // namespace

std::vector<OptionSpec> renderOptions() {
  std::vector<OptionSpec> options{
      {"input", 'i', "FILE", "sound file to render, mono or stereo (default: the built-in demo)"},
      {"output", 'o', "FILE", "stereo sound file to write; its extension picks the format (.wav, .aiff, ...)"},
      {"bits", 0, "16|24|32", "output samples: 16- or 24-bit PCM, or 32-bit float (default 32)"},
      {"dry-output", 0, "FILE", "also write the input as it went in, stereo, in the same format"},
  };
  const std::vector<OptionSpec> effect = effectSettingsOptions();
  options.insert(options.end(), effect.begin(), effect.end());
  const std::vector<OptionSpec> running{
      {"block-size", 0, "N", "frames per processing call (default " + std::to_string(kDefaultBlockSize) + ")"},
      {"sample-rate", 0, "HZ", "rate the effect runs at (default: the input's; the demo's is " +
                                   std::to_string(kDemoSampleRate) + ")"},
      {"tail", 0, "FRAMES", "silence run through after the input (default: one block)"},
      {"seconds", 0, "S", "length of the built-in demo (default " + std::to_string(static_cast<int>(kDemoDefaultSeconds)) + ")"},
      {"noise-seed", 0, "N", "seed the effect's noise floor with N: renders repeat sample for sample"},
      {"progress", 0, "", "show a progress bar even when standard error is not a terminal"},
  };
  options.insert(options.end(), running.begin(), running.end());
  return options;
}

RenderSettings readRenderSettings(const ParsedArguments& args) {
  RenderSettings settings;
  // The first operand is the plug-in path.
  settings.pluginPath = args.operands().at(0);
  settings.inputPath = args.value("input");
  settings.outputPath = requiredValue(args, "output");
  settings.dryOutputPath = args.value("dry-output");
  // With no --bits the value is "32", which maps to Float32.
  settings.sampleFormat = sampleFormatFromBits(args.value("bits", "32"));

  settings.effect = readEffectSettings(args);

  // Accepts 1 to 1048576 frames per processing call.
  settings.blockSize = static_cast<VstInt32>(args.integerIn("block-size", kDefaultBlockSize, 1, kMaxBlockSize));
  // Stays empty unless the option is given, so the caller can fall back to the input's rate or the
  // demo's.
  if (args.has("sample-rate")) {
    settings.sampleRate = static_cast<int>(args.integerIn("sample-rate", 0, kMinSampleRate, kMaxSampleRate));
  }
  // The default is the block size read just above, so this line must come after it: --block-size
  // 256 with no --tail gives 256 frames of tail. The cap is one minute at the highest rate,
  // 92,160,000 frames.
  settings.tailFrames = args.integerIn("tail", settings.blockSize, 0, kMaxSampleRate * 60);
  // The check comes before demoSeconds is read. Without --seconds, demoSeconds still gets its
  // default even when a file is the input.
  if (!settings.inputPath.empty() && args.has("seconds")) {
    throw UsageError("--seconds sets the length of the built-in demo; it cannot go with --input");
  }
  settings.demoSeconds = args.seconds("seconds", kDemoDefaultSeconds, kMaxDemoSeconds);
  settings.forceProgress = args.has("progress");
  if (args.has("noise-seed")) {
    // The range is the full uint32_t span, so the cast loses nothing.
    settings.noiseSeed = static_cast<uint32_t>(args.integerIn("noise-seed", 0, 0, 0xFFFFFFFFll));
  }
  return settings;
}

}  // namespace kestrum::cli
