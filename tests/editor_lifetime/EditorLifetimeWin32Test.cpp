// The editor's lifetime under hostile hosts: hundreds of opens with audio running, a parent
// window destroyed before the close, requests out of order, the effect closed under a held
// popup, many editors at once. The plug-in runs in-process, so the toolkit's own counts of the
// system objects it made, and the process's private memory, prove that nothing stays behind.
// Lines starting "figure:" are measurements for a person to read.
//
//   editor_lifetime_tests, run by scripts/wine-run --x11 (real windows on a private display).
#include <windows.h>
// psapi.h needs the types windows.h declares.
#include <psapi.h>
#include <malloc.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "frame/PluginEntry.h"
#include "gui/SystemObjectCount.h"
#include "host/EditorHostWindow.h"
#include "host/PluginInstance.h"
#include "host/PngFile.h"
#include "tests/support/EditorLayoutRows.h"
#include "tests/support/PacedAudioThread.h"
#include "tests/support/TestHost.h"

namespace {

using kestrum::host::EditorHostWindow;
using kestrum::host::PluginInstance;
using kestrum::host::WindowPoint;
using Clock = std::chrono::steady_clock;

constexpr VstInt32 kDrive = 0;
// Long enough for a new editor to be painted at least once.
constexpr int kPaintMs = 30;
namespace layout = kestrum::editor_layout;
// The model selector, pressed inside (its popup opens above it while the button is held).
const WindowPoint kModelSelector{layout::CentreX(layout::Row("ButtonModel")), layout::CentreY(layout::Row("ButtonModel"))};
// Drive's knob with its readout under it.
const layout::TRow& kDriveKnob = layout::RowOf(layout::TKind::Knob, "Drive");
const layout::TRow& kDriveReadout = layout::RowOf(layout::TKind::ValueText, "Drive");
const int kDriveLeft = kDriveKnob.Left, kDriveTop = kDriveKnob.Top, kDriveWidth = kDriveKnob.Width,
          kDriveHeight = kDriveReadout.Top + kDriveReadout.Height - kDriveKnob.Top;

constexpr int kKinds = static_cast<int>(TSystemObjectKind::Count);
const char* const kKindNames[kKinds] = {"device contexts", "bitmaps", "pens", "brushes",
                                        "fonts", "regions", "windows", "timers"};

// The live system objects of every kind.
struct TCounts {
  std::array<int32_t, kKinds> Live{};

  static TCounts Now() {
    TCounts counts;
    for (int kind = 0; kind < kKinds; ++kind)
      counts.Live[kind] = TSystemObjectCount::Live(static_cast<TSystemObjectKind>(kind));
    return counts;
  }
  int32_t operator[](TSystemObjectKind kind) const { return Live[static_cast<int>(kind)]; }
  bool operator==(const TCounts& other) const { return Live == other.Live; }
};

std::ostream& operator<<(std::ostream& out, const TCounts& counts) {
  for (int kind = 0; kind < kKinds; ++kind) out << (kind ? ", " : "") << kKindNames[kind] << " " << counts.Live[kind];
  return out;
}

// The process's private bytes: its commit charge, which under Wine is its anonymous resident
// memory and so also holds what the system's own side allocates for our windows and drawing.
long long PrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return static_cast<long long>(counters.PagefileUsage);
}

// What the C runtime's heap holds in use: every allocation of the plug-in's own code, to the byte.
long long HeapInUse() {
  _HEAPINFO entry{};
  long long used = 0;
  while (_heapwalk(&entry) == _HEAPOK)
    if (entry._useflag == _USEDENTRY) used += static_cast<long long>(entry._size);
  return used;
}

// Each instance's own Drive value, set last by the audio thread.
float FinalDrive(size_t instance) { return 0.05f + 0.11f * static_cast<float>(instance); }

// The audio thread ends by setting each instance's Drive to its own value.
class TAudioThread : public kestrum::suite::TPacedAudioThread {
 public:
  explicit TAudioThread(std::vector<PluginInstance*> plugins)
      : TPacedAudioThread(std::move(plugins), [](size_t p, PluginInstance& plugin) {
          plugin.setParameter(kDrive, FinalDrive(p));
        }) {}
};

void ReleaseLeftButton() {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(1, &input, sizeof input);
}

class EditorLifetimeTest : public ::testing::Test {
 protected:
  // Whatever a test did to the library, the next one finds it loaded.
  void TearDown() override {
    if (!EffectDataModule()) LibraryAttach();
  }

  // An instance made through the plug-in's own main, set up and resumed as a host does before
  // playing. Closed when it goes.
  std::unique_ptr<PluginInstance> PlayingInstance() {
    auto plugin = std::make_unique<PluginInstance>(InProcessEntry, "in-process main", Host);
    plugin->open();
    kestrum::suite::TPacedAudioThread::Resume(*plugin);
    return plugin;
  }

  // Opens the instance's editor again in a host window that stays, as hosts that keep their
  // frame do. (Under Wine without a window manager, destroying a frame waits two seconds.)
  static void Reopen(EditorHostWindow& frame, PluginInstance& plugin) {
    EXPECT_EQ(plugin.dispatch(effEditClose), 0);
    ASSERT_EQ(plugin.dispatch(effEditOpen, 0, 0, frame.Handle()), 1);
    frame.Pump(kPaintMs);
  }

  // Lets the frame's first editor paint and closes it: the counts from then on, the skin
  // staying decoded.
  static TCounts WarmedUp(EditorHostWindow& frame, PluginInstance& plugin) {
    frame.Pump(kPaintMs);
    EXPECT_EQ(plugin.dispatch(effEditClose), 0);
    return TCounts::Now();
  }

  TTestHost Host;
};

TEST_F(EditorLifetimeTest, FiveHundredOpensWithAudioRunningLeaveNoObjectAndNoMemory) {
  constexpr int kOpens = 500;
  // A leak of 1 KB per open would show as 500 KB.
  constexpr long long kMemoryTolerance = 256 * 1024;
  // The heap is counted exactly: room for a few lazily made tables, not for a leak per open.
  constexpr long long kHeapTolerance = 16 * 1024;
  std::unique_ptr<PluginInstance> plugin = PlayingInstance();
  TAudioThread audio({plugin.get()});
  EditorHostWindow frame(*plugin);
  const TCounts baseline = WarmedUp(frame, *plugin);
  const long long memoryBefore = PrivateBytes(), heapBefore = HeapInUse();
  const Clock::time_point start = Clock::now();
  for (int open = 0; open < kOpens && !HasFatalFailure(); ++open) Reopen(frame, *plugin);
  EXPECT_EQ(plugin->dispatch(effEditClose), 0);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const long long memoryAfter = PrivateBytes(), heapAfter = HeapInUse();
  audio.Stop();

  std::printf("figure: %d editor opens with audio running took %.1f s, %.1f ms per open/close cycle "
              "(%d ms of it pumping for the paint; %lld audio blocks)\n",
              kOpens, seconds, 1000 * seconds / kOpens, kPaintMs, audio.Blocks());
  std::printf("figure: private memory after the warm-up %lld KB, after %d opens %lld KB, %+.2f KB per open\n",
              memoryBefore / 1024, kOpens, memoryAfter / 1024,
              static_cast<double>(memoryAfter - memoryBefore) / 1024 / kOpens);
  std::printf("figure: C heap in use after the warm-up %lld bytes, after %d opens %lld bytes, %+.1f bytes per open\n",
              heapBefore, kOpens, heapAfter, static_cast<double>(heapAfter - heapBefore) / kOpens);
  EXPECT_EQ(TCounts::Now(), baseline);
  EXPECT_LT(memoryAfter - memoryBefore, kMemoryTolerance);
  EXPECT_LT(heapAfter - heapBefore, kHeapTolerance);
  EXPECT_TRUE(audio.OutputFinite());
}

TEST_F(EditorLifetimeTest, ParentDestroyedBeforeCloseLeavesNothingAndTheEditorReopens) {
  std::unique_ptr<PluginInstance> plugin = PlayingInstance();
  {
    EditorHostWindow frame(*plugin);
    const TCounts baseline = WarmedUp(frame, *plugin);
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, frame.Handle()), 1);
    frame.Pump(kPaintMs);
    // The editor's window goes with its parent.
    DestroyWindow(static_cast<HWND>(frame.Handle()));
    // A change and an idle call reaching an editor whose window is gone.
    plugin->setParameter(kDrive, 0.9f);
    EXPECT_EQ(plugin->dispatch(effEditIdle), 0);
    EXPECT_EQ(plugin->dispatch(effEditClose), 0);
    EXPECT_EQ(TCounts::Now(), baseline);

    EditorHostWindow newFrame(*plugin);
    newFrame.Pump(kPaintMs);
    EXPECT_EQ(plugin->dispatch(effEditClose), 0);
    EXPECT_EQ(TCounts::Now(), baseline);
  }
  EXPECT_TRUE(Host.Messages.empty());
}

TEST_F(EditorLifetimeTest, RequestsOutOfOrderOrWithoutAUsableWindowLeaveNothing) {
  std::unique_ptr<PluginInstance> plugin = PlayingInstance();
  EditorHostWindow frame(*plugin);
  const TCounts baseline = WarmedUp(frame, *plugin);
  EXPECT_EQ(plugin->dispatch(effEditClose), 0) << "closing a closed editor";
  EXPECT_EQ(plugin->dispatch(effEditIdle), 0) << "idle without an editor";
  EXPECT_EQ(plugin->dispatch(effEditGetRect, 0, 0, nullptr), 0);

  HWND dead = CreateWindowExA(0, "STATIC", "gone", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  DestroyWindow(dead);
  for (void* parent : {static_cast<void*>(nullptr), static_cast<void*>(dead)}) {
    EXPECT_EQ(plugin->dispatch(effEditOpen, 0, 0, parent), 0) << parent;
    EXPECT_EQ(TCounts::Now(), baseline) << parent;
    EXPECT_EQ(plugin->dispatch(effEditIdle), 0);
    EXPECT_EQ(plugin->dispatch(effEditClose), 0);
  }
  ASSERT_EQ(Host.Messages.size(), 2u);
  for (const std::string& text : Host.Messages) EXPECT_NE(text.find("(14 0 0)"), std::string::npos) << text;

  Reopen(frame, *plugin);
  EXPECT_EQ(plugin->dispatch(effEditClose), 0);
  EXPECT_EQ(plugin->dispatch(effEditClose), 0) << "closing twice";
  EXPECT_EQ(TCounts::Now(), baseline);
}

TEST_F(EditorLifetimeTest, EffectClosedUnderAHeldModelPopupLeavesNothing) {
  std::unique_ptr<PluginInstance> plugin = PlayingInstance();
  EditorHostWindow editor(*plugin);
  const TCounts baseline = WarmedUp(editor, *plugin);
  Reopen(editor, *plugin);
  editor.Press(kModelSelector);
  editor.Pump(100);
  // The window's heartbeat and the open list's scrolling timer.
  const bool popupOpen = TCounts::Now()[TSystemObjectKind::Timer] == baseline[TSystemObjectKind::Timer] + 2;
  if (popupOpen) {
    EXPECT_EQ(plugin->close(), 1);
  }
  ReleaseLeftButton();
  editor.Pump(100);
  ASSERT_TRUE(popupOpen) << "the press did not open the model popup (its scroll timer): " << TCounts::Now();
  EXPECT_EQ(TCounts::Now(), baseline);
}

TEST_F(EditorLifetimeTest, SkinIsDecodedOnceForAllEditorsAndGoesWithTheLibrary) {
  constexpr int kInstances = 4;
  constexpr int kBackBuffer = 1;
  // A freshly loaded library: no picture decoded yet.
  LibraryDetach();
  LibraryAttach();
  const TCounts loaded = TCounts::Now();
  std::vector<std::unique_ptr<PluginInstance>> plugins;
  std::vector<std::unique_ptr<EditorHostWindow>> editors;
  int32_t bitmaps[kInstances + 1] = {loaded[TSystemObjectKind::Bitmap]};
  for (int i = 0; i < kInstances; ++i) {
    plugins.push_back(PlayingInstance());
    editors.push_back(std::make_unique<EditorHostWindow>(*plugins.back()));
    editors.back()->Pump(kPaintMs);
    bitmaps[i + 1] = TCounts::Now()[TSystemObjectKind::Bitmap];
  }
  const int32_t skin = bitmaps[1] - bitmaps[0] - kBackBuffer;
  std::printf("figure: the first editor made %d bitmaps, the next ones %d, %d and %d\n", bitmaps[1] - bitmaps[0],
              bitmaps[2] - bitmaps[1], bitmaps[3] - bitmaps[2], bitmaps[4] - bitmaps[3]);
  EXPECT_GT(skin, 0);
  for (int i = 2; i <= kInstances; ++i) EXPECT_EQ(bitmaps[i] - bitmaps[i - 1], kBackBuffer) << "editor " << i;

  editors.clear();
  plugins.clear();
  EXPECT_EQ(TCounts::Now()[TSystemObjectKind::Bitmap], loaded[TSystemObjectKind::Bitmap] + skin)
      << "the skin stays while the library is loaded";
  LibraryDetach();
  EXPECT_EQ(TCounts::Now(), loaded);
  LibraryAttach();
}

// Drive's knob and readout as the screen shows them, with the editor in front of all others.
std::vector<std::uint32_t> DriveOnScreen(EditorHostWindow& editor) {
  SetWindowPos(static_cast<HWND>(editor.Handle()), HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
  editor.Pump(300);
  const std::vector<std::uint32_t> client = editor.CaptureClient();
  std::vector<std::uint32_t> area;
  for (int y = kDriveTop; y < kDriveTop + kDriveHeight; ++y) {
    const auto row = client.begin() + y * editor.Width() + kDriveLeft;
    area.insert(area.end(), row, row + kDriveWidth);
  }
  return area;
}

TEST_F(EditorLifetimeTest, EightEditorsAutomatedTogetherEachShowTheirOwnInstance) {
  constexpr int kEditors = 8;
  std::vector<std::unique_ptr<PluginInstance>> plugins;
  std::vector<PluginInstance*> played;
  std::vector<std::unique_ptr<EditorHostWindow>> editors;
  for (int i = 0; i < kEditors; ++i) {
    plugins.push_back(PlayingInstance());
    played.push_back(plugins.back().get());
    editors.push_back(std::make_unique<EditorHostWindow>(*plugins.back()));
    SetWindowPos(static_cast<HWND>(editors.back()->Handle()), HWND_TOP, 40 * i, 30 * i, 0, 0, SWP_NOSIZE);
  }
  {
    TAudioThread audio(played);
    for (const Clock::time_point end = Clock::now() + std::chrono::seconds(2); Clock::now() < end;)
      for (auto& editor : editors) editor->Pump(5);
    audio.Stop();
    std::printf("figure: %lld blocks through each of %d instances while their editors were open\n", audio.Blocks(),
                kEditors);
    EXPECT_TRUE(audio.OutputFinite());
  }

  std::vector<std::uint32_t> previous;
  for (int i = 0; i < kEditors; ++i) {
    EXPECT_NEAR(plugins[i]->parameter(kDrive), FinalDrive(i), 1e-6f);
    const std::vector<std::uint32_t> live = DriveOnScreen(*editors[i]);
    Reopen(*editors[i], *plugins[i]);
    const std::vector<std::uint32_t> expected = DriveOnScreen(*editors[i]);
    // Each instance has its own value: alike pictures would mean the capture shows no knob.
    EXPECT_TRUE(expected != previous) << "editors " << i - 1 << " and " << i << " look alike";
    previous = expected;
    if (live != expected) {
      const std::string name = "editor_lifetime_drive_" + std::to_string(i) + ".png";
      kestrum::host::WritePng(name, kDriveWidth, kDriveHeight, live);
      ADD_FAILURE() << "editor " << i << " shows another Drive than a fresh editor of its instance (kept in " << name
                    << ")";
    }
  }
}

}  // namespace

// The library is loaded once for the whole run, as a host loads the plug-in's DLL.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  LibraryAttach();
  const int result = RUN_ALL_TESTS();
  LibraryDetach();
  return result;
}
