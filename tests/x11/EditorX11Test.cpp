// The Linux editor as a host and a user meet it: the built plug-in loaded through its entry, its
// editor opened in our host's X11 window on a private Xvfb display and driven with real X input
// (xdotool), checked through what the host sees (parameters, automation and gesture calls, its
// own X error handler) and what the screen shows. The expected amounts are the Windows suite's
// (tests/editor_e2e): the editor behaves the same on both.
//
//   run-on-xvfb.sh editor_x11_tests KestrumArdentwerker.so     (ctest: editor_x11)
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/LittleEndian.h"
#include "frame/DAEffectX.h"
#include "host/EditorHostWindow.h"
#include "host/PngFile.h"
#include "tests/support/EditorLayoutRows.h"
#include "tests/support/Expectations.h"
#include "tests/support/GestureText.h"
#include "tests/support/PluginUnderTest.h"
#include "tests/x11/FontLibrariesResident.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

extern char** environ;

namespace kestrum::suite {
namespace {

using host::EditorHostWindow;
using host::WindowPoint;

struct Area {
  int x, y, width, height;
};
Area AreaOf(const editor_layout::TRow& row) { return {row.Left, row.Top, row.Width, row.Height}; }
Area KnobOf(VstInt32 index) { return AreaOf(editor_layout::RowOf(editor_layout::TKind::Knob, kParameters[index].name)); }
Area ReadoutOf(VstInt32 index) {
  return AreaOf(editor_layout::RowOf(editor_layout::TKind::ValueText, kParameters[index].name));
}
WindowPoint CentreOf(const Area& a) { return {a.x + a.width / 2, a.y + a.height / 2}; }
const Area kClient = AreaOf(editor_layout::Row("GraphicCanvas1"));
const Area kSelector = AreaOf(editor_layout::Row("ButtonModel"));
using editor_layout::kPopupRow;
const Area kPopup{kSelector.x, editor_layout::PopupTop(), kSelector.width, kModelCount * kPopupRow};
const Area kCopy = AreaOf(editor_layout::Row("ButtonCpy")), kXchg = AreaOf(editor_layout::Row("ButtonXchg")),
           kReset = AreaOf(editor_layout::Row("ButtonReset"));
// The "i" in the top-right corner, and the help panel it shows over the top of the editor.
const Area kInfoCorner = AreaOf(editor_layout::Row("GraphicImage2"));
constexpr int kInfoPanelHeight = 280;
constexpr std::uint32_t kSilver = 0xC0C0C0;
constexpr VstInt32 kEq1Q = 4;
constexpr int kRangeMax = 1000000;

struct Screen {
  int width = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t At(WindowPoint p) const { return pixels[static_cast<std::size_t>(p.y * width + p.x)]; }
  std::vector<std::uint32_t> Of(const Area& a) const {
    std::vector<std::uint32_t> part;
    for (int y = a.y; y < a.y + a.height; ++y)
      part.insert(part.end(), pixels.begin() + y * width + a.x, pixels.begin() + y * width + a.x + a.width);
    return part;
  }
};
Screen Capture(const EditorHostWindow& editor) { return {editor.Width(), editor.CaptureClient()}; }

// X errors that reached the handler the host installed before any editor opened: the editor's
// own must never arrive here (the host's default one would end the host).
int gHostErrors = 0;
int CountHostError(Display*, XErrorEvent*) {
  ++gHostErrors;
  return 0;
}

// The test's own connection, as another client on the desktop: it looks at the pointer,
// destroys host windows and kills clients.
class Probe {
 public:
  Probe() : display_(XOpenDisplay(nullptr)) {}
  ~Probe() {
    if (display_) XCloseDisplay(display_);
  }
  Display* get() const { return display_; }
  WindowPoint Pointer() const {
    Window root, child;
    int x = 0, y = 0, wx, wy;
    unsigned int mask;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
  }
  // Whether the cursor on screen shows nothing (every pixel transparent).
  bool CursorHidden() const {
    XFixesCursorImage* image = XFixesGetCursorImage(display_);
    if (!image) return false;
    bool hidden = true;
    for (int i = 0; i < image->width * image->height; ++i) hidden = hidden && (image->pixels[i] >> 24) == 0;
    XFree(image);
    return hidden;
  }
  // The editor's window: the one child of the host's.
  Window EditorOf(const EditorHostWindow& host) const {
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(display_, Id(host), &root, &parent, &children, &count);
    const Window editor = count == 1 ? children[0] : 0;
    if (children) XFree(children);
    return editor;
  }
  static Window Id(const EditorHostWindow& host) { return static_cast<Window>(reinterpret_cast<uintptr_t>(host.Handle())); }

 private:
  Display* display_;
};

class EditorX11Test : public PluginTest {
 protected:
  void SetUp() override {
    ASSERT_NE(probe_.get(), nullptr) << "no X display: run under tests/x11/run-on-xvfb.sh";
    static const XErrorHandler installed = XSetErrorHandler(&CountHostError);
    (void)installed;
    gHostErrors = 0;
    PluginTest::SetUp();
    if (!HasFatalFailure()) editor_ = Open(plugin());
  }
  void TearDown() override {
    editor_.reset();
    XSync(probe_.get(), False);
    EXPECT_EQ(gHostErrors, 0) << "X errors reached the host's handler";
    if (plugin_) {
      ExpectGesturesBalanced();
      if (!fallbackExpected_) ExpectEditReportsOn(std::this_thread::get_id());
    }
    PluginTest::TearDown();
  }

  // Every edit report (automate, begin, end) since the calls were last cleared came on thread.
  void ExpectEditReportsOn(std::thread::id thread) const {
    EXPECT_EQ(EditReportsOffThread(host_, plugin_->effect(), thread), 0) << "edit reports on another thread";
  }
  static int ThreadCount() {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) count += task.is_directory();
    return count;
  }

  // Every gesture the host saw (since its calls were last cleared) began before it ended and
  // ended before the editor closed, on every parameter.
  void ExpectGesturesBalanced() const {
    std::map<VstInt32, int> open;
    for (const host::HostCall& call : host_.gestures(plugin_->effect())) {
      if (call.opcode == audioMasterBeginEdit) ++open[call.index];
      if (call.opcode == audioMasterEndEdit) {
        EXPECT_GT(open[call.index]--, 0) << "an end without a begin: " << Gestures();
      }
    }
    for (const auto& [index, count] : open) {
      EXPECT_EQ(count, 0) << "gestures left open on " << index << ": " << Gestures();
    }
  }

  // Opens the instance's editor at this place of the screen and lets it paint: done once two
  // looks a moment apart agree and show more than one colour.
  std::unique_ptr<EditorHostWindow> Open(host::PluginInstance& instance, WindowPoint at = {0, 0},
                                         int idleHz = EditorHostWindow::kDefaultIdleHz) {
    auto editor = std::make_unique<EditorHostWindow>(instance, idleHz);
    XMoveWindow(probe_.get(), Probe::Id(*editor), at.x, at.y);
    XSync(probe_.get(), False);
    std::vector<std::uint32_t> last;
    for (int look = 0; look < 50; ++look) {
      editor->Pump(100);
      std::vector<std::uint32_t> now = editor->CaptureClient();
      const bool drawn = std::adjacent_find(now.begin(), now.end(), std::not_equal_to<>()) != now.end();
      if (drawn && now == last) break;
      last = std::move(now);
    }
    return editor;
  }

  // Real input through xdotool, the host's window pumped meanwhile, then a hand's pause.
  void Input(const std::string& actions, EditorHostWindow* editor = nullptr) {
    EditorHostWindow& target = editor ? *editor : *editor_;
    std::vector<std::string> words{"xdotool"};
    std::istringstream split(actions);
    for (std::string word; split >> word;) words.push_back(word);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ), 0)
        << "cannot start xdotool (run scripts/setup)";
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (waitpid(pid, &status, WNOHANG) == 0) {
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "xdotool " << actions << " did not finish";
      target.Pump(10);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "xdotool " << actions << " failed";
    target.Pump(120);
  }
  std::string MoveTo(WindowPoint p, const EditorHostWindow* editor = nullptr) const {
    const WindowPoint origin = (editor ? *editor : *editor_).ClientOrigin();
    return " mousemove " + std::to_string(origin.x + p.x) + " " + std::to_string(origin.y + p.y) + " ";
  }
  void PumpUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < end) editor_->Pump(20);
  }

  static int Units(const host::PluginInstance& instance, VstInt32 index) {
    return static_cast<int>(std::lround(instance.parameter(index) * kRangeMax));
  }
  std::string Gestures() const { return GestureText(host_, plugin_->effect()); }
  std::int32_t Model() const {
    const std::vector<std::uint8_t> bytes = plugin_->chunk(host::ChunkKind::Program);
    return bytes.size() == kProgramChunkSize ? LittleEndian::LoadInt(&bytes[ChunkLayout::kModelOffset]) : -1;
  }
  // Lets the open editor settle (two looks a moment apart agree), then closes it and opens a
  // fresh one, which must show the same: no change went missing on the way to the screen.
  void ExpectAFreshEditorShowsTheSame(const char* after) {
    Screen settled = Capture(*editor_);
    for (int look = 0; look < 20; ++look) {
      editor_->Pump(100);
      Screen now = Capture(*editor_);
      if (now.pixels == settled.pixels) break;
      settled = std::move(now);
    }
    editor_.reset();
    editor_ = Open(plugin());
    EXPECT_EQ(Capture(*editor_).pixels, settled.pixels) << "after " << after << ", a fresh editor shows the same";
  }

  Probe probe_;
  std::unique_ptr<EditorHostWindow> editor_;
  bool fallbackExpected_ = false;  // the test runs an editor without idle calls
};

// A host's idle calls drive the editor on its UI thread (the test's): every edit report arrives
// there (checked after every test) and, once the host idles steadily, the open editor adds no
// thread. A host that never idles gets a fallback thread that paints and reports; an idle call
// takes over from it.
TEST_F(EditorX11Test, TheHostsIdleCallsDriveTheEditorAndAFallbackOnlyWhileThereAreNone) {
  editor_->Pump(1500);
  const int withEditor = ThreadCount();
  editor_.reset();
  EXPECT_EQ(ThreadCount(), withEditor) << "the open editor adds no thread";

  fallbackExpected_ = true;
  editor_ = Open(plugin(), {0, 0}, 0);
  EXPECT_EQ(ThreadCount(), withEditor + 1) << "a host without idle calls: the fallback's thread";
  const auto wheelNotch = [&] {
    plugin().setParameter(kDrive, 0.5f);
    host_.clearCalls();
    Input(MoveTo(CentreOf(KnobOf(kDrive))) + "click 4");
    PumpUntil([&] { return Gestures() == "B0 A0 E0"; });
    EXPECT_EQ(Gestures(), "B0 A0 E0");
  };
  wheelNotch();
  EXPECT_EQ(EditReportsOffThread(host_, plugin_->effect(), std::this_thread::get_id()), 3) << "the fallback's";

  editor_->SetIdleHz(EditorHostWindow::kDefaultIdleHz);
  editor_->Pump(1500);
  EXPECT_EQ(ThreadCount(), withEditor) << "idle calls took over: the fallback's thread ended";
  wheelNotch();
  ExpectEditReportsOn(std::this_thread::get_id());
}

TEST_F(EditorX11Test, ShowsItsParametersAndHostChangesWhateverTheIdleRate) {
  const Screen opened = Capture(*editor_);
  host::WritePng("editor-x11.png", editor_->Width(), editor_->Height(), opened.pixels);  // for a person to look at
  for (const int idleHz : {30, 0}) {
    SCOPED_TRACE("effEditIdle " + std::to_string(idleHz) + " times a second");
    editor_.reset();
    editor_ = Open(plugin(), {0, 0}, idleHz);
    ASSERT_EQ(Capture(*editor_).pixels, opened.pixels) << "opened again, the same picture";
    const Screen before = Capture(*editor_);
    // Automation from another thread while the host's thread only pumps its window.
    std::thread automation([this] {
      for (int step = 1; step <= 20; ++step) {
        plugin().setParameter(kDrive, 0.5f + 0.02f * step);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    Screen now = before;
    PumpUntil([&] {
      now = Capture(*editor_);
      return now.Of(KnobOf(kDrive)) != before.Of(KnobOf(kDrive)) &&
             now.Of(ReadoutOf(kDrive)) != before.Of(ReadoutOf(kDrive));
    });
    automation.join();
    EXPECT_NE(now.Of(KnobOf(kDrive)), before.Of(KnobOf(kDrive)));
    EXPECT_NE(now.Of(ReadoutOf(kDrive)), before.Of(ReadoutOf(kDrive)));
    plugin().setParameter(kDrive, 0.5f);
    PumpUntil([&] { return Capture(*editor_).pixels == opened.pixels; });
    EXPECT_EQ(Capture(*editor_).pixels, opened.pixels) << "back at the first value, the first picture";
  }
}

TEST_F(EditorX11Test, DragTurnsAKnobByPixelsWithThePointerHiddenAndHeld) {
  const WindowPoint centre = CentreOf(KnobOf(kDrive));
  const WindowPoint origin = editor_->ClientOrigin();
  const WindowPoint held{origin.x + centre.x, origin.y + centre.y};
  ASSERT_EQ(Units(plugin(), kDrive), 500000);
  host_.clearCalls();
  Input(MoveTo(centre) + "mousedown 1");
  // Each step: a move relative to the press point, with or without the right button, and the
  // value it leaves (1000 units a pixel, 100 with the right button held).
  struct Step {
    const char* action;
    int dy, units;
  };
  const Step steps[] = {{"", -10, 510000}, {"", 4, 506000}, {"mousedown 3", -10, 507000}, {"mouseup 3", 2, 505000}};
  for (const Step& step : steps) {
    if (*step.action) Input(step.action);
    Input(MoveTo({centre.x, centre.y + step.dy}));
    PumpUntil([&] { return Units(plugin(), kDrive) == step.units; });
    EXPECT_EQ(Units(plugin(), kDrive), step.units) << "after " << step.action << " " << step.dy;
    EXPECT_TRUE(probe_.CursorHidden()) << "the pointer hides during the drag";
    const WindowPoint pointer = probe_.Pointer();
    EXPECT_EQ(pointer.x, held.x);
    EXPECT_EQ(pointer.y, held.y) << "the pointer is held at the press point";
  }
  Input("mouseup 1");
  EXPECT_FALSE(probe_.CursorHidden());
  EXPECT_EQ(probe_.Pointer().y, held.y);
  EXPECT_EQ(Gestures(), "B0 A0 E0") << "one gesture, press to release";
}

TEST_F(EditorX11Test, WheelAndDoubleClickChangeAKnobInOneGestureEach) {
  struct Case {
    const char* what;
    VstInt32 param;
    const char* actions;
    int units;
    const char* gestures;
  };
  // "Drive" starts at 500000: a notch is its fast step (1000), with Ctrl its fine one (100).
  // Program 0 differs from the declared defaults in "EQ 1 Q" only; a double-click restores 200000.
  const Case cases[] = {
      {"a wheel notch up", kDrive, "click 4", 501000, "B0 A0 E0"},
      {"two notches down", kDrive, "click --repeat 2 --delay 40 5", 498000, "B0 A0 E0"},
      {"a notch down with Ctrl", kDrive, "keydown ctrl click 5 keyup ctrl", 499900, "B0 A0 E0"},
      {"a double-click", kEq1Q, "click --repeat 2 --delay 80 1", 200000, "B4 E4 B4 A4 E4"},
  };
  for (const Case& c : cases) {
    plugin().setParameter(kDrive, 0.5f);
    editor_->Pump(50);
    host_.clearCalls();
    Input(MoveTo(CentreOf(KnobOf(c.param))) + c.actions);
    // A burst of wheel notches ends its gesture once the wheel rests.
    PumpUntil([&] { return Gestures() == c.gestures; });
    EXPECT_NEAR(Units(plugin(), c.param), c.units, 1) << c.what << " (a bandwidth counts from 1: 199999)";
    EXPECT_EQ(Gestures(), c.gestures) << c.what;
  }
}

TEST_F(EditorX11Test, HostWindowHiddenOrDestroyedDuringADragEndsItAndTheEditorClosesCleanly) {
  struct Case {
    const char* what;
    int (*tearDown)(Display*, Window);
  };
  const Case cases[] = {{"hidden", XUnmapWindow},
                        {"destroyed before effEditClose, as some hosts do on quitting", XDestroyWindow}};
  const WindowPoint centre = CentreOf(KnobOf(kDrive));
  for (const Case& c : cases) {
    plugin().setParameter(kDrive, 0.5f);
    if (!editor_) editor_ = Open(plugin());
    host_.clearCalls();
    Input(MoveTo(centre) + "mousedown 1");
    Input(MoveTo({centre.x, centre.y - 10}));
    ASSERT_EQ(Units(plugin(), kDrive), 510000) << c.what;
    c.tearDown(probe_.get(), Probe::Id(*editor_));
    XSync(probe_.get(), False);
    PumpUntil([&] { return Gestures() == "B0 A0 E0"; });
    EXPECT_EQ(Gestures(), "B0 A0 E0") << "the drag ends with its window " << c.what;
    // A host whose window is gone stops idling (ours does): the fallback then ends the drag.
    if (c.tearDown == XUnmapWindow) ExpectEditReportsOn(std::this_thread::get_id());
    Input("mouseup 1");
    editor_.reset();  // effEditClose
    EXPECT_FALSE(probe_.CursorHidden()) << c.what;
  }

  // The next editor opens and answers the mouse.
  host_.clearCalls();
  editor_ = Open(plugin());
  Input(MoveTo(centre) + "mousedown 1");
  Input(MoveTo({centre.x, centre.y + 5}));
  Input("mouseup 1");
  EXPECT_EQ(Units(plugin(), kDrive), 505000);
}

TEST_F(EditorX11Test, BrokenConnectionsAndBadParentsNeverReachTheHost) {
  // The editor's connection killed from outside (xkill): the host lives on and closes it.
  const Window editorWindow = probe_.EditorOf(*editor_);
  ASSERT_NE(editorWindow, 0u);
  XKillClient(probe_.get(), editorWindow);
  XSync(probe_.get(), False);
  editor_->Pump(300);
  EXPECT_EQ(probe_.EditorOf(*editor_), 0u) << "the killed client's window went with it";
  editor_.reset();

  // Parents that are no windows are refused.
  const Window gone = XCreateSimpleWindow(probe_.get(), DefaultRootWindow(probe_.get()), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(probe_.get(), gone);
  XSync(probe_.get(), False);
  for (const Window parent : {gone, Window{0x1FFFFFFF}}) {
    EXPECT_EQ(plugin().dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 0) << parent;
    plugin().dispatch(effEditClose);
  }

  // Two editors at once, each on its own connection, each answering its own mouse.
  editor_ = Open(plugin());
  std::unique_ptr<host::PluginInstance> other = createInstance(host_);
  ASSERT_NE(other, nullptr);
  other->open();
  std::unique_ptr<EditorHostWindow> otherEditor = Open(*other, {480, 390});
  const WindowPoint centre = CentreOf(KnobOf(kDrive));
  Input(MoveTo(centre, otherEditor.get()) + "mousedown 1", otherEditor.get());
  Input(MoveTo({centre.x, centre.y - 10}, otherEditor.get()), otherEditor.get());
  Input("mouseup 1", otherEditor.get());
  EXPECT_EQ(Units(*other, kDrive), 510000);
  EXPECT_EQ(Units(plugin(), kDrive), 500000);
  otherEditor.reset();
}

// A host that exits with the editor open (no effEditClose, no effClose) runs the plug-in's static
// destructors while the editor's thread still paints: the process must still end quietly.
TEST_F(EditorX11Test, AHostExitingWithTheEditorOpenEndsQuietly) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers' own work at exit would be measured, not the editor's";
#endif
  // A child started afresh (the editor's thread must be running in it), ending with exit().
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Every knob and readout stale, so the editor's thread is painting as the host goes.
        for (int round = 0; round < 5; ++round) {
          for (VstInt32 index = 0; index < plugin().effect()->numParams; ++index)
            plugin().setParameter(index, 0.2f * round);
          std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(EditorX11Test, ModelListOpensOnPressAndPicksOnRelease) {
  const Screen before = Capture(*editor_);
  Input(MoveTo(CentreOf(kSelector)) + "mousedown 1");
  const auto rowCentre = [](int row) { return WindowPoint{kPopup.x + 2, kPopup.y + row * kPopupRow + kPopupRow / 2}; };
  Screen open = before;
  PumpUntil([&] {
    open = Capture(*editor_);
    return open.At(rowCentre(0)) == kSilver && open.At(rowCentre(kModelCount - 1)) == kSilver;
  });
  // Nine silver rows end at the selector's top; nothing above them changes.
  for (int row = 0; row < kModelCount; ++row) EXPECT_EQ(open.At(rowCentre(row)), kSilver) << "row " << row;
  EXPECT_EQ(open.Of({kPopup.x, 0, kPopup.width, kPopup.y}), before.Of({kPopup.x, 0, kPopup.width, kPopup.y}));

  // Sorted by name, the 8th row is "Tube 2", model 8.
  Input(MoveTo({CentreOf(kSelector).x, rowCentre(7).y}) + "mouseup 1");
  PumpUntil([&] { return Model() == 8; });
  EXPECT_EQ(Model(), 8);
  Screen chosen = Capture(*editor_);
  PumpUntil([&] { return (chosen = Capture(*editor_)).Of(kPopup) == before.Of(kPopup); });
  EXPECT_EQ(chosen.Of(kPopup), before.Of(kPopup)) << "the list leaves nothing behind";
  EXPECT_NE(chosen.Of(kSelector), before.Of(kSelector)) << "the selector names the new model";

  // Released beside every row, the list closes without a choice.
  Input(MoveTo(CentreOf(kSelector)) + "mousedown 1");
  Input(MoveTo({370, 140}) + "mouseup 1");
  editor_->Pump(200);
  EXPECT_EQ(Model(), 8);
  EXPECT_EQ(Capture(*editor_).pixels, chosen.pixels);
  ExpectAFreshEditorShowsTheSame("a model picked");
}

TEST_F(EditorX11Test, CopyExchangeAndResetWorkOnTheLiveSettingsInOneGestureEach) {
  plugin().setProgram(12);  // far from the defaults, with model 3
  editor_->Pump(200);
  const int copied = Units(plugin(), kDrive);
  // Each press: the button, Drive afterwards, the gestures the host sees (null: many, each
  // balanced) and where the host sets Drive next (-1: it does not).
  struct Press {
    const char* what;
    Area button;
    int drive;
    const char* gestures;
    float hostDrive;
  };
  const Press presses[] = {{"Copy", kCopy, copied, "", 0.1f},
                           {"Xchg brings the copy back", kXchg, copied, "B0 A0 E0", -1},
                           {"Xchg again swaps back", kXchg, 100000, "B0 A0 E0", -1},
                           {"Reset", kReset, 500000, nullptr, -1}};
  for (const Press& press : presses) {
    host_.clearCalls();
    Input(MoveTo(CentreOf(press.button)) + "click 1");
    if (press.gestures) PumpUntil([&] { return Gestures() == press.gestures; });
    EXPECT_EQ(Units(plugin(), kDrive), press.drive) << press.what;
    if (press.gestures) {
      EXPECT_EQ(Gestures(), press.gestures) << press.what;
    }
    ExpectGesturesBalanced();
    if (press.hostDrive >= 0) plugin().setParameter(kDrive, press.hostDrive);
  }
  // Reset: the declared defaults (program 0's texts, but for EQ 1 Q), model 0, the same program.
  for (VstInt32 i = 0; i < kParameterCount; ++i)
    if (i != kEq1Q) {
      EXPECT_EQ(plugin().parameterDisplay(i), kParameters[i].defaultDisplay) << kParameters[i].name;
    }
  EXPECT_NEAR(Units(plugin(), kEq1Q), 200000, 1);
  EXPECT_EQ(Model(), 0);
  EXPECT_EQ(plugin().program(), 12);
  ExpectAFreshEditorShowsTheSame("Reset");
}

TEST_F(EditorX11Test, CornerPressShowsTheHelpPanelAndAPressOnItHidesIt) {
  const Screen before = Capture(*editor_);
  host_.clearCalls();
  Input(MoveTo(CentreOf(kInfoCorner)) + "click 3");  // any button will do
  Screen shown = before;
  PumpUntil([&] { return (shown = Capture(*editor_)).Of({0, 0, 10, 10}) != before.Of({0, 0, 10, 10}); });
  for (const Area corner : {Area{0, 0, 10, 10}, Area{520, 0, 10, 10}, Area{0, kInfoPanelHeight - 10, 10, 10},
                            Area{520, kInfoPanelHeight - 10, 10, 10}})
    EXPECT_NE(shown.Of(corner), before.Of(corner)) << "the panel covers 530x280 from the top-left";
  const Area below{0, kInfoPanelHeight, kClient.width, kClient.height - kInfoPanelHeight};
  EXPECT_EQ(shown.Of(below), before.Of(below));

  Input(MoveTo({30, 20}) + "click 1");
  PumpUntil([&] { return Capture(*editor_).pixels == before.pixels; });
  EXPECT_EQ(Capture(*editor_).pixels, before.pixels) << "hidden again";
  EXPECT_EQ(Gestures(), "") << "the panel changes no parameter";
}

TEST_F(EditorX11Test, ProgramAndChunkLoadsShowInKnobsAndSelectorWithoutGestures) {
  // Program 20's chunk with model 8, made by another instance.
  std::unique_ptr<host::PluginInstance> other = createInstance(host_);
  ASSERT_NE(other, nullptr);
  other->open();
  other->setProgram(20);
  std::vector<std::uint8_t> chunk = other->chunk(host::ChunkKind::Program);
  ASSERT_EQ(chunk.size(), kProgramChunkSize);
  LittleEndian::StoreInt(&chunk[ChunkLayout::kModelOffset], 8);
  other.reset();

  struct Load {
    const char* what;
    std::function<void()> load;
  };
  const Load loads[] = {{"program 12", [&] { plugin().setProgram(12); }},
                        {"a chunk with model 8", [&] { EXPECT_TRUE(plugin().setChunk(host::ChunkKind::Program, chunk)); }},
                        {"program 0 again", [&] { plugin().setProgram(0); }}};
  for (const Load& l : loads) {
    const Screen before = Capture(*editor_);
    const std::int32_t model = Model();
    std::vector<std::string> texts;
    for (VstInt32 i = 0; i < kParameterCount; ++i) texts.push_back(plugin().parameterDisplay(i));
    host_.clearCalls();
    l.load();
    ASSERT_NE(Model(), model) << l.what;
    // Every readout whose text changed, and the selector, show the load.
    const auto shown = [&](const Screen& now, VstInt32 i) {
      return plugin().parameterDisplay(i) == texts[i] || now.Of(ReadoutOf(i)) != before.Of(ReadoutOf(i));
    };
    Screen now = before;
    PumpUntil([&] {
      now = Capture(*editor_);
      bool all = now.Of(kSelector) != before.Of(kSelector);
      for (VstInt32 i = 0; i < kParameterCount; ++i) all = all && shown(now, i);
      return all;
    });
    EXPECT_NE(now.Of(kSelector), before.Of(kSelector)) << l.what;
    for (VstInt32 i = 0; i < kParameterCount; ++i) EXPECT_TRUE(shown(now, i)) << l.what << ": " << kParameters[i].name;
    EXPECT_EQ(Gestures().find_first_of("BE"), std::string::npos) << l.what << ": a host's load is no gesture";
    ExpectAFreshEditorShowsTheSame(l.what);
  }
}

}  // namespace
}  // namespace kestrum::suite

int main(int argc, char** argv) {
  if (!kestrum::suite::KeepFontLibrariesLoaded()) return 1;
  return kestrum::suite::runPluginSuite(argc, argv, "editor_x11_tests");
}
