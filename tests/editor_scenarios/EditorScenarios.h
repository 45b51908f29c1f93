// The editor as a host and a user meet it, written once for every back end: the built plug-in
// loaded through its entry, its editor opened in our host's window (tools/host's
// EditorHostWindow) and driven with real input (xdotool), checked through what the host sees
// (parameters, automation and gesture calls, the program chunk) and what the screen shows. A back
// end's driver (EditorDriverWin32.cpp: the DLL under Wine; EditorDriverX11.cpp: the .so on
// Xvfb) places the host's window, sends the input and looks at the pointer; the scenarios are in
// EditorScenarios.cpp, the back ends' own cases beside their drivers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/EditorHostWindow.h"
#include "tests/support/EditorLayoutRows.h"
#include "tests/support/Expectations.h"
#include "tests/support/PluginUnderTest.h"

namespace kestrum::suite {

using host::EditorHostWindow;
using host::WindowPoint;

// A rectangle of the editor's client area, and where the layout table puts the controls.
struct Area {
  int x, y, width, height;
};
Area AreaOf(const editor_layout::TRow& row);
Area KnobOf(VstInt32 index);
Area ReadoutOf(VstInt32 index);
// A knob's turning centre, a button's middle.
WindowPoint CentreOf(const Area& area);

// What the screen shows of an editor, 0x00RRGGBB row by row.
struct Screen {
  int width = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(WindowPoint p) const { return pixels[static_cast<std::size_t>(p.y * width + p.x)]; }
  std::vector<std::uint32_t> Of(const Area& area) const;
};
Screen Capture(const EditorHostWindow& editor);

// What a back end does for the scenarios.
class EditorDriver {
 public:
  virtual ~EditorDriver() = default;
  // Around every scenario; the back end's own checks go in After.
  virtual void Before() {}
  virtual void After() {}
  // Moves the host window's frame to this place of the screen.
  virtual void Place(EditorHostWindow& editor, WindowPoint frame) = 0;
  // How long to pump between two looks at an editor that is still appearing.
  virtual int PaintMs() const = 0;
  // Runs xdotool with these arguments until it has sent its input, the window pumped meanwhile;
  // a missing or stuck xdotool fails the scenario.
  virtual void Xdotool(EditorHostWindow& editor, const std::string& actions) = 0;
  // The pointer on the screen: whether it shows nothing, and where it is.
  virtual bool CursorHidden() const = 0;
  virtual WindowPoint Pointer() const = 0;
};

// The linked back end's driver.
EditorDriver& Driver();

class EditorScenarioTest : public PluginTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens the instance's editor with its host window's frame at this place of the screen and
  // lets it paint: done once two looks a moment apart agree and show more than one colour.
  std::unique_ptr<EditorHostWindow> Open(host::PluginInstance& instance, WindowPoint at = {0, 0},
                                         int idleHz = EditorHostWindow::kDefaultIdleHz);
  // Real input to an editor (by default the test's), then the time a hand leaves it.
  void Input(const std::string& actions, EditorHostWindow* editor = nullptr);
  // xdotool's move to a point of an editor's client area.
  std::string MoveTo(WindowPoint p, const EditorHostWindow* editor = nullptr) const;
  // Pumps until the condition holds or a bound generous enough for a loaded machine passes;
  // the caller's own checks tell which.
  void PumpUntil(const std::function<bool()>& condition);

  static int Units(const host::PluginInstance& instance, VstInt32 index);
  std::int32_t Model() const;
  // The audioMasterAutomate calls of the test's instance, and its gesture calls as "B0 A0 E0".
  std::vector<host::HostCall> Notices() const { return host_.automation(plugin_->effect()); }
  std::string Gestures() const;
  // Every gesture the host saw (since its calls were last cleared) began before it ended and
  // ended before the editor closed, on every parameter.
  void ExpectGesturesBalanced() const;
  // Every edit report (automate, begin, end) since the calls were last cleared came on thread.
  void ExpectEditReportsOn(std::thread::id thread) const;
  // Lets the open editor settle (two looks a moment apart agree), then closes it and opens a
  // fresh one, which must show the same: no change went missing on the way to the screen.
  void ExpectAFreshEditorShowsTheSame(const char* after);

  std::unique_ptr<EditorHostWindow> editor_;
  bool fallbackExpected_ = false;  // the test runs an editor without idle calls
};

}  // namespace kestrum::suite
