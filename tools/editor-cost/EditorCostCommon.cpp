// What editor_cost's tools share (EditorCostCommon.h).
#include "editor-cost/EditorCostCommon.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "kestrum-host/LiveAudio.h"
#include "tests/support/EditorLayoutRows.h"

namespace editor_cost {
namespace {

// Every parameter through its range and back in this time, so each block changes every one.
constexpr double kSweepSeconds = 10.0;

// Takes the centre from the layout row itself, so it is in editor pixels, the same as the X or
// Win32 tool then offsets by the client origin.
WindowPoint CentreOf(const kestrum::editor_layout::TRow& row) {
  return {kestrum::editor_layout::CentreX(row), kestrum::editor_layout::CentreY(row)};
}
const kestrum::editor_layout::TRow& DriveRow() {
  return kestrum::editor_layout::RowOf(kestrum::editor_layout::TKind::Knob, "Drive");
}

// Each column is the median, 99.9th percentile and slowest time in microseconds; late blocks
// counts the blocks whose processReplacing ended after their deadline, out of all blocks played.
void PrintAudio(const char* title, const AudioTimes& times) {
  std::printf("  %-24s setParameter %s | all 18 %s | processReplacing %s | late blocks %lld of %zu\n", title,
              SpreadText(SpreadOf(times.setParameter)).c_str(), SpreadText(SpreadOf(times.setParameters)).c_str(),
              SpreadText(SpreadOf(times.process)).c_str(), times.lateBlocks, times.process.size());
}

}  // namespace

// These namespace-scope objects are set before main from the layout rows; kDriveKnob copies the
// Drive row's left, top, width and height.
const WindowPoint kDriveCentre = CentreOf(DriveRow());
const WindowPoint kSelectorCentre = CentreOf(kestrum::editor_layout::Row("ButtonModel"));
const Area kDriveKnob = {DriveRow().Left, DriveRow().Top, DriveRow().Width, DriveRow().Height};

// The line is flushed at once so it shows before the long step it announces.
void Step(const char* what) {
  std::fprintf(stderr, "editor_cost: %s\n", what);
  std::fflush(stderr);
}

double Seconds(Clock::time_point from, Clock::time_point to) { return std::chrono::duration<double>(to - from).count(); }

// The vector is taken by value, so sorting leaves the caller's times as they were, and an empty
// set gives all zeros. The rank is the ceiling of n times 0.999, at least 1: n = 1000 gives rank
// 999 (seconds[998]), n = 10 gives rank 10, the slowest. For even n the median is the upper
// middle: n = 4 takes seconds[2].
Spread SpreadOf(std::vector<double> seconds) {
  if (seconds.empty()) return {};
  std::sort(seconds.begin(), seconds.end());
  const size_t n = seconds.size();
  const size_t rank = std::max<size_t>(1, (n * 999 + 999) / 1000);
  return {seconds[n / 2] * 1e6, seconds[rank - 1] * 1e6, seconds.back() * 1e6};
}

// The buffer holds three %9.1f fields; a longer text is cut short by snprintf.
std::string SpreadText(const Spread& s) {
  char text[96];
  std::snprintf(text, sizeof text, "%9.1f %9.1f %9.1f", s.median, s.p999, s.worst);
  return text;
}

// The effect is switched on (effMainsChanged, 1) only after the rate and block size it will play
// at are set.
void PrepareForAudio(PluginInstance& plugin) {
  plugin.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(kSampleRate));
  plugin.dispatch(effSetBlockSize, 0, kBlock);
  plugin.dispatch(effMainsChanged, 0, 1);
}

// Every failed check is printed, not only the first, and once one fails ok stays false.
void Checks::Require(bool condition, const char* what) {
  if (!condition) std::printf("  FAILED: %s\n", what);
  ok = ok && condition;
}

AudioTimes PlayPaced(const PluginInstance& plugin, double seconds, const std::function<void(int)>& uiWork,
                     bool untilDone) {
  const VstInt32 count = plugin.effect()->numParams;
  // Blocks that fill the run, at least one: 10 s at 44100 Hz in blocks of 512 is 861.3, so 861.
  const long long blocks = std::max(1LL, std::llround(seconds * kSampleRate / kBlock));
  std::atomic<bool> uiDone{false};
  AudioTimes times;
  // Reserved up front so the timed audio loop does not reallocate while it measures; the untilDone
  // runs can play past this count.
  times.setParameter.reserve(static_cast<size_t>(blocks * count));
  times.setParameters.reserve(static_cast<size_t>(blocks));
  times.process.reserve(static_cast<size_t>(blocks));
  std::vector<float> left(kBlock), right(kBlock), outLeft(kBlock), outRight(kBlock);
  std::thread audio([&] {
    RaiseAudioThreadPriority();
    const std::chrono::duration<double> blockTime(kBlock / kSampleRate);
    const Clock::time_point start = Clock::now();
    // With untilDone the count is ignored and blocks play until uiWork returns; otherwise exactly
    // blocks are played, whenever uiWork returns.
    for (long long block = 0; untilDone ? !uiDone.load() : block < blocks; ++block) {
      // A block's time comes from its index, not the clock, so the tone and the sweep stay
      // continuous even when blocks run late.
      const double at = static_cast<double>(block) * blockTime.count();
      for (VstInt32 i = 0; i < kBlock; ++i) {
        const double phase = 2.0 * 3.141592653589793 * 220.0 * (at + i / kSampleRate);
        left[i] = static_cast<float>(0.25 * std::sin(phase));
        right[i] = static_cast<float>(0.25 * std::cos(phase));
      }
      double blockSet = 0;
      for (VstInt32 index = 0; index < count; ++index) {
        const float value = kestrum::cli::sweptValue(index, count, at, kSweepSeconds);
        const Clock::time_point before = Clock::now();
        plugin.setParameter(index, value);
        times.setParameter.push_back(Seconds(before, Clock::now()));
        blockSet += times.setParameter.back();
      }
      times.setParameters.push_back(blockSet);
      float* inputs[] = {left.data(), right.data()};
      float* outputs[] = {outLeft.data(), outRight.data()};
      const Clock::time_point before = Clock::now();
      plugin.processReplacing(inputs, outputs, kBlock);
      const Clock::time_point done = Clock::now();
      times.process.push_back(Seconds(before, done));
      // Deadlines count from start, not from the last wake-up, so a late block does not push back
      // later ones: block 0 is due 512 / 44100, about 11.6 ms, after start; a late block's
      // sleep_until returns at once and the thread catches up.
      const Clock::time_point due = start + std::chrono::duration_cast<Clock::duration>(blockTime * (block + 1));
      if (done > due) ++times.lateBlocks;
      std::this_thread::sleep_until(due);
    }
  });
  // uiWork is given the run's length in milliseconds: 10 s gives 10000.
  uiWork(static_cast<int>(std::lround(seconds * 1000)));
  uiDone = true;
  audio.join();
  return times;
}

// The 1.0 s only sizes the reservations and the value passed to uiWork, which this work ignores;
// in untilDone mode the audio plays until every cycle has opened, pumped and destroyed its editor.
AudioTimes PlayWhileReopening(PluginInstance& plugin, int cycles) {
  return PlayPaced(
      plugin, 1.0,
      [&](int) {
        for (int i = 0; i < cycles; ++i) {
          EditorHostWindow editor(plugin);
          editor.Pump(5);
        }
      },
      true);
}

void PrintAudioRuns(const AudioRuns& runs, const char* awayTitle, int reopens) {
  std::printf("\nThe audio thread, microseconds: median, 99.9th percentile, slowest\n");
  PrintAudio("editor closed", runs.closed);
  PrintAudio(awayTitle, runs.away);
  PrintAudio("editor open, painting", runs.open);
  PrintAudio("editor opening, closing", runs.reopening);
  std::printf("  (%d open and close cycles while the audio thread played %zu blocks)\n", reopens,
              runs.reopening.process.size());
  // The goal judges only the setParameter calls of the run with the editor open and painting.
  const Spread openSet = SpreadOf(runs.open.setParameter);
  std::printf("  goal: setParameter's 99.9th percentile below %.0f us with the editor open: %.1f us (%s)\n",
              kSetParameterGoalUs, openSet.p999, openSet.p999 < kSetParameterGoalUs ? "met" : "MISSED");
}

// The second instance is opened and the first editor pumped before the first reading, so the two
// readings differ by the second editor's window alone; secondEditor, declared last, is destroyed
// before its instance.
OneMoreEditor MeasureOneMoreEditor(const kestrum::host::PluginLibrary& library, kestrum::host::HostCallback& host,
                                   EditorHostWindow& first, long long (*privateBytes)()) {
  PluginInstance second(library, host);
  second.open();
  first.Pump(200);
  OneMoreEditor memory;
  memory.before = privateBytes();
  EditorHostWindow secondEditor(second);
  secondEditor.Pump(500);
  memory.after = privateBytes();
  return memory;
}

// The difference can be negative if memory was given back between the two readings.
void PrintOneMoreEditor(const OneMoreEditor& memory) {
  std::printf("  one more open editor: %.1f KiB of private bytes (%.1f MiB before)\n",
              static_cast<double>(memory.after - memory.before) / 1024, static_cast<double>(memory.before) / 1048576);
}

// Each flag takes the next argument as its value; the first argument not starting with "--" is the
// plug-in path, and a second path, an unknown flag or a flag without a value fails. atof and atoi
// give 0 for text that is no number, which the final check refuses, as it refuses negative values.
bool ReadOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc)
      options.seconds = std::atof(argv[++i]);
    else if (arg == "--moves" && i + 1 < argc)
      options.moves = std::atoi(argv[++i]);
    else if (arg == "--reopens" && i + 1 < argc)
      options.reopens = std::atoi(argv[++i]);
    else if (options.plugin.empty() && arg.rfind("--", 0) != 0)
      options.plugin = arg;
    else
      return false;
  }
  return !options.plugin.empty() && options.seconds > 0 && options.moves > 0 && options.reopens > 0;
}

}  // namespace editor_cost

namespace editor_cost {

// Exit codes: 2 for unusable options, 1 for an exception out of run, otherwise run's own answer.
int ToolMain(int argc, char** argv, const char* tool, const char* pluginFile, int (*run)(const Options&)) {
  Options options;
  if (!ReadOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s %s [--seconds S] [--moves N] [--reopens N]\n", tool, pluginFile);
    return 2;
  }
  try {
    return run(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", tool, error.what());
    return 1;
  }
}

}  // namespace editor_cost
