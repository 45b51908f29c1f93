// The editor's scenarios, run on every back end by its driver (EditorScenarios.h). A failed
// picture probe keeps the screen as <test name>.png in the suite's working directory.
#include "tests/editor_scenarios/EditorScenarios.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "common/LittleEndian.h"
#include "frame/DAEffectX.h"
#include "host/PngFile.h"
#include "tests/support/GestureText.h"

namespace kestrum::suite {

// Copies the layout row's left, top, width and height into an Area, so layout rows and screen
// probes share one rectangle type.
Area AreaOf(const editor_layout::TRow& row) { return {row.Left, row.Top, row.Width, row.Height}; }
// Looks up the Knob row named after the parameter's name; index must be a valid position in
// kParameters. ReadoutOf does the same for the parameter's ValueText row.
Area KnobOf(VstInt32 index) { return AreaOf(editor_layout::RowOf(editor_layout::TKind::Knob, kParameters[index].name)); }
Area ReadoutOf(VstInt32 index) {
  return AreaOf(editor_layout::RowOf(editor_layout::TKind::ValueText, kParameters[index].name));
}
// Integer halves, rounded down: a 65x65 area at 10,20 gives 42,52.
WindowPoint CentreOf(const Area& a) { return {a.x + a.width / 2, a.y + a.height / 2}; }

// Gathers the area's pixels row by row into one vector. Each row starts at y * width + x, so a 2x2
// area at 3,1 on a screen 10 wide takes indices 13, 14, 23 and 24. No clipping is done, so the
// area must lie inside the screen. Two screens compare like for like only when their widths match.
std::vector<std::uint32_t> Screen::Of(const Area& a) const {
  std::vector<std::uint32_t> part;
  for (int y = a.y; y < a.y + a.height; ++y)
    part.insert(part.end(), pixels.begin() + y * width + a.x, pixels.begin() + y * width + a.x + a.width);
  return part;
}

// Only the width is stored; readers such as Keep derive the row count as pixels / width.
Screen Capture(const EditorHostWindow& editor) { return {editor.Width(), editor.CaptureClient()}; }

// The driver's Before runs before the plug-in is loaded. The editor opens only if the base SetUp
// had no fatal failure, so a failed load never reaches Open.
void EditorScenarioTest::SetUp() {
  Driver().Before();
  PluginTest::SetUp();
  if (!HasFatalFailure()) editor_ = Open(plugin());
}

// The editor is destroyed first, so gestures that closing ends are recorded before the balance
// check. The checks run only while an instance exists. The driver's After runs before the base
// TearDown unloads the plug-in.
void EditorScenarioTest::TearDown() {
  editor_.reset();
  if (plugin_) {
    ExpectGesturesBalanced();
    // The window's events run on the host's thread (the test's), and so does every report.
    if (!fallbackExpected_) ExpectEditReportsOn(std::this_thread::get_id());
  }
  Driver().After();
  PluginTest::TearDown();
}

std::unique_ptr<EditorHostWindow> EditorScenarioTest::Open(host::PluginInstance& instance, WindowPoint at,
                                                           int idleHz) {
  // Each look pumps for PaintMs and then captures the client area. Up to 50 looks are taken.
  auto editor = std::make_unique<EditorHostWindow>(instance, idleHz);
  Driver().Place(*editor, at);
  std::vector<std::uint32_t> last;
  for (int look = 0; look < 50; ++look) {
    editor->Pump(Driver().PaintMs());
    std::vector<std::uint32_t> now = editor->CaptureClient();
    // adjacent_find with not_equal_to finds two neighbouring pixels that differ, meaning more than
    // one colour is on screen; a blank or single-colour client never counts as drawn.
    const bool drawn = std::adjacent_find(now.begin(), now.end(), std::not_equal_to<>()) != now.end();
    // On the first look last is empty, so at least two looks are needed. If the picture never
    // settles within 50 looks, the editor is returned anyway and the caller's probes decide.
    if (drawn && now == last) break;
    last = std::move(now);
  }
  return editor;
}

void EditorScenarioTest::Input(const std::string& actions, EditorHostWindow* editor) {
  // A null editor means the test's own editor_.
  EditorHostWindow& target = editor ? *editor : *editor_;
  Driver().Xdotool(target, actions);
  // Gives the window 150 ms to handle the input before the caller looks.
  target.Pump(150);
}

std::string EditorScenarioTest::MoveTo(WindowPoint p, const EditorHostWindow* editor) const {
  // Client coordinates become screen coordinates: with origin 100,50 the point 10,20 becomes
  // "mousemove 110 70". The spaces around the command let it be joined to further xdotool actions.
  const WindowPoint origin = (editor ? *editor : *editor_).ClientOrigin();
  return " mousemove " + std::to_string(origin.x + p.x) + " " + std::to_string(origin.y + p.y) + " ";
}

void EditorScenarioTest::PumpUntil(const std::function<bool()>& condition) {
  // The condition is tested before each 20 ms pump, so a condition that already holds pumps
  // nothing. Only editor_ is pumped, never a second editor.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition() && std::chrono::steady_clock::now() < end) editor_->Pump(20);
}

int EditorScenarioTest::Units(const host::PluginInstance& instance, VstInt32 index) {
  // Scales to millionths and rounds, so float steps compare as exact integers: 0.51f gives 510000
  // despite the float error.
  return static_cast<int>(std::lround(instance.parameter(index) * 1000000));
}

std::int32_t EditorScenarioTest::Model() const {
  const std::vector<std::uint8_t> bytes = plugin_->chunk(host::ChunkKind::Program);
  // A chunk of any other size yields -1, which matches no model a test expects. Otherwise the
  // model is the little-endian int at the layout's model offset.
  return bytes.size() == kProgramChunkSize ? LittleEndian::LoadInt(&bytes[ChunkLayout::kModelOffset]) : -1;
}

std::string EditorScenarioTest::Gestures() const { return GestureText(host_, plugin_->effect()); }

void EditorScenarioTest::ExpectGesturesBalanced() const {
  // Open-gesture count per parameter index, in the order the host recorded the calls.
  std::map<VstInt32, int> open;
  for (const host::HostCall& call : host_.gestures(plugin_->effect())) {
    if (call.opcode == audioMasterBeginEdit) ++open[call.index];
    if (call.opcode == audioMasterEndEdit) {
      // The post-decrement compares the count from before this end, so an end without a begin
      // fails here. It also leaves -1 behind, which the check below reports too.
      EXPECT_GT(open[call.index]--, 0) << "an end without a begin: " << Gestures();
    }
  }
  // Any count still above zero is a begin that never got its end.
  for (const auto& [index, count] : open) {
    EXPECT_EQ(count, 0) << "gestures left open on " << index << ": " << Gestures();
  }
}

void EditorScenarioTest::ExpectEditReportsOn(std::thread::id thread) const {
  // Passes only when no automate, begin or end report arrived on any thread other than the given
  // one.
  EXPECT_EQ(EditReportsOffThread(host_, plugin_->effect(), thread), 0) << "edit reports on another thread";
}

namespace {

// Keeps the screen a probe failed on, named after the test.
std::string Keep(const Screen& screen) {
  // The file is named after the current gtest test name and written to the working directory. A
  // second failure in the same test overwrites the first.
  const std::string name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png";
  // The height is recovered as the pixel count divided by the width.
  host::WritePng(name, screen.width, static_cast<int>(screen.pixels.size()) / screen.width, screen.pixels);
  return " (the screen is in " + name + ")";
}

// Formats an area as, for example, "65x65 at 10,20".
std::string AreaText(const Area& a) {
  return std::to_string(a.width) + "x" + std::to_string(a.height) + " at " + std::to_string(a.x) + "," +
         std::to_string(a.y);
}

::testing::AssertionResult Same(const Screen& before, const Screen& after, const Area& area) {
  // Compares only the given area. On failure the message names the area and keeps the later screen
  // as a picture.
  if (before.Of(area) == after.Of(area)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << AreaText(area) << " changed" << Keep(after);
}

::testing::AssertionResult Changed(const Screen& before, const Screen& after, const Area& area) {
  // The opposite probe: it passes when any pixel in the area differs.
  if (before.Of(area) != after.Of(area)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << AreaText(area) << " still looks as before" << Keep(after);
}

}  // namespace

void EditorScenarioTest::ExpectAFreshEditorShowsTheSame(const char* after) {
  // Takes looks 100 ms apart, at most 20 of them, until two successive captures agree. Only then
  // is the editor closed, so a change still being painted is not mistaken for a lost one.
  Screen settled = Capture(*editor_);
  for (int look = 0; look < 20; ++look) {
    editor_->Pump(100);
    Screen now = Capture(*editor_);
    if (now.pixels == settled.pixels) break;
    settled = std::move(now);
  }
  // The old editor is destroyed before the new one opens on the same instance.
  editor_.reset();
  editor_ = Open(plugin());
  // The comparison covers the GraphicCanvas1 row's area, which the scenarios treat as the whole
  // client area.
  EXPECT_TRUE(Same(settled, Capture(*editor_), AreaOf(editor_layout::Row("GraphicCanvas1"))))
      << "after " << after << ", a fresh editor shows the same";
}

namespace {

// These namespace-scope areas are computed from the layout table during static initialization.
const Area kClient = AreaOf(editor_layout::Row("GraphicCanvas1"));
const Area kSelector = AreaOf(editor_layout::Row("ButtonModel"));
using editor_layout::kPopupRow;
// The list has the selector's x and width, starts at PopupTop and gives each model one kPopupRow
// of height.
const Area kPopup{kSelector.x, editor_layout::PopupTop(), kSelector.width, kModelCount * kPopupRow};
const Area kCopy = AreaOf(editor_layout::Row("ButtonCpy")), kXchg = AreaOf(editor_layout::Row("ButtonXchg")),
           kReset = AreaOf(editor_layout::Row("ButtonReset"));
// The "i" in the top-right corner, and the help panel it shows over the top of the editor.
const Area kInfoCorner = AreaOf(editor_layout::Row("GraphicImage2"));
// The help panel's height; the panel test probes its corners 10 pixels in from 0 and from this
// height.
constexpr int kInfoPanelHeight = 280;
// The colour the model-list test expects at every row's probe point.
constexpr std::uint32_t kSilver = 0xC0C0C0;
// The parameter index the double-click and Reset cases use for "EQ 1 Q".
constexpr VstInt32 kEq1Q = 4;
// The knob width that the first scenario treats as big (120 frames); any other knob is treated as
// having 60 frames.
constexpr int kBigKnob = 65;

// The declared defaults (what a double-click and Reset restore), as integers with their minimum.
constexpr int kRangeMax = 1000000;
// One entry per parameter. The bandwidth indices (4, 7, 10, 13, 16) count from a minimum of 1
// rather than 0.
constexpr int kDefaults[kParameterCount] = {500000, 500000, 300000, 500000, 200000, 400000, 500000, 200000, 500000,
                                            500000, 200000, 600000, 500000, 200000, 700000, 0,      1,      0};
bool IsBandwidth(VstInt32 index) { return index == 4 || index == 7 || index == 10 || index == 13 || index == 16; }
// Maps a default onto 0 to 1 over its range. Index 0 gives 500000 / 1000000 = 0.5. Index 4 gives
// (200000 - 1) / 999999 ≈ 0.2. Index 16 gives (1 - 1) / 999999 = 0.
float DefaultValue(VstInt32 index) {
  const double min = IsBandwidth(index) ? 1 : 0;
  return static_cast<float>((kDefaults[index] - min) / (kRangeMax - min));
}

using EditorScenario = EditorScenarioTest;

TEST_F(EditorScenario, OpensAtItsParametersAndShowsHostChangesWhateverTheIdleRate) {
  // A program far from the defaults, in place before the editor opens.
  editor_.reset();
  // The program is set while no editor is open, so the editor must read it when it opens rather
  // than learn of it by change.
  plugin().setProgram(12);
  editor_ = Open(plugin());
  const Screen opened = Capture(*editor_);

  // Every knob moved one and a half frame steps (120 frames on a big knob, 60 on a small one),
  // away from the nearer end, and back.
  std::vector<float> values;
  std::vector<std::string> texts;
  for (VstInt32 i = 0; i < kParameterCount; ++i) {
    values.push_back(plugin().parameter(i));
    texts.push_back(plugin().parameterDisplay(i));
    // A step of 1.5 frames: 1.5 / 119 ≈ 0.0126 on a big knob, 1.5 / 59 ≈ 0.0254 on a small one.
    // Moving toward the middle keeps the value from clamping at either end.
    const float step = 1.5f / (KnobOf(i).width == kBigKnob ? 119 : 59);
    plugin().setParameter(i, values[i] < 0.5f ? values[i] + step : values[i] - step);
  }
  editor_->Pump(300);
  const Screen moved = Capture(*editor_);
  for (VstInt32 i = 0; i < kParameterCount; ++i) {
    EXPECT_TRUE(Changed(opened, moved, KnobOf(i))) << kParameters[i].name << "'s knob";
    // A readout is probed only if its text changed, since a small move can round to the same text.
    if (plugin().parameterDisplay(i) != texts[i]) {
      EXPECT_TRUE(Changed(opened, moved, ReadoutOf(i))) << kParameters[i].name << "'s readout";
    }
  }
  for (VstInt32 i = 0; i < kParameterCount; ++i) plugin().setParameter(i, values[i]);
  editor_->Pump(300);
  // Exact equality holds because the same float read earlier is written back.
  for (VstInt32 i = 0; i < kParameterCount; ++i) ASSERT_EQ(plugin().parameter(i), values[i]);
  EXPECT_TRUE(Same(opened, Capture(*editor_), kClient)) << "the opened editor showed the values of then";

  for (const int idleHz : {30, 0}) {
    SCOPED_TRACE("effEditIdle " + std::to_string(idleHz) + " times a second");
    editor_.reset();
    // The editor is reopened with idle calls at 30 Hz and then with none (0), and must show the
    // same picture either way.
    editor_ = Open(plugin(), {0, 0}, idleHz);
    ASSERT_TRUE(Same(opened, Capture(*editor_), kClient)) << "opened again, the same picture";
    // Automation from another thread while the host's thread only pumps its window.
    std::thread automation([this] {
      for (int step = 1; step <= 20; ++step) {
        plugin().setParameter(kDrive, 0.5f + 0.02f * step);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    Screen now = opened;
    // Waits until both Drive's knob and its readout differ from the opened picture. now keeps the
    // last capture for the checks that follow.
    PumpUntil([&] {
      now = Capture(*editor_);
      return now.Of(KnobOf(kDrive)) != opened.Of(KnobOf(kDrive)) &&
             now.Of(ReadoutOf(kDrive)) != opened.Of(ReadoutOf(kDrive));
    });
    // Joined before the fresh-editor check, so no automation lands while that check compares
    // pictures.
    automation.join();
    EXPECT_TRUE(Changed(opened, now, KnobOf(kDrive)));
    EXPECT_TRUE(Changed(opened, now, ReadoutOf(kDrive)));
    ExpectAFreshEditorShowsTheSame("automation");

    plugin().setParameter(kDrive, values[kDrive]);
    // After Drive is restored, pumping continues until the whole capture matches the opened
    // picture again.
    PumpUntil([&] { return Capture(*editor_).pixels == opened.pixels; });
    EXPECT_TRUE(Same(opened, Capture(*editor_), kClient)) << "back at the first value, the first picture";
  }
}

TEST_F(EditorScenario, DragTurnsAKnobByPixelsWithThePointerHiddenAndHeld) {
  const WindowPoint centre = CentreOf(KnobOf(kDrive));
  const WindowPoint origin = editor_->ClientOrigin();
  // The press point in screen coordinates, which is where the driver's pointer is compared.
  const WindowPoint held{origin.x + centre.x, origin.y + centre.y};
  const auto expectHeld = [&](const std::string& when) {
    const WindowPoint pointer = Driver().Pointer();
    EXPECT_EQ(pointer.x, held.x) << when;
    EXPECT_EQ(pointer.y, held.y) << "the pointer is held at the press point, " << when;
  };
  ASSERT_EQ(Units(plugin(), kDrive), 500000);
  host_.clearCalls();
  Input(MoveTo(centre) + "mousedown 1");
  // Each step: a move relative to the press point, with or without the right button, and the
  // value it leaves (1000 units a pixel, 100 with the right button held).
  struct Step {
    const char* action;
    int dy, units;
  };
  // Traced from 500000: up 10 px gives +10000 = 510000; down 4 gives -4000 = 506000; with the
  // right button held, up 10 gives +1000 = 507000; after its release, down 2 gives -2000 = 505000.
  // Each dy counts from the press point, where the pointer is put back after every move.
  const Step steps[] = {{"", -10, 510000}, {"", 4, 506000}, {"mousedown 3", -10, 507000}, {"mouseup 3", 2, 505000}};
  for (const Step& step : steps) {
    const std::string when = std::string("after ") + step.action + " " + std::to_string(step.dy);
    if (*step.action) Input(step.action);
    Input(MoveTo({centre.x, centre.y + step.dy}));
    PumpUntil([&] { return Units(plugin(), kDrive) == step.units; });
    EXPECT_EQ(Units(plugin(), kDrive), step.units) << when;
    // True only for the first step.
    if (&step == steps) {
      EXPECT_EQ(Notices().size(), 1u) << "one notice for the first move";
    }
    EXPECT_TRUE(Driver().CursorHidden()) << "the pointer hides during the drag, " << when;
    expectHeld(when);
  }

  // Every move is put back, so the drag never runs out of room; the range does.
  for (int i = 0; i < 12; ++i) Input(MoveTo({centre.x, centre.y - 50}));
  EXPECT_EQ(Units(plugin(), kDrive), kRangeMax);
  const std::size_t noticesAtTheEnd = Notices().size();
  const Screen atTheEnd = Capture(*editor_);
  Input(MoveTo({centre.x, centre.y - 50}));
  EXPECT_EQ(Units(plugin(), kDrive), kRangeMax);
  // A move at the end of the range must add no automation notice and leave the knob's picture
  // unchanged.
  EXPECT_EQ(Notices().size(), noticesAtTheEnd) << "nothing changed at the end of the range, nothing to tell";
  EXPECT_TRUE(Same(atTheEnd, Capture(*editor_), KnobOf(kDrive)));

  Input("mouseup 1");
  EXPECT_FALSE(Driver().CursorHidden());
  // The pointer shows again after the release but stays at the press point.
  expectHeld("after the release");
  // What the host was told is what the parameter became, in one gesture from press to release.
  const std::vector<host::HostCall> notices = Notices();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().index, kDrive);
  // The last notice carries the final value, 1.0.
  EXPECT_EQ(notices.back().opt, 1.0f);
  // A single begin and a single end for parameter 0 across the whole drag, with its automation
  // between them.
  EXPECT_EQ(Gestures(), "B0 A0 E0");
}

TEST_F(EditorScenario, WheelAndDoubleClickChangeAKnobInOneGestureEach) {
  struct Case {
    const char* what;
    VstInt32 param;
    const char* actions;
    float value;
    const char* gestures;  // null: not looked at
    std::size_t notices;
  };
  // "Drive" starts at 500000: a notch is its fast step (1000), with Ctrl its fine one (100).
  // Program 0 differs from the declared defaults in "EQ 1 Q" only; a double-click restores it. A
  // double-click's first click only touches the knob.
  const Case cases[] = {
      {"a wheel notch up", kDrive, "click 4", 0.501f, "B0 A0 E0", 1},
      {"two notches down", kDrive, "click --repeat 2 --delay 40 5", 0.498f, "B0 A0 E0", 2},
      {"a notch down with Ctrl", kDrive, "keydown ctrl click 5 keyup ctrl", 0.4999f, "B0 A0 E0", 1},
      {"a double-click", kEq1Q, "click --repeat 2 --delay 80 1", DefaultValue(kEq1Q), "B4 E4 B4 A4 E4", 1},
      {"a double-click on a knob at its default", kDrive, "click --repeat 2 --delay 80 1", 0.5f, nullptr, 0},
  };
  for (const Case& c : cases) {
    // Drive is set back to 0.5 before every case, so each case's expected value counts from the
    // same start.
    plugin().setParameter(kDrive, 0.5f);
    editor_->Pump(50);
    if (c.notices) {
      // A case that expects notices must start away from its target; otherwise the input could do
      // nothing and still pass.
      ASSERT_NE(plugin().parameter(c.param), c.value) << c.what;
    }
    host_.clearCalls();
    Input(MoveTo(CentreOf(KnobOf(c.param))) + c.actions);
    // A burst of wheel notches ends its gesture once the wheel rests.
    if (c.gestures) PumpUntil([&] { return Gestures() == c.gestures; });
    EXPECT_FLOAT_EQ(plugin().parameter(c.param), c.value) << c.what;
    if (c.gestures) {
      EXPECT_EQ(Gestures(), c.gestures) << c.what;
    }
    const std::vector<host::HostCall> notices = Notices();
    // Two notches make two notices. The double-click on Drive, already at its default, must make
    // none.
    ASSERT_EQ(notices.size(), c.notices) << c.what;
    if (c.notices) {
      EXPECT_EQ(notices.back().index, c.param) << c.what;
      EXPECT_FLOAT_EQ(notices.back().opt, c.value) << c.what << ": the host is told the new value";
    }
  }
}

TEST_F(EditorScenario, AnEditorClosedMidDragOrMidWheelBurstEndsItsGesture) {
  const WindowPoint centre = CentreOf(KnobOf(kDrive));
  struct Case {
    const char* what;
    const char* actions;
    int dy;  // then a move this far from the press point with the button held
    const char* release;
  };
  const Case cases[] = {{"a drag", "mousedown 1", -10, "mouseup 1"},
                        {"a burst of wheel notches (ended once the wheel rests)", "click 4", 0, ""}};
  for (const Case& c : cases) {
    if (!editor_) editor_ = Open(plugin());
    plugin().setParameter(kDrive, 0.5f);
    host_.clearCalls();
    // The input goes straight to the driver without Input's 150 ms pump, so the gesture is still
    // under way when the close comes.
    Driver().Xdotool(*editor_, MoveTo(centre) + c.actions);
    // The drag case adds a move; the wheel case has dy 0 and adds none.
    if (c.dy) Input(MoveTo({centre.x, centre.y + c.dy}));
    editor_->Pump(50);
    ASSERT_EQ(Gestures(), "B0 A0") << c.what << " under way";
    // The host's window stays while the editor in it closes.
    EXPECT_EQ(plugin().dispatch(effEditClose), 0);
    EXPECT_EQ(Gestures(), "B0 A0 E0") << c.what << " ends with the editor";
    // The release reaches the still-open host window after the editor inside it has closed.
    if (*c.release) Driver().Xdotool(*editor_, c.release);
    // The next case reopens the editor at the top of the loop.
    editor_.reset();
  }
}

TEST_F(EditorScenario, ModelListOpensAboveTheSelectorSortedAndPicksOnRelease) {
  const Screen before = Capture(*editor_);
  Input(MoveTo(CentreOf(kSelector)) + "mousedown 1");
  // Probes 2 px inside the list's left edge, at the vertical middle of the given row.
  const auto rowCentre = [](int row) { return WindowPoint{kPopup.x + 2, kPopup.y + row * kPopupRow + kPopupRow / 2}; };
  Screen open = before;
  PumpUntil([&] {
    open = Capture(*editor_);
    // Waits until the first and the last row are silver, meaning the whole list is drawn.
    return open.At(rowCentre(0)) == kSilver && open.At(rowCentre(kModelCount - 1)) == kSilver;
  });
  // Nine silver rows end at the selector's top; nothing above them changes.
  for (int row = 0; row < kModelCount; ++row) {
    EXPECT_EQ(open.At(rowCentre(row)), kSilver) << "row " << row << Keep(open);
  }
  // Everything from the top of the client down to the list's top, across the list's width, must
  // stay unchanged.
  EXPECT_TRUE(Same(before, open, {kPopup.x, 0, kPopup.width, kPopup.y}));

  // Sorted by name, the 8th row is "Tube 2", model 8.
  Input(MoveTo({CentreOf(kSelector).x, rowCentre(7).y}) + "mouseup 1");
  PumpUntil([&] { return Model() == 8; });
  EXPECT_EQ(Model(), 8);
  Screen chosen = Capture(*editor_);
  // The assignment inside the condition keeps the last capture for the checks below.
  PumpUntil([&] { return (chosen = Capture(*editor_)).Of(kPopup) == before.Of(kPopup); });
  EXPECT_TRUE(Same(before, chosen, kPopup)) << "the list leaves nothing behind";
  EXPECT_TRUE(Changed(before, chosen, kSelector)) << "the selector names the new model";

  // Released beside every row, the list closes without a choice.
  Input(MoveTo(CentreOf(kSelector)) + "mousedown 1");
  // A release at 370,140 is meant to fall beside the list's rows and choose nothing.
  Input(MoveTo({370, 140}) + "mouseup 1");
  editor_->Pump(200);
  EXPECT_EQ(Model(), 8);
  EXPECT_TRUE(Same(chosen, Capture(*editor_), kClient));
  ExpectAFreshEditorShowsTheSame("a model picked");
}

TEST_F(EditorScenario, CopyExchangeAndResetWorkOnTheLiveSettingsInOneGestureEach) {
  // Program 12 differs from the defaults, so Reset has values and a model to restore.
  plugin().setProgram(12);  // far from the defaults, with model 3
  editor_->Pump(200);
  const float copied = plugin().parameter(kDrive);
  // Each press: the button, Drive afterwards, the gestures the host sees (null: many, each
  // balanced) and where the host sets Drive next (-1: it does not).
  struct Press {
    const char* what;
    Area button;
    float drive;
    const char* gestures;
    float hostDrive;
  };
  // Copy makes no gesture, and then the host sets Drive to 0.1. Xchg brings the copy back with one
  // gesture on Drive, and Xchg again swaps back to 0.1. Reset's gestures are not compared, only
  // checked for balance.
  const Press presses[] = {{"Copy", kCopy, copied, "", 0.1f},
                           {"Xchg brings the copy back, and only Drive", kXchg, copied, "B0 A0 E0", -1},
                           {"Xchg again swaps back", kXchg, 0.1f, "B0 A0 E0", -1},
                           {"Reset", kReset, DefaultValue(kDrive), nullptr, -1}};
  for (const Press& press : presses) {
    host_.clearCalls();
    Input(MoveTo(CentreOf(press.button)) + "click 1");
    if (press.gestures) PumpUntil([&] { return Gestures() == press.gestures; });
    // Exact comparison: Copy and Xchg must move back the same floats they stored.
    EXPECT_EQ(plugin().parameter(kDrive), press.drive) << press.what;
    if (press.gestures) {
      EXPECT_EQ(Gestures(), press.gestures) << press.what;
    }
    ExpectGesturesBalanced();
    // A hostDrive of -1 means the host leaves Drive alone after that press.
    if (press.hostDrive >= 0) plugin().setParameter(kDrive, press.hostDrive);
  }
  // Reset: the declared defaults (program 0's texts, but for EQ 1 Q), model 0, the same program.
  for (VstInt32 i = 0; i < kParameterCount; ++i) {
    EXPECT_FLOAT_EQ(plugin().parameter(i), DefaultValue(i)) << kParameters[i].name;
    // EQ 1 Q's display text is skipped, because program 0 and the declared defaults differ only
    // there.
    if (i != kEq1Q) {
      EXPECT_EQ(plugin().parameterDisplay(i), kParameters[i].defaultDisplay) << kParameters[i].name;
    }
  }
  EXPECT_EQ(Model(), 0);
  // Reset must keep the host's program number.
  EXPECT_EQ(plugin().program(), 12);
  ExpectAFreshEditorShowsTheSame("Reset");
}

TEST_F(EditorScenario, CornerPressShowsTheHelpPanelAndAPressOnItHidesIt) {
  const Screen before = Capture(*editor_);
  host_.clearCalls();
  // The right button opens the panel here, to show that any button will do.
  Input(MoveTo(CentreOf(kInfoCorner)) + "click 3");  // any button will do
  Screen shown = before;
  // Waits for the top-left 10x10 corner to change, meaning the panel has started to draw.
  PumpUntil([&] { return (shown = Capture(*editor_)).Of({0, 0, 10, 10}) != before.Of({0, 0, 10, 10}); });
  // Four 10x10 probes at the corners of the 530x280 panel; 520 is 530 minus 10.
  for (const Area corner : {Area{0, 0, 10, 10}, Area{520, 0, 10, 10}, Area{0, kInfoPanelHeight - 10, 10, 10},
                            Area{520, kInfoPanelHeight - 10, 10, 10}})
    EXPECT_TRUE(Changed(before, shown, corner)) << "the panel covers 530x280 from the top-left";
  // The client area below the panel's height must stay as it was.
  EXPECT_TRUE(Same(before, shown, {0, kInfoPanelHeight, kClient.width, kClient.height - kInfoPanelHeight}));

  // The point 30,20 lies inside the panel, and a press there must hide it.
  Input(MoveTo({30, 20}) + "click 1");
  PumpUntil([&] { return Capture(*editor_).pixels == before.pixels; });
  EXPECT_TRUE(Same(before, Capture(*editor_), kClient)) << "hidden again";
  EXPECT_EQ(Gestures(), "") << "the panel changes no parameter";
}

TEST_F(EditorScenario, ProgramAndChunkLoadsShowInKnobsAndSelectorWithoutGestures) {
  // Program 20's chunk with model 8, and with model 12, past the last, made by another instance.
  std::unique_ptr<host::PluginInstance> other = createInstance(host_);
  ASSERT_NE(other, nullptr);
  other->open();
  other->setProgram(20);
  std::vector<std::uint8_t> tube2 = other->chunk(host::ChunkKind::Program);
  ASSERT_EQ(tube2.size(), kProgramChunkSize);
  other.reset();
  LittleEndian::StoreInt(&tube2[ChunkLayout::kModelOffset], 8);
  std::vector<std::uint8_t> pastTheLast = tube2;
  // Model 12, past the last model, which the selector is expected to show as the last one.
  LittleEndian::StoreInt(&pastTheLast[ChunkLayout::kModelOffset], 12);

  struct Load {
    const char* what;
    std::function<void()> load;
    bool newModel;  // the selector shows another model afterwards
  };
  const Load loads[] = {
      {"program 12", [&] { plugin().setProgram(12); }, true},
      {"a chunk with model 8", [&] { EXPECT_TRUE(plugin().setChunk(host::ChunkKind::Program, tube2)); }, true},
      {"a chunk past the last model, which shows the last",
       [&] { EXPECT_TRUE(plugin().setChunk(host::ChunkKind::Program, pastTheLast)); }, false},
      {"program 0 again", [&] { plugin().setProgram(0); }, true}};
  const Screen first = Capture(*editor_);
  for (const Load& l : loads) {
    const Screen before = Capture(*editor_);
    const std::int32_t model = Model();
    std::vector<std::string> texts;
    for (VstInt32 i = 0; i < kParameterCount; ++i) texts.push_back(plugin().parameterDisplay(i));
    host_.clearCalls();
    // Each load comes from the host while the editor is open.
    l.load();
    if (l.newModel) {
      // A load marked as bringing a new model must actually change the stored model.
      ASSERT_NE(Model(), model) << l.what;
    }
    // Every readout whose text changed, and the selector, show the load.
    const auto shown = [&](const Screen& now, VstInt32 i) {
      // A readout counts as shown if its text is unchanged or its pixels changed.
      return plugin().parameterDisplay(i) == texts[i] || now.Of(ReadoutOf(i)) != before.Of(ReadoutOf(i));
    };
    Screen now = before;
    PumpUntil([&] {
      now = Capture(*editor_);
      // The selector must have changed exactly when a new model was expected.
      bool all = (now.Of(kSelector) != before.Of(kSelector)) == l.newModel;
      for (VstInt32 i = 0; i < kParameterCount; ++i) all = all && shown(now, i);
      return all;
    });
    // When the selector must stay the same, PumpUntil can return at once. The extra 500 ms gives a
    // late repaint time to show before the final look.
    if (!l.newModel) {
      editor_->Pump(500);
      now = Capture(*editor_);
    }
    EXPECT_TRUE(l.newModel ? Changed(before, now, kSelector) : Same(before, now, kSelector)) << l.what;
    for (VstInt32 i = 0; i < kParameterCount; ++i) EXPECT_TRUE(shown(now, i)) << l.what << ": " << kParameters[i].name;
    // The gesture text must contain neither a begin (B) nor an end (E).
    EXPECT_EQ(Gestures().find_first_of("BE"), std::string::npos) << l.what << ": a host's load is no gesture";
    ExpectAFreshEditorShowsTheSame(l.what);
  }
  // After program 0 loads again, the selector must look as it did at the start.
  EXPECT_TRUE(Same(first, Capture(*editor_), kSelector)) << "model 0 again, the first selector";
}

TEST_F(EditorScenario, TwoInstancesShowTheirOwnEditorsAtOnceAndReopen) {
  std::unique_ptr<host::PluginInstance> other = createInstance(host_);
  ASSERT_NE(other, nullptr);
  other->open();
  // The second editor is placed at 480,390 so both editors are on screen at once.
  std::unique_ptr<EditorHostWindow> otherEditor = Open(*other, {480, 390});
  const Screen mine = Capture(*editor_), theirs = Capture(*otherEditor);

  plugin().setParameter(kDrive, 1.0f);
  editor_->Pump(300);
  EXPECT_TRUE(Changed(mine, Capture(*editor_), KnobOf(kDrive)));
  // A change to this instance must leave the other editor's picture untouched.
  EXPECT_TRUE(Same(theirs, Capture(*otherEditor), kClient));

  // Each editor answers its own mouse.
  const WindowPoint centre = CentreOf(KnobOf(kDrive));
  Input(MoveTo(centre, otherEditor.get()) + "mousedown 1", otherEditor.get());
  Input(MoveTo({centre.x, centre.y - 10}, otherEditor.get()), otherEditor.get());
  Input("mouseup 1", otherEditor.get());
  // Dragging the other editor up 10 px moves only its own Drive: 500000 + 10000.
  EXPECT_EQ(Units(*other, kDrive), 510000);
  EXPECT_EQ(Units(plugin(), kDrive), kRangeMax);

  // Closed and opened again, the editor shows the same and answers the mouse.
  const Screen beforeClosing = Capture(*editor_);
  editor_.reset();
  editor_ = Open(plugin());
  EXPECT_TRUE(Same(beforeClosing, Capture(*editor_), kClient));
  Input(MoveTo(centre) + "mousedown 1");
  Input(MoveTo({centre.x, centre.y + 5}));
  Input("mouseup 1");
  // After reopening, a drag 5 px down takes 5000 units off the maximum, and the other instance
  // keeps 510000.
  EXPECT_EQ(Units(plugin(), kDrive), kRangeMax - 5000);
  EXPECT_EQ(Units(*other, kDrive), 510000);
}

}  // namespace
}  // namespace kestrum::suite
