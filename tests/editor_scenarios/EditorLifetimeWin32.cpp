// The editor's lifetime on Windows (EditorLifetime.h), and its own cases: a parent window
// destroyed before the close, requests out of order, the skin decoded once per library. The
// plug-in runs in-process (its main linked in), because only there can the toolkit's own counts
// of the system objects it made be read (under Wine the system's own counts answer 0); with the
// process's private memory and the C heap they prove that nothing stays behind.
//
//   editor_lifetime_tests, run by scripts/wine-run --x11 (real windows on a private display).
#include <windows.h>
// psapi.h needs the types windows.h declares.
#include <psapi.h>
#include <malloc.h>

#include <array>
#include <cstdio>

#include "frame/PluginEntry.h"
#include "gui/SystemObjectCount.h"
#include "tests/editor_scenarios/EditorLifetime.h"
#include "tests/support/TestHost.h"

namespace kestrum::suite {
namespace {

constexpr VstInt32 kDrive = 0;
constexpr int kKinds = static_cast<int>(TSystemObjectKind::Count);
const char* const kKindNames[] = {"device contexts", "bitmaps", "pens",    "brushes", "fonts",
                                  "regions",         "windows", "timers", "displays"};
static_assert(sizeof(kKindNames) / sizeof(kKindNames[0]) == kKinds, "a name for every kind");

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

class LifetimeDriverWin32 final : public LifetimeDriver {
 public:
  // Whatever a case did to the library, the next one finds it loaded.
  void After() override {
    if (!EffectDataModule()) LibraryAttach();
  }
  std::unique_ptr<host::HostCallback> NewHost() override { return std::make_unique<TTestHost>(); }
  std::unique_ptr<PluginInstance> NewInstance(host::HostCallback& host) override {
    return std::make_unique<PluginInstance>(InProcessEntry, "in-process main", host);
  }
  // The live system objects of every kind, the private memory and the heap.
  TLeftBehind Look() override {
    TLeftBehind look;
    for (int kind = 0; kind < kKinds; ++kind)
      look.Counts.emplace_back(kKindNames[kind], TSystemObjectCount::Live(static_cast<TSystemObjectKind>(kind)));
    look.HeapBytes = HeapInUse();
    look.MemoryKiB = PrivateBytes() / 1024;
    return look;
  }
  void Place(EditorHostWindow& editor, WindowPoint frame) override {
    SetWindowPos(static_cast<HWND>(editor.Handle()), HWND_TOP, frame.x, frame.y, 0, 0, SWP_NOSIZE);
  }
  void ReleaseLeftButton() override {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &input, sizeof input);
  }
};

class EditorLifetimeWin32Test : public EditorLifetimeTest {
 protected:
  std::vector<std::string>& Messages() { return static_cast<TTestHost&>(*Host).Messages; }
};

TEST_F(EditorLifetimeWin32Test, ParentDestroyedBeforeCloseLeavesNothingAndTheEditorReopens) {
  std::unique_ptr<PluginInstance> plugin = PlayingInstance();
  {
    EditorHostWindow frame(*plugin);
    const TLeftBehind baseline = WarmedUp(frame, *plugin);
    ASSERT_EQ(plugin->dispatch(effEditOpen, 0, 0, frame.Handle()), 1);
    frame.Pump(kPaintMs);
    // The editor's window goes with its parent.
    DestroyWindow(static_cast<HWND>(frame.Handle()));
    // A change and an idle call reaching an editor whose window is gone.
    plugin->setParameter(kDrive, 0.9f);
    EXPECT_EQ(plugin->dispatch(effEditIdle), 0);
    EXPECT_EQ(plugin->dispatch(effEditClose), 0);
    EXPECT_EQ(Lifetime().Look(), baseline);

    EditorHostWindow newFrame(*plugin);
    newFrame.Pump(kPaintMs);
    EXPECT_EQ(plugin->dispatch(effEditClose), 0);
    EXPECT_EQ(Lifetime().Look(), baseline);
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(EditorLifetimeWin32Test, RequestsOutOfOrderOrWithoutAUsableWindowLeaveNothing) {
  std::unique_ptr<PluginInstance> plugin = PlayingInstance();
  EditorHostWindow frame(*plugin);
  const TLeftBehind baseline = WarmedUp(frame, *plugin);
  EXPECT_EQ(plugin->dispatch(effEditClose), 0) << "closing a closed editor";
  EXPECT_EQ(plugin->dispatch(effEditIdle), 0) << "idle without an editor";
  EXPECT_EQ(plugin->dispatch(effEditGetRect, 0, 0, nullptr), 0);

  HWND dead = CreateWindowExA(0, "STATIC", "gone", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  DestroyWindow(dead);
  for (void* parent : {static_cast<void*>(nullptr), static_cast<void*>(dead)}) {
    EXPECT_EQ(plugin->dispatch(effEditOpen, 0, 0, parent), 0) << parent;
    EXPECT_EQ(Lifetime().Look(), baseline) << parent;
    EXPECT_EQ(plugin->dispatch(effEditIdle), 0);
    EXPECT_EQ(plugin->dispatch(effEditClose), 0);
  }
  ASSERT_EQ(Messages().size(), 2u);
  for (const std::string& text : Messages()) EXPECT_NE(text.find("(14 0 0)"), std::string::npos) << text;

  Reopen(frame, *plugin);
  EXPECT_EQ(plugin->dispatch(effEditClose), 0);
  EXPECT_EQ(plugin->dispatch(effEditClose), 0) << "closing twice";
  EXPECT_EQ(Lifetime().Look(), baseline);
}

TEST_F(EditorLifetimeWin32Test, SkinIsDecodedOnceForAllEditorsAndGoesWithTheLibrary) {
  constexpr int kInstances = 4;
  constexpr int kBackBuffer = 1;
  const auto bitmaps = [] { return TSystemObjectCount::Live(TSystemObjectKind::Bitmap); };
  // A freshly loaded library: no picture decoded yet.
  LibraryDetach();
  LibraryAttach();
  const TLeftBehind loaded = Lifetime().Look();
  std::vector<std::unique_ptr<PluginInstance>> plugins;
  std::vector<std::unique_ptr<EditorHostWindow>> editors;
  int32_t made[kInstances + 1] = {bitmaps()};
  for (int i = 0; i < kInstances; ++i) {
    plugins.push_back(PlayingInstance());
    editors.push_back(std::make_unique<EditorHostWindow>(*plugins.back()));
    editors.back()->Pump(kPaintMs);
    made[i + 1] = bitmaps();
  }
  const int32_t skin = made[1] - made[0] - kBackBuffer;
  std::printf("figure: the first editor made %d bitmaps, the next ones %d, %d and %d\n", made[1] - made[0],
              made[2] - made[1], made[3] - made[2], made[4] - made[3]);
  EXPECT_GT(skin, 0);
  for (int i = 2; i <= kInstances; ++i) EXPECT_EQ(made[i] - made[i - 1], kBackBuffer) << "editor " << i;

  editors.clear();
  plugins.clear();
  EXPECT_EQ(bitmaps(), made[0] + skin) << "the skin stays while the library is loaded";
  LibraryDetach();
  EXPECT_EQ(Lifetime().Look(), loaded);
  LibraryAttach();
}

}  // namespace

LifetimeDriver& Lifetime() {
  static LifetimeDriverWin32 driver;
  return driver;
}

}  // namespace kestrum::suite

// The library is loaded once for the whole run, as a host loads the plug-in's DLL.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  LibraryAttach();
  const int result = RUN_ALL_TESTS();
  LibraryDetach();
  return result;
}
