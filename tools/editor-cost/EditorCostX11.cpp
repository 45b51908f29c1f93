// editor_cost_x11: what the native plug-in's open editor costs a host, as figures: the same runs
// as EditorCostWin32.cpp, for the Linux editor. The built .so is loaded through main like any
// host loads it; a paced audio thread automates every parameter each block while the host's
// thread pumps its window, and real X input (XTest) drags a knob.
//
//   tests/x11/run-on-xvfb.sh editor_cost_x11 KestrumArdentwerker.so [--seconds S] [--moves N] [--reopens N]
//
// The editor paints on a thread and an X connection of its own, so its paints are watched where
// they end: at the X server. Every PutImage request that draws into the editor's window is
// recorded through the RECORD extension and timed as it reaches this program (it comes as the
// server takes the request: the controls have drawn the back buffer and its pixels are on their
// way to the screen). A paint's own length is not seen from outside; its figures are from the
// moment something asks for a paint to the moment its pixels reach the server.
//
// The options are the Windows tool's. The popup timer and the repaints with every control drawn
// again run on the plug-in's code linked in, as there. Figures are printed, never judged; the
// exit code is non-zero only when something did not happen at all.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "editor-cost/EditorCostCommon.h"
#include "editor-cost/PutImageRequest.h"
#include "editor/FrmEditor.h"
#include "frame/PluginEntry.h"
#include "frame/VSTWrapper.h"
#include "gui/SystemObjectCount.h"
#include "host/HostCallback.h"
#include "host/PluginLibrary.h"
#include "params/VSTDataModule.h"
#include "params/VSTParameterHost.h"
#include "tests/support/TestHost.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>
#include <poll.h>
#include <unistd.h>

namespace editor_cost {

// SCHED_FIFO where the user may have it; whether it took is said once, at the start of the run.
void RaiseAudioThreadPriority() {
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

namespace {

// The audio thread's priority as PlayPaced will have it, tried on a thread of its own.
std::string AudioPriorityText() {
  int error = 0;
  std::thread probe([&] {
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    error = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  });
  probe.join();
  return error == 0 ? "audio thread SCHED_FIFO"
                    : std::string("audio thread at normal priority (SCHED_FIFO refused: ") + std::strerror(error) + ")";
}

// The editor's paints as the X server receives them: each PutImage into its window, timed.
class PaintRecorder {
 public:
  // Records what draws into window (the editor's: its connection is the client recorded).
  explicit PaintRecorder(Window window) : window_(window) {
    try {
      Start();
    } catch (...) {
      Release();
      throw;
    }
  }
  ~PaintRecorder() { Release(); }
  PaintRecorder(const PaintRecorder&) = delete;
  PaintRecorder& operator=(const PaintRecorder&) = delete;

  // Paints shown so far: a paint too large for one request (a whole editor) is sent as strips
  // of rows, one under the other, which count as one.
  long long Count() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return paints_;
  }
  // When the paints at or after since had shown all of area at the server, if they have.
  std::optional<Clock::time_point> ShownAfter(Clock::time_point since, const Area& area) const {
    std::lock_guard<std::mutex> guard(mutex_);
    return CoveredAt(shown_, since, area);
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(mutex_);
    shown_.clear();
  }

 private:
  void Start() {
    control_ = XOpenDisplay(nullptr);
    data_ = XOpenDisplay(nullptr);
    if (!control_ || !data_) throw std::runtime_error("the paint recorder cannot connect to the X display");
    if (pipe(stopPipe_) != 0) throw std::runtime_error("the paint recorder cannot make its stop pipe");
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(control_, &major, &minor))
      throw std::runtime_error("the X server has no RECORD extension: the editor's paints cannot be watched");
    XRecordRange* range = XRecordAllocRange();
    if (!range) throw std::runtime_error("the paint recorder is out of memory");
    range->core_requests.first = X_PutImage;
    range->core_requests.last = X_PutImage;
    XRecordClientSpec client = window_;
    context_ = XRecordCreateContext(control_, 0, &client, 1, &range, 1);
    XFree(range);
    XSync(control_, False);
    if (!context_) throw std::runtime_error("the X server refused a RECORD context for the editor's connection");
    if (!XRecordEnableContextAsync(data_, context_, &Intercept, reinterpret_cast<XPointer>(this)))
      throw std::runtime_error("the X server did not start recording the editor's paints");
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        // Woken only by the records and by Release, so an idle editor's figure carries no
        // wake-ups of the recorder's own.
        pollfd fds[2] = {{ConnectionNumber(data_), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        poll(fds, 2, -1);
        XRecordProcessReplies(data_);
      }
    });
  }
  void Release() {
    if (context_) {
      XRecordDisableContext(control_, context_);
      XSync(control_, False);
    }
    stop_ = true;
    if (stopPipe_[1] >= 0 && write(stopPipe_[1], "", 1) < 0) std::perror("editor_cost_x11: stopping the recorder");
    if (thread_.joinable()) thread_.join();
    for (int& end : stopPipe_) {
      if (end >= 0) close(end);
      end = -1;
    }
    if (context_) XRecordFreeContext(control_, context_);
    if (data_) XCloseDisplay(data_);
    if (control_) XCloseDisplay(control_);
    context_ = 0;
    data_ = control_ = nullptr;
  }
  static void Intercept(XPointer self, XRecordInterceptData* data) {
    const Clock::time_point at = Clock::now();
    auto& recorder = *reinterpret_cast<PaintRecorder*>(self);
    PutImageTarget target;
    if (data->category == XRecordFromClient && !data->client_swapped &&
        ReadPutImage(data->data, static_cast<size_t>(data->data_len) * 4, target) && target.drawable == recorder.window_) {
      std::lock_guard<std::mutex> guard(recorder.mutex_);
      if (!ContinuesStrip(recorder.last_, target)) ++recorder.paints_;
      recorder.last_ = target;
      recorder.shown_.push_back({at, target});
    }
    XRecordFreeData(data);
  }

  const Window window_;
  Display* control_ = nullptr;
  Display* data_ = nullptr;  // the recording's own connection, read by thread_ only
  XRecordContext context_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  int stopPipe_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::vector<Shown> shown_;
  long long paints_ = 0;
  PutImageTarget last_;
};

// The test's own connection, a client of the desktop beside the host: it finds the editor's
// window, asks for exposures and moves and presses the mouse (XTest, as xdotool does).
class Desktop {
 public:
  Desktop() : display_(XOpenDisplay(nullptr)) {
    if (!display_) throw std::runtime_error("no X display: run under tests/x11/run-on-xvfb.sh");
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor))
      throw std::runtime_error("the X server has no XTest extension for mouse input");
  }
  ~Desktop() { XCloseDisplay(display_); }
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // The editor's window: the one child of the host's.
  Window EditorOf(const EditorHostWindow& host) const {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display_, static_cast<Window>(reinterpret_cast<uintptr_t>(host.Handle())), &root, &parent, &children,
               &count);
    const Window editor = count == 1 ? children[0] : 0;
    if (children) XFree(children);
    if (!editor) throw std::runtime_error("the editor made no window of its own inside the host's");
    return editor;
  }
  // An exposure of the area, as the server sends one when a covering window goes: the editor's
  // window has no background, so only the editor's own paint changes its pixels.
  void AskExposure(Window window, const Area& a) {
    XClearArea(display_, window, a.x, a.y, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), True);
    XFlush(display_);
  }
  void MoveTo(const EditorHostWindow& editor, WindowPoint p) {
    const WindowPoint origin = editor.ClientOrigin();
    XTestFakeMotionEvent(display_, -1, origin.x + p.x, origin.y + p.y, CurrentTime);
    XFlush(display_);
  }
  void Button(bool press) {
    XTestFakeButtonEvent(display_, Button1, press, CurrentTime);
    XFlush(display_);
  }

 private:
  Display* display_;
};

// Pumps the host's window until the condition holds, within a bound generous for a loaded
// machine; answers whether it held.
bool PumpUntil(EditorHostWindow& editor, const std::function<bool()>& condition) {
  for (const Clock::time_point end = Clock::now() + std::chrono::seconds(3); !condition();)
    if (Clock::now() > end || !editor.Pump(1)) return false;
  return true;
}

// Times from asking (ask) to the paint that covers area reaching the server, count times;
// the host's window pumped meanwhile as a host would. With spreadMs the asks come 0 to spreadMs
// - 1 milliseconds after the last paint, in turn: a host's change meets the editor's heartbeat
// at any point of its period, not just after a beat.
std::vector<double> TimesToShown(EditorHostWindow& editor, PaintRecorder& paints, int count, const Area& area,
                                 const std::function<void(int)>& ask, int spreadMs = 0) {
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    if (spreadMs > 0) editor.Pump(i * 7 % spreadMs);
    const Clock::time_point asked = Clock::now();
    ask(i);
    std::optional<Clock::time_point> shown;
    if (PumpUntil(editor, [&] { return (shown = paints.ShownAfter(asked, area)).has_value(); }))
      times.push_back(Seconds(asked, *shown));
    paints.Clear();
  }
  return times;
}

// Times from each parameter change a knob drag makes (the host hears of it at once, on the
// editor's thread) to the first paint after it reaching the server, over real X moves.
std::vector<double> DragLatencies(EditorHostWindow& editor, PaintRecorder& paints, Desktop& desktop,
                                  kestrum::host::HostCallback& host, int moves) {
  std::atomic<Clock::rep> changed{0};
  host.setAutomateReaction([&changed](AEffect*, VstInt32, float) {
    Clock::rep none = 0;
    changed.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
  });
  std::vector<double> latencies;
  desktop.MoveTo(editor, kDriveCentre);
  editor.Pump(50);
  desktop.Button(true);
  editor.Pump(150);  // the press taken and the pointer held, as a hand pauses
  for (int move = 0; move < moves; ++move) {
    changed = 0;
    paints.Clear();
    desktop.MoveTo(editor, {kDriveCentre.x, kDriveCentre.y + (move % 2 ? kDragStep : -kDragStep)});
    std::optional<Clock::time_point> shown;
    const auto markedAt = [&] { return Clock::time_point(Clock::duration(changed.load())); };
    const auto painted = [&] { return changed != 0 && (shown = paints.ShownAfter(markedAt(), kDriveKnob)).has_value(); };
    if (PumpUntil(editor, painted))
      latencies.push_back(Seconds(markedAt(), *shown));
  }
  desktop.Button(false);
  editor.Pump(100);
  host.setAutomateReaction(nullptr);
  return latencies;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What the open editor costs the whole process while nothing changes (the host pumping its
// window at its idle rate, the editor's thread beating its heartbeat), and the paints meanwhile.
struct Idle {
  double share = 0;
  long long paints = 0;
};
Idle MeasureIdle(EditorHostWindow& editor, const PaintRecorder& paints, double seconds) {
  editor.Pump(500);
  const long long paintsBefore = paints.Count();
  const double cpuBefore = ProcessCpuSeconds();
  const Clock::time_point start = Clock::now();
  editor.Pump(static_cast<int>(seconds * 1000));
  return {(ProcessCpuSeconds() - cpuBefore) / Seconds(start, Clock::now()), paints.Count() - paintsBefore};
}

// The process's own memory as Linux counts private bytes: resident pages no other process
// shares (clean and dirty), in bytes.
long long PrivateBytes() {
  std::ifstream rollup("/proc/self/smaps_rollup");
  if (!rollup) throw std::runtime_error("cannot read /proc/self/smaps_rollup for the process's private memory");
  long long kib = 0;
  for (std::string key; rollup >> key;) {
    long long value = 0;
    if ((key == "Private_Clean:" || key == "Private_Dirty:") && rollup >> value) kib += value;
    rollup.ignore(1 << 10, '\n');
  }
  return kib * 1024;
}

// The plug-in linked in, made as main makes it, with its editor's form kept as it opens, so the
// bench can mark the whole canvas stale as the Windows tool does.
TFormEditor* gLinkedForm = nullptr;
AEffect* VSTCALLBACK LinkedEntry(audioMasterCallback host) {
  AEffect* record = CreateEffectInstance(host);
  if (!record) return nullptr;
  TVSTEffect* processor = static_cast<TVSTEffectBase*>(record->object)->DataModule()->EffectProcessor();
  auto create = processor->OnCreateEditor;
  processor->OnCreateEditor = [create](TSysWindow parent) {
    std::unique_ptr<TEditorForm> form = create(parent);
    gLinkedForm = dynamic_cast<TFormEditor*>(form.get());
    return form;
  };
  return record;
}

// The timer of the model list runs only while the list is open; and what the whole editor and
// one knob cost when their controls are drawn again, not only shown again.
bool CheckInProcess(Desktop& desktop, double idleSeconds, Spread& fullRender, Spread& knobRender) {
  LibraryAttach();
  TTestHost host;
  PluginInstance plugin(LinkedEntry, "the plug-in linked in", host);
  plugin.open();
  EditorHostWindow editor(plugin);
  editor.Pump(500);
  TFormEditor* form = gLinkedForm;
  if (!form) {
    std::printf("  in-process: the editor's form was not made through the plug-in's factory\n");
    return false;
  }
  PaintRecorder paints(desktop.EditorOf(editor));
  const Area whole{0, 0, form->Width(), form->Height()};
  const auto redraw = [form](const Area& a) {
    return [form, a](int) { form->Canvas().AddDirtyRect(TRect::OfSize(a.x, a.y, a.width, a.height), false); };
  };
  fullRender = SpreadOf(TimesToShown(editor, paints, kRepaints, whole, redraw(whole)));
  knobRender = SpreadOf(TimesToShown(editor, paints, kRepaints, kDriveKnob, redraw(kDriveKnob)));

  const auto timers = [] { return TSystemObjectCount::Live(TSystemObjectKind::Timer); };
  editor.Pump(static_cast<int>(idleSeconds * 1000));
  const int idle = timers();
  desktop.MoveTo(editor, kSelectorCentre);
  editor.Pump(50);
  desktop.Button(true);
  PumpUntil(editor, [&] { return timers() != idle; });
  editor.Pump(100);
  const int held = timers();
  desktop.Button(false);  // on the button: the list closes, nothing chosen
  PumpUntil(editor, [&] { return timers() != held; });
  const int closed = timers();
  std::printf("  popup timers: %d while idle, %d with the model list open, %d once it closed\n", idle, held, closed);
  return held == idle + 1 && closed == idle && fullRender.worst > 0 && knobRender.worst > 0;
}

void PrintEditor(const char* what, const std::vector<double>& times, int asked) {
  std::printf("  %-54s %s  (%zu of %d)\n", what, SpreadText(SpreadOf(times)).c_str(), times.size(), asked);
}

}  // namespace

int Run(const Options& options) {
  Checks checks;
  Desktop desktop;
  const kestrum::host::PluginLibrary library(options.plugin);
  kestrum::host::HostCallback host;
  PluginInstance plugin(library, host);
  plugin.open();
  PrepareForAudio(plugin);
  std::printf("editor_cost_x11: %s, blocks of %d at %.0f Hz paced in real time, %.1f s per run, %s\n",
              library.path().c_str(), kBlock, kSampleRate, options.seconds, AudioPriorityText().c_str());

  Step("audio, editor closed");
  // 1. The audio thread with the editor closed, then open and following the automation.
  const auto sleepFor = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  AudioRuns audio;
  audio.closed = PlayPaced(plugin, options.seconds, sleepFor);
  Step("audio, editor opened and closed again and again");
  audio.reopening = PlayWhileReopening(plugin, options.reopens);
  Step("opening the editor");
  auto editor = std::make_unique<EditorHostWindow>(plugin);
  editor->Pump(500);
  const Window editorWindow = desktop.EditorOf(*editor);
  auto paints = std::make_unique<PaintRecorder>(editorWindow);
  Step("audio, editor open (host's thread away, then pumping)");
  // With the host's thread asleep nothing paints: the host's idle calls drive the editor.
  audio.away = PlayPaced(plugin, options.seconds, sleepFor);
  editor->Pump(300);
  const long long paintsBefore = paints->Count();
  audio.open = PlayPaced(plugin, options.seconds, [&](int ms) { editor->Pump(ms); });
  const double stormPaintsPerSecond = static_cast<double>(paints->Count() - paintsBefore) / options.seconds;
  checks.Require(paints->Count() > paintsBefore, "the editor painted the automation");
  plugin.dispatch(effMainsChanged, 0, 0);

  Step("idle, effEditIdle 30 times a second");
  // 2. Idle: nothing changes, the host calls effEditIdle 30 times a second (then never, below).
  const Idle idle30 = MeasureIdle(*editor, *paints, options.seconds);

  Step("repaints, one knob, drag, memory");
  // 3. Whole and one knob's repaints as the server asks for them, one knob after the host's
  // change, a knob dragged, one more editor's memory.
  paints->Clear();
  const Area whole{0, 0, editor->Width(), editor->Height()};
  const std::vector<double> exposed =
      TimesToShown(*editor, *paints, kRepaints, whole, [&](int) { desktop.AskExposure(editorWindow, whole); });
  const std::vector<double> knobExposed =
      TimesToShown(*editor, *paints, kRepaints, kDriveKnob, [&](int) { desktop.AskExposure(editorWindow, kDriveKnob); });
  const VstInt32 drive = 0;  // Drive, the first parameter
  const std::vector<double> knobSet = TimesToShown(*editor, *paints, kRepaints, kDriveKnob, [&](int i) {
    plugin.setParameter(drive, i % 2 ? 0.5f : 0.55f);
  }, static_cast<int>(TForm::kHeartbeatMilliseconds));
  const std::vector<double> drag = DragLatencies(*editor, *paints, desktop, host, options.moves);
  checks.Require(exposed.size() == static_cast<size_t>(kRepaints), "every exposure was painted");
  checks.Require(!knobSet.empty(), "the host's change of Drive was painted");
  checks.Require(!drag.empty(), "the drag changed the knob and it was painted");

  const OneMoreEditor memory = MeasureOneMoreEditor(library, host, *editor, PrivateBytes);

  Step("idle, effEditIdle never");
  paints.reset();
  editor.reset();
  editor = std::make_unique<EditorHostWindow>(plugin, 0);
  paints = std::make_unique<PaintRecorder>(desktop.EditorOf(*editor));
  const Idle idleNever = MeasureIdle(*editor, *paints, options.seconds);
  paints.reset();
  editor.reset();

  Step("in-process");
  std::printf("\nIn-process (the plug-in's code linked in):\n");
  Spread fullRender, knobRender;
  checks.Require(CheckInProcess(desktop, std::min(options.seconds, 2.0), fullRender, knobRender),
          "the popup timer runs only while it is open, and redraws were painted");

  PrintAudioRuns(audio, "editor open, host away", options.reopens);
  std::printf("\nThe editor, microseconds from the ask to its pixels at the X server: median, 99.9th percentile, "
              "slowest\n");
  PrintEditor("whole repaint (exposed: the back buffer shown again)", exposed, kRepaints);
  std::printf("  %-54s %s\n", "whole repaint, every control drawn again", SpreadText(fullRender).c_str());
  PrintEditor("one knob (exposed: shown again)", knobExposed, kRepaints);
  std::printf("  %-54s %s\n", "one knob drawn again", SpreadText(knobRender).c_str());
  PrintEditor("one knob after the host's setParameter (heartbeat)", knobSet, kRepaints);
  PrintEditor("drag: change to paint done", drag, options.moves);
  std::printf("  automation storm: %.1f paints a second\n", stormPaintsPerSecond);
  std::printf("  idle, whole process (goal < 1 %%): effEditIdle 30 a second %.3f %% of a core, %lld paints; "
              "never %.3f %%, %lld paints (%.1f s each)\n",
              idle30.share * 100, idle30.paints, idleNever.share * 100, idleNever.paints, options.seconds);
  PrintOneMoreEditor(memory);
  return checks.ok ? 0 : 1;
}

}  // namespace editor_cost

int main(int argc, char** argv) {
  return editor_cost::ToolMain(argc, argv, "editor_cost_x11", "PLUGIN.so", editor_cost::Run);
}
