// kestrum-host render: a sound file (or the built-in demo) through a plug-in into a sound file.
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "common/VendorCalls.h"
#include "frame/DAEffectX.h"
#include "host/HostCallback.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "host/PluginSettings.h"
#include "host/RecordText.h"
#include "kestrum-host/Commands.h"
#include "kestrum-host/DemoSignal.h"
#include "kestrum-host/EffectSettings.h"
#include "kestrum-host/ProgressBar.h"
#include "kestrum-host/RenderSettings.h"
#include "kestrum-host/Renderer.h"
#include "kestrum-host/SoundFile.h"

namespace kestrum::cli {
namespace {

// A terminal gets a progress bar for inputs at least this long; shorter ones finish too soon to need one.
constexpr double kProgressFromSeconds = 10.0;

// "%.*f" takes the decimals as an argument: fixed(44100.0, 0) gives "44100" and fixed(2.5, 2)
// gives "2.50".
std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Any channel count other than 1 is called stereo.
std::string channelWord(int channels) { return channels == 1 ? "mono" : "stereo"; }

// 20·log10 of the peak: 0.5 gives "-6.0 dBFS", 1.0 gives "0.0 dBFS"; a zero peak is "silent"
// rather than the logarithm of zero.
std::string peakText(float peak) {
  return peak > 0.0f ? fixed(20.0 * std::log10(peak), 1) + " dBFS" : "silent";
}

// The input: a sound file, or the demo made at the rate the effect will run at.
struct Input {
  // Owns whichever source was opened; the render reads through this pointer.
  std::unique_ptr<SignalSource> source;
  std::string description;
};

// The demo is made as two interleaved channels at --sample-rate when given, otherwise at the
// demo's own rate. The description's length is frames divided by rate: 441000 frames at 44100 Hz
// read "10.00 s".
Input openInput(const RenderSettings& settings) {
  Input input;
  if (settings.inputPath.empty()) {
    const int rate = settings.sampleRate.value_or(kDemoSampleRate);
    input.source = std::make_unique<BufferSource>(makeDemoSignal(rate, settings.demoSeconds), 2, rate);
    input.description = "built-in demo";
  } else {
    auto reader = std::make_unique<SoundFileReader>(settings.inputPath);
    input.description = settings.inputPath + ": " + reader->formatName();
    input.source = std::move(reader);
  }
  const SignalSource& source = *input.source;
  input.description += ", " + channelWord(source.channels()) + ", " + fixed(source.sampleRate(), 0) + " Hz, " +
                       fixed(static_cast<double>(source.frames()) / source.sampleRate(), 2) + " s";
  return input;
}

std::optional<ProgressBar> progressBarFor(const RenderSettings& settings, const SignalSource& source,
                                          std::ostream& err) {
  // Long means at least 10 seconds' worth of frames; --progress bypasses both this and the
  // terminal test. The bar's total is the input's frame count, the unit the render callback
  // reports.
  const bool longInput = static_cast<double>(source.frames()) >= kProgressFromSeconds * source.sampleRate();
  if (settings.forceProgress || (longInput && standardErrorIsTerminal())) {
    return ProgressBar(err, "rendering", source.frames());
  }
  return std::nullopt;
}

// Our plug-in answers its own vendor-specific call; another plug-in would render differently
// every time, so it is an error rather than a warning.
void fixNoiseSeed(host::PluginInstance& plugin, uint32_t seed) {
  // Any answer other than 1, including 0 from a plug-in that ignores the call, is taken as
  // refusal.
  if (plugin.dispatch(effVendorSpecific, VendorCalls::kFixNoiseSeed, static_cast<VstIntPtr>(seed)) != 1) {
    throw UsageError("--noise-seed: the plug-in does not take a noise seed (only Kestrum Ardentwerker does)");
  }
}

// Order: settings are read, output names checked, the input opened and the plan built before the
// plug-in loads; then the effect is prepared and set, the output files opened, the blocks rendered
// and the summary printed.
int runRender(const ParsedArguments& args, std::ostream& out, std::ostream& err) {
  const RenderSettings settings = readRenderSettings(args);
  // Wrong output names fail here, before the plug-in is loaded.
  writeFormatFor(settings.outputPath, settings.sampleFormat);
  if (!settings.dryOutputPath.empty()) {
    writeFormatFor(settings.dryOutputPath, settings.sampleFormat);
  }

  Input input = openInput(settings);
  RenderPlan plan;
  // Without --sample-rate the effect runs at the input's own rate.
  plan.sampleRate = settings.sampleRate.value_or(static_cast<int>(input.source->sampleRate()));
  plan.blockSize = settings.blockSize;
  plan.tailFrames = settings.tailFrames;
  // A differing rate only relabels the samples: a 48000 Hz file run at 44100 Hz comes out marked
  // 44100 Hz and plays slower.
  if (plan.sampleRate != input.source->sampleRate()) {
    err << "warning: running the effect at " << fixed(plan.sampleRate, 0) << " Hz on a "
        << fixed(input.source->sampleRate(), 0) << " Hz file without resampling; the output is marked "
        << fixed(plan.sampleRate, 0) << " Hz\n";
  }

  const host::PluginLibrary library(settings.pluginPath);
  host::HostCallback host;
  host::PluginInstance plugin(library, host);
  out << labelledLine("Plug-in", library.path() + " (entry '" + library.entryName() + "')");
  out << labelledLine("Input", input.description);

  // prepareEffect comes before applyEffectSettings, keeping the order the help text describes:
  // rate and block size before program, preset, model and parameters.
  prepareEffect(plugin, plan);
  applyEffectSettings(plugin, settings.effect, out);
  // The seed is fixed after the settings, so a preset or program change cannot come after it.
  if (settings.noiseSeed) {
    fixNoiseSeed(plugin, *settings.noiseSeed);
    out << labelledLine("Noise", "seeded with " + std::to_string(*settings.noiseSeed));
  }

  const int fileRate = static_cast<int>(plan.sampleRate);
  // Output files are opened only after the plug-in has loaded and taken its settings, so a failure
  // there leaves no output file behind.
  SoundFileWriter output(settings.outputPath, fileRate, settings.sampleFormat);
  std::optional<SoundFileWriter> dry;
  if (!settings.dryOutputPath.empty()) {
    dry.emplace(settings.dryOutputPath, fileRate, settings.sampleFormat);
  }
  std::optional<ProgressBar> progress = progressBarFor(settings, *input.source, err);
  const RenderResult result =
      renderBlocks(plugin, plan, *input.source, output, dry ? &*dry : nullptr, [&](long long done) {
        if (progress) {
          progress->update(done);
        }
      });
  if (progress) {
    progress->finish();
  }

  // The tail is output frames minus input frames, the silence run through after the input.
  out << labelledLine("Rendered", std::to_string(result.outputFrames) + " frames (" +
                                     std::to_string(result.inputFrames) + " input, " +
                                     std::to_string(result.outputFrames - result.inputFrames) + " tail) at " +
                                     fixed(plan.sampleRate, 0) + " Hz in blocks of " + std::to_string(plan.blockSize));
  out << labelledLine("Output", settings.outputPath + ": " + output.formatName() + ", stereo");
  if (dry) {
    out << labelledLine("Dry", settings.dryOutputPath + ": " + dry->formatName() + ", stereo");
  }
  out << labelledLine("Peaks", "input " + peakText(result.inputPeak) + ", output " + peakText(result.outputPeak));
  return kExitOk;
}

}  // namespace

// The options all come from renderOptions; the description embeds numberedModelNames so the help
// lists the models the effect knows.
Command renderCommand() {
  Command command;
  command.name = "render";
  command.summary = "Run a sound file, or a built-in demo, through a plug-in into a sound file.";
  command.operands = "<plugin> -o <output> [-i <input>]";
  command.description =
      "Reads the input (any format libsndfile reads, mono or stereo; without --input a\n"
      "built-in demo riff, first soft then loud, peaking at -6 dBFS), runs it through one\n"
      "effect in blocks with processReplacing and writes the result. The host calls come\n"
      "in a host's order: effOpen, effSetSampleRate, effSetBlockSize, the program, model\n"
      "and parameters, effMainsChanged(1), the blocks, effMainsChanged(0), effClose.\n"
      "\n"
      "The output is always stereo. A mono input feeds the same buffer to both of the\n"
      "effect's inputs (a host's way of asking for the mono path). The output's format\n"
      "comes from its extension, as libsndfile knows them; samples are 32-bit float\n"
      "unless --bits says otherwise. After the input, --tail frames of silence (one block\n"
      "by default) are run through so the effect's latency does not cut off the end: the\n"
      "output is that much longer than the input. --sample-rate does not resample: a\n"
      "file's samples run at that rate and the output is marked with it.\n"
      "\n"
      "--param NAME=VALUE, NAME as the effect names its parameter (any case), VALUE\n"
      "either normalised, 0 to 1 (\"Drive=0.5\"), or in the parameter's display unit\n"
      "(\"Drive=6dB\", \"EQ 2 Freq=1000Hz\", \"EQ 1 Q=1oct\", \"Dry Gain=off\"; '.' or ','\n"
      "for decimals). A value in units is found among the effect's own display texts;\n"
      "one outside the parameter's range is an error. Settings apply in the order\n"
      "program, preset, model, parameters.\n"
      "\n"
      "--preset FILE loads a VST preset file holding a chunk: a .fxp (one program) into\n"
      "the current program, which also takes the file's program name, or a .fxb (the\n"
      "whole bank), which also selects the program that was current when it was saved.\n"
      "A file for another plug-in or with a chunk of the wrong size is refused.\n"
      "\n"
      "--model sets the saturation model kept in the current program's chunk:\n" +
      numberedModelNames() +
      ".\n"
      "\n"
      "A progress bar goes to standard error when it is a terminal and the input lasts\n"
      "10 seconds or more, or with --progress. A summary goes to standard output.\n"
      "\n"
      "The effect adds a noise floor about 120 dB down, seeded from the time of day, so\n"
      "two renders differ by about 1e-6. --noise-seed N fixes the seed: renders of the\n"
      "same input and settings then agree sample for sample, even between builds.\n";
  command.options = renderOptions();
  command.minOperands = 1;
  command.maxOperands = 1;
  command.run = runRender;
  return command;
}

}  // namespace kestrum::cli
