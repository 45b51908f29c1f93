#include "kestrum-host/RenderSettings.h"

#include <charconv>
#include <cmath>

#include "kestrum-host/DemoSignal.h"
#include "kestrum-host/PluginSettings.h"

namespace kestrum::cli {
namespace {

// Beyond these a value is a typing mistake, not a setting.
constexpr long long kMaxBlockSize = 1 << 20;
constexpr long long kMinSampleRate = 1000;
constexpr long long kMaxSampleRate = 1536000;
constexpr double kMaxDemoSeconds = 3600.0;

long long wholeNumberIn(const ParsedArguments& args, const std::string& name, long long fallback, long long lowest,
                        long long highest) {
  const long long value = args.integer(name, fallback);
  if (value < lowest || value > highest) {
    throw UsageError("--" + name + " takes " + std::to_string(lowest) + " to " + std::to_string(highest) + ", not " +
                     std::to_string(value));
  }
  return value;
}

double secondsIn(const ParsedArguments& args, const std::string& name, double fallback) {
  if (!args.has(name)) {
    return fallback;
  }
  const std::string text = trimmed(args.value(name));
  double seconds = 0.0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() || !(seconds > 0.0) ||
      seconds > kMaxDemoSeconds) {
    throw UsageError("--" + name + " takes a length in seconds above 0 and up to " +
                     std::to_string(static_cast<int>(kMaxDemoSeconds)) + ", not '" + args.value(name) + "'");
  }
  return seconds;
}

std::string requiredValue(const ParsedArguments& args, const std::string& name) {
  const std::string value = args.value(name);
  if (value.empty()) {
    throw UsageError("render needs --" + name + " <FILE>");
  }
  return value;
}

}  // namespace

std::vector<OptionSpec> renderOptions() {
  return {
      {"input", 'i', "FILE", "sound file to render, mono or stereo (default: the built-in demo)"},
      {"output", 'o', "FILE", "stereo sound file to write; its extension picks the format (.wav, .aiff, ...)"},
      {"bits", 0, "16|24|32", "output samples: 16- or 24-bit PCM, or 32-bit float (default 32)"},
      {"dry-output", 0, "FILE", "also write the input as it went in, stereo, in the same format"},
      {"program", 0, "N|NAME", "select a program by index or by name (any case)"},
      {"model", 0, "N|NAME", "saturation model, 0-8 or by name (see below)"},
      {"param", 0, "NAME=VALUE", "set a parameter (repeatable; see below)"},
      {"block-size", 0, "N", "frames per processing call (default " + std::to_string(kDefaultBlockSize) + ")"},
      {"sample-rate", 0, "HZ", "rate the effect runs at (default: the input's; the demo's is " +
                                   std::to_string(kDemoSampleRate) + ")"},
      {"tail", 0, "FRAMES", "silence run through after the input (default: one block)"},
      {"seconds", 0, "S", "length of the built-in demo (default " + std::to_string(static_cast<int>(kDemoDefaultSeconds)) + ")"},
      {"progress", 0, "", "show a progress bar even when standard error is not a terminal"},
  };
}

RenderSettings readRenderSettings(const ParsedArguments& args) {
  RenderSettings settings;
  settings.pluginPath = args.operands().at(0);
  settings.inputPath = args.value("input");
  settings.outputPath = requiredValue(args, "output");
  settings.dryOutputPath = args.value("dry-output");
  settings.sampleFormat = sampleFormatFromBits(args.value("bits", "32"));

  if (args.has("program")) {
    settings.program = trimmed(args.value("program"));
  }
  if (args.has("model")) {
    settings.model = modelIndex(args.value("model"));
  }
  for (const std::string& assignment : args.values("param")) {
    settings.parameters.push_back(parseParameterAssignment(assignment));
  }

  settings.blockSize = static_cast<VstInt32>(wholeNumberIn(args, "block-size", kDefaultBlockSize, 1, kMaxBlockSize));
  if (args.has("sample-rate")) {
    settings.sampleRate = static_cast<int>(wholeNumberIn(args, "sample-rate", 0, kMinSampleRate, kMaxSampleRate));
  }
  settings.tailFrames = wholeNumberIn(args, "tail", settings.blockSize, 0, kMaxSampleRate * 60);
  if (!settings.inputPath.empty() && args.has("seconds")) {
    throw UsageError("--seconds sets the length of the built-in demo; it cannot go with --input");
  }
  settings.demoSeconds = secondsIn(args, "seconds", kDemoDefaultSeconds);
  settings.forceProgress = args.has("progress");
  return settings;
}

}  // namespace kestrum::cli
