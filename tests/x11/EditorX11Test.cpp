// The Linux editor's own cases, beside the scenarios every back end runs (tests/editor_scenarios):
// the host's idle calls and the fallback thread, host windows hidden or destroyed during a drag,
// killed connections and parents that are no windows, a host exiting with the editor open. Run
// by the X11 driver in editor_x11_tests.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/GestureText.h"
#include "tests/editor_scenarios/EditorDriverX11.h"

namespace kestrum::suite {
namespace {

class EditorX11Test : public EditorScenarioTest {
 protected:
  static int ThreadCount() {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) count += task.is_directory();
    return count;
  }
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
    c.tearDown(DriverX11().Probe(), EditorDriverX11::Id(*editor_));
    XSync(DriverX11().Probe(), False);
    PumpUntil([&] { return Gestures() == "B0 A0 E0"; });
    EXPECT_EQ(Gestures(), "B0 A0 E0") << "the drag ends with its window " << c.what;
    // A host whose window is gone stops idling (ours does): the fallback then ends the drag.
    if (c.tearDown == XUnmapWindow) ExpectEditReportsOn(std::this_thread::get_id());
    Input("mouseup 1");
    editor_.reset();  // effEditClose
    EXPECT_FALSE(Driver().CursorHidden()) << c.what;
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
  Display* probe = DriverX11().Probe();
  const Window editorWindow = DriverX11().EditorOf(*editor_);
  ASSERT_NE(editorWindow, 0u);
  XKillClient(probe, editorWindow);
  XSync(probe, False);
  editor_->Pump(300);
  EXPECT_EQ(DriverX11().EditorOf(*editor_), 0u) << "the killed client's window went with it";
  editor_.reset();

  // Parents that are no windows are refused.
  const Window gone = XCreateSimpleWindow(probe, DefaultRootWindow(probe), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(probe, gone);
  XSync(probe, False);
  for (const Window parent : {gone, Window{0x1FFFFFFF}}) {
    EXPECT_EQ(plugin().dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent)), 0) << parent;
    plugin().dispatch(effEditClose);
  }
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

}  // namespace
}  // namespace kestrum::suite
