// What editor_cost's tools share, whatever the window system: the paced audio thread that
// automates every parameter while the host's thread works, the editor opened and closed under
// it, the spread of a set of times, where the drag and the model list are pressed, the options
// and the audio figures' lines. EditorCostWin32.cpp (under Wine) and EditorCostX11.cpp (native)
// add the watching of the editor's paints, which each window system shows differently.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "frame/DAEffect.h"
#include "host/EditorHostWindow.h"
#include "host/HostCallback.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"

namespace editor_cost {

using Clock = std::chrono::steady_clock;
using kestrum::host::EditorHostWindow;
using kestrum::host::PluginInstance;
using kestrum::host::WindowPoint;

constexpr double kSampleRate = 44100.0;
constexpr VstInt32 kBlock = 512;
constexpr double kSetParameterGoalUs = 50.0;
constexpr int kRepaints = 200;
constexpr int kDragStep = 3;  // pixels per move, up and down in turn

// Where the Drive knob turns and the model selector opens, in editor pixels, and the Drive
// knob's rectangle (left, top, width, height).
extern const WindowPoint kDriveCentre;
extern const WindowPoint kSelectorCentre;
struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};
extern const Area kDriveKnob;

// What the run is doing, for a person watching it: each step takes seconds.
void Step(const char* what);

double Seconds(Clock::time_point from, Clock::time_point to);

// Median, 99.9th percentile (nearest rank) and slowest of a set of times, in microseconds.
struct Spread {
  double median = 0, p999 = 0, worst = 0;
};
Spread SpreadOf(std::vector<double> seconds);
std::string SpreadText(const Spread& s);

// The audio thread's times: each setParameter call, the 18 calls of a block together, and each
// processReplacing.
struct AudioTimes {
  std::vector<double> setParameter, setParameters, process;
  long long lateBlocks = 0;
};

// Sets the sample rate and block size the runs play at and switches the effect on.
void PrepareForAudio(PluginInstance& plugin);

// What must have happened at all for the figures to mean anything; each miss is printed.
struct Checks {
  bool ok = true;
  void Require(bool condition, const char* what);
};

// Each tool's own: gives the calling thread an audio thread's priority where the system allows.
void RaiseAudioThreadPriority();

// Plays blocks paced as a sound card paces them on a thread of its own, every parameter set
// before each block, while the calling thread does uiWork (given the run's milliseconds): for
// the given time, or (untilDone) until uiWork returns.
AudioTimes PlayPaced(const PluginInstance& plugin, double seconds, const std::function<void(int)>& uiWork,
                     bool untilDone = false);

// The editor opened and closed again and again while the audio thread automates: opening
// registers every control with the parameters' hubs, closing unregisters them, while the
// audio thread's setParameter broadcasts on those hubs.
AudioTimes PlayWhileReopening(PluginInstance& plugin, int cycles);

// The audio figures as both tools print them: the editor closed, open with the host's window
// thread away (awayTitle), open and painting, and opening and closing.
struct AudioRuns {
  AudioTimes closed, away, open, reopening;
};
void PrintAudioRuns(const AudioRuns& runs, const char* awayTitle, int reopens);

// The private bytes of the process before and after one more editor opened (a second instance's,
// while the first editor stays open), counted by privateBytes, the tool's measure; printed as
// both tools print it.
struct OneMoreEditor {
  long long before = 0, after = 0;
};
OneMoreEditor MeasureOneMoreEditor(const kestrum::host::PluginLibrary& library, kestrum::host::HostCallback& host,
                                   EditorHostWindow& first, long long (*privateBytes)());
void PrintOneMoreEditor(const OneMoreEditor& memory);

struct Options {
  std::string plugin;
  double seconds = 10.0;
  int moves = 40;
  int reopens = 200;  // open and close cycles of the editor while the audio thread automates
};
// --seconds S, --moves N, --reopens N and the plug-in's path; false when they make no run.
bool ReadOptions(int argc, char** argv, Options& options);

// A tool's main: reads the options (the usage names the tool and its plug-in file), runs run and
// turns an exception into a message; answers the exit code.
int ToolMain(int argc, char** argv, const char* tool, const char* pluginFile, int (*run)(const Options&));

}  // namespace editor_cost
