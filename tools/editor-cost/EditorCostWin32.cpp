// editor_cost: what the plug-in's open editor costs a host, as figures. The built DLL is loaded
// through main like any host loads it; a paced audio thread automates every parameter each
// block while the host's window thread pumps and paints, and the editor's own window is watched
// from the host's side (its paints counted and timed through a subclass). Windows only, under
// Wine's X11 driver for real windows and real X input (EditorCostX11.cpp makes the same figures
// for the native editor; EditorCostCommon.h holds what the two share):
//
//   scripts/wine-run --x11 editor_cost.exe KestrumArdentwerker.dll [--seconds S] [--moves N]
//
// --seconds sets each audio run and the idle run (10 by default), --moves the drag's steps (40),
// --reopens the editor's open and close cycles while the audio thread plays (200).
// The popup timer is checked in-process (the plug-in's code linked in), since only there its
// system objects are counted. Figures are printed, never judged; the exit code is non-zero only
// when something did not happen at all (no paint, no automation, a timer left running).
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "editor-cost/EditorCostCommon.h"
#include "editor/FrmEditor.h"
#include "frame/PluginEntry.h"
#include "gui/SystemObjectCount.h"
#include "host/EditorHostWindow.h"
#include "host/HostCallback.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "tests/support/TestHost.h"

namespace editor_cost {

void RaiseAudioThreadPriority() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL); }

namespace {

// The editor's window seen from the host's side: its paints counted and timed, and the end of
// the first paint after a moment the caller marks.
struct PaintWatch {
  HWND window = nullptr;
  long long paints = 0;
  std::vector<double> paintSeconds;
  Clock::time_point marked, firstPaintEnd;

  explicit PaintWatch(const EditorHostWindow& host) : window(GetWindow(static_cast<HWND>(host.Handle()), GW_CHILD)) {
    if (window) SetWindowSubclass(window, &Proc, 1, reinterpret_cast<DWORD_PTR>(this));
  }
  ~PaintWatch() {
    if (window) RemoveWindowSubclass(window, &Proc, 1);
  }
  void Mark() {
    marked = Clock::now();
    firstPaintEnd = {};
  }
  void Unmark() { marked = firstPaintEnd = {}; }
  bool PaintedSinceMark() const { return marked != Clock::time_point{} && firstPaintEnd != Clock::time_point{}; }
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    if (message != WM_PAINT) return DefSubclassProc(window, message, wParam, lParam);
    auto& watch = *reinterpret_cast<PaintWatch*>(self);
    const Clock::time_point start = Clock::now();
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    const Clock::time_point end = Clock::now();
    watch.paintSeconds.push_back(Seconds(start, end));
    ++watch.paints;
    if (watch.marked != Clock::time_point{} && watch.firstPaintEnd == Clock::time_point{}) watch.firstPaintEnd = end;
    return result;
  }
};

double ThreadCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto seconds = [](const FILETIME& t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
  };
  return seconds(kernel) + seconds(user);
}

// Committed memory of the process's own, as Windows counts private bytes: found region by
// region, since Wine's process counters leave that figure at 0.
long long PrivateBytes() {
  long long total = 0;
  MEMORY_BASIC_INFORMATION region;
  for (uintptr_t at = 0; VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof region) == sizeof region;) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += static_cast<long long>(region.RegionSize);
    const uintptr_t next = reinterpret_cast<uintptr_t>(region.BaseAddress) + region.RegionSize;
    if (next <= at) break;
    at = next;
  }
  return total;
}

std::string MoveTo(const EditorHostWindow& editor, WindowPoint p) {
  const WindowPoint origin = editor.ClientOrigin();
  return "mousemove " + std::to_string(origin.x + p.x) + " " + std::to_string(origin.y + p.y) + " ";
}

// Real X input through xdotool. Wine starts a Unix program without a process handle to wait on
// (and leaves no thread handle of ours either, so nothing is closed): callers pump until the
// editor shows it has the input.
void XInput(const std::string& arguments) {
  std::string command = "/usr/bin/xdotool " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    throw std::runtime_error("cannot start xdotool (run scripts/setup): Windows error " + std::to_string(GetLastError()));
  if (process.hProcess) {
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

// Pumps until the condition holds, within a bound generous enough for a loaded machine.
bool PumpUntil(EditorHostWindow& editor, const std::function<bool()>& condition) {
  for (const Clock::time_point end = Clock::now() + std::chrono::seconds(3); !condition();)
    if (Clock::now() > end || !editor.Pump(1)) return false;
  return true;
}

// Times from each parameter change a knob drag makes (the host hears of it at once, on the
// window's thread) to the end of the paint that follows, over real X moves.
std::vector<double> DragLatencies(EditorHostWindow& editor, PaintWatch& watch, kestrum::host::HostCallback& host,
                                  int moves) {
  host.setAutomateReaction([&watch](AEffect*, VstInt32, float) { watch.Mark(); });
  std::vector<double> latencies;
  // The press is in once the editor's window holds the mouse.
  XInput(MoveTo(editor, kDriveCentre) + "mousedown 1");
  PumpUntil(editor, [&] { return GetCapture() == watch.window; });
  for (int move = 0; move < moves; ++move) {
    watch.Unmark();
    XInput(MoveTo(editor, {kDriveCentre.x, kDriveCentre.y + (move % 2 ? kDragStep : -kDragStep)}));
    if (PumpUntil(editor, [&] { return watch.PaintedSinceMark(); }))
      latencies.push_back(Seconds(watch.marked, watch.firstPaintEnd));
  }
  watch.Unmark();
  XInput("mouseup 1");
  PumpUntil(editor, [&] { return GetCapture() != watch.window; });
  host.setAutomateReaction(nullptr);
  return latencies;
}

// The timer of the model list runs only while the list is open; and what a paint of the whole
// editor costs when everything is drawn again, not only copied. The plug-in's own code, linked in.
bool CheckInProcess(double idleSeconds, Spread& fullRender) {
  LibraryAttach();
  // Message boxes are caught: a modal box on a display nobody watches would never close.
  TTestHost host;
  PluginInstance plugin(InProcessEntry, "the plug-in linked in", host);
  plugin.open();
  EditorHostWindow editor(plugin);
  editor.Pump(500);
  const HWND child = GetWindow(static_cast<HWND>(editor.Handle()), GW_CHILD);
  auto* form = dynamic_cast<TFormEditor*>(reinterpret_cast<TForm*>(GetWindowLongPtrW(child, GWLP_USERDATA)));
  if (!form) {
    std::printf("  in-process: the editor's window is not ours\n");
    return false;
  }
  std::vector<double> renders;
  for (int i = 0; i < kRepaints; ++i) {
    form->Canvas().AddDirtyRect({0, 0, form->Width(), form->Height()}, false);
    const Clock::time_point start = Clock::now();
    UpdateWindow(child);
    renders.push_back(Seconds(start, Clock::now()));
  }
  fullRender = SpreadOf(renders);

  const auto timers = [] { return TSystemObjectCount::Live(TSystemObjectKind::Timer); };
  editor.Pump(static_cast<int>(idleSeconds * 1000));
  const int idle = timers();
  XInput(MoveTo(editor, kSelectorCentre) + "mousedown 1");
  PumpUntil(editor, [&] { return timers() != idle; });
  editor.Pump(100);
  const int held = timers();
  XInput("mouseup 1");  // on the button: the list closes, nothing chosen
  PumpUntil(editor, [&] { return timers() != held; });
  const int closed = timers();
  std::printf("  popup timers: %d while idle, %d with the model list open, %d once it closed\n", idle, held, closed);
  return held == idle + 1 && closed == idle;
}

}  // namespace

int Run(const Options& options) {
  Checks checks;
  const kestrum::host::PluginLibrary library(options.plugin);
  kestrum::host::HostCallback host;
  PluginInstance plugin(library, host);
  plugin.open();
  PrepareForAudio(plugin);
  std::printf("editor_cost: %s, blocks of %d at %.0f Hz paced in real time, %.1f s per run\n", library.path().c_str(),
              kBlock, kSampleRate, options.seconds);

  Step("audio, editor closed");
  // 1. The audio thread with the editor closed, then open and following the storm.
  const auto sleepFor = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  const AudioTimes closed = PlayPaced(plugin, options.seconds, sleepFor);
  Step("audio, editor opened and closed again and again");
  const AudioTimes reopening = PlayWhileReopening(plugin, options.reopens);
  Step("opening the editor");
  EditorHostWindow editor(plugin);
  editor.Pump(1000);  // a first window on a fresh display takes its time
  PaintWatch watch(editor);
  checks.Require(watch.window != nullptr, "the editor has a window of its own");
  Step("audio, editor open (window thread away, then pumping)");
  // With the window's thread away, the one wake-up message stays unhandled and no more are
  // posted: what the controls cost the audio thread without the posting.
  const AudioTimes unpumped = PlayPaced(plugin, options.seconds, sleepFor);
  editor.Pump(300);
  const long long paintsBefore = watch.paints;
  watch.paintSeconds.clear();
  const AudioTimes open = PlayPaced(plugin, options.seconds, [&](int ms) { editor.Pump(ms); });
  const double stormPaintsPerSecond = static_cast<double>(watch.paints - paintsBefore) / options.seconds;
  const Spread stormPaint = SpreadOf(watch.paintSeconds);
  checks.Require(watch.paints > paintsBefore, "the editor painted the automation");
  plugin.dispatch(effMainsChanged, 0, 0);

  Step("idle");
  // 2. Idle: nothing changes, the host calls effEditIdle 30 times a second.
  editor.Pump(500);
  const long long idlePaintsBefore = watch.paints;
  const double cpuBefore = ThreadCpuSeconds();
  const Clock::time_point idleStart = Clock::now();
  editor.Pump(static_cast<int>(options.seconds * 1000));
  const double idleShare = (ThreadCpuSeconds() - cpuBefore) / Seconds(idleStart, Clock::now());
  const long long idlePaints = watch.paints - idlePaintsBefore;

  Step("repaints, drag, memory");
  // 3. A whole repaint as the host asks for one, a knob dragged, one more editor's memory.
  std::vector<double> repaints;
  for (int i = 0; i < kRepaints; ++i) {
    InvalidateRect(watch.window, nullptr, FALSE);
    const Clock::time_point start = Clock::now();
    UpdateWindow(watch.window);
    repaints.push_back(Seconds(start, Clock::now()));
  }
  const std::vector<double> drag = DragLatencies(editor, watch, host, options.moves);
  checks.Require(!drag.empty(), "the drag changed the knob and it was painted");

  const OneMoreEditor memory = MeasureOneMoreEditor(library, host, editor, PrivateBytes);

  Step("in-process");
  std::printf("\nIn-process (the plug-in's code linked in):\n");
  Spread fullRender;
  checks.Require(CheckInProcess(std::min(options.seconds, 2.0), fullRender), "the popup timer runs only while it is open");

  PrintAudioRuns({closed, unpumped, open, reopening}, "editor open, thread away", options.reopens);
  std::printf("\nThe editor, microseconds: median, 99.9th percentile, slowest\n");
  std::printf("  %-46s %s\n", "whole repaint (host: invalidate all + update)", SpreadText(SpreadOf(repaints)).c_str());
  std::printf("  %-46s %s\n", "whole repaint, every control drawn again", SpreadText(fullRender).c_str());
  std::printf("  %-46s %s  (%zu of %d moves)\n", "drag: change to paint done", SpreadText(SpreadOf(drag)).c_str(),
              drag.size(), options.moves);
  std::printf("  %-46s %s\n", "one paint during the automation storm", SpreadText(stormPaint).c_str());
  std::printf("  automation storm: %.1f paints a second\n", stormPaintsPerSecond);
  std::printf("  idle at 30 effEditIdle a second: window thread %.3f %% of a core, %lld paints in %.1f s (goal < 1 %%)\n",
              idleShare * 100, idlePaints, options.seconds);
  PrintOneMoreEditor(memory);
  return checks.ok ? 0 : 1;
}

}  // namespace editor_cost

int main(int argc, char** argv) {
  return editor_cost::ToolMain(argc, argv, "editor_cost", "PLUGIN.dll", editor_cost::Run);
}
