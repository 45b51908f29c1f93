// The editor as a user meets it: the built plug-in loaded through main only, its editor opened in
// our host's window under Wine's X11 driver and driven with real X input (xdotool), checked
// through what the host sees (parameter values, automation notices, the program chunk) and what
// the screen shows. A failed picture probe keeps the screen as <test name>.png beside the suite.
//
//   editor_mouse_tests KestrumArdentwerker.dll, run by scripts/wine-run --x11 from the build dir.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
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
#include "tests/win32/WindowTestSupport.h"

namespace kestrum::suite {
namespace {

namespace window_test = kestrum::window_test;

using host::EditorHostWindow;
using host::WindowPoint;

// A rectangle of the editor's client area.
struct Area {
  int x, y, width, height;
};

// Where the editor's layout table puts a control.
Area AreaOf(const editor_layout::TRow& row) { return {row.Left, row.Top, row.Width, row.Height}; }
Area AreaOf(const char* name) { return AreaOf(editor_layout::Row(name)); }
Area KnobOf(VstInt32 index) { return AreaOf(editor_layout::RowOf(editor_layout::TKind::Knob, kParameters[index].name)); }

const Area kClient = AreaOf("GraphicCanvas1");
// The knobs in parameter order.
const Area kKnobs[kParameterCount] = {KnobOf(0),  KnobOf(1),  KnobOf(2),  KnobOf(3),  KnobOf(4),  KnobOf(5),
                                      KnobOf(6),  KnobOf(7),  KnobOf(8),  KnobOf(9),  KnobOf(10), KnobOf(11),
                                      KnobOf(12), KnobOf(13), KnobOf(14), KnobOf(15), KnobOf(16), KnobOf(17)};
constexpr int kBigKnob = 65;
constexpr VstInt32 kEq1Q = 4;
const Area kSelector = AreaOf("ButtonModel");
using editor_layout::kPopupRow;
const Area kPopup{kSelector.x, editor_layout::PopupTop(), kSelector.width, EditorLayout::kModelCount * kPopupRow};
const Area kXchg = AreaOf("ButtonXchg"), kCopy = AreaOf("ButtonCpy"), kReset = AreaOf("ButtonReset");
const WindowPoint kInfoCorner{editor_layout::CentreX(editor_layout::Row("GraphicImage2")),
                              editor_layout::CentreY(editor_layout::Row("GraphicImage2"))};
constexpr int kInfoPanelHeight = 280;
constexpr std::uint32_t kSilver = 0xC0C0C0;

// The declared defaults (what a double-click and Reset restore), as integers with their minimum.
constexpr int kRangeMax = 1000000;
constexpr int kDefaults[kParameterCount] = {500000, 500000, 300000, 500000, 200000, 400000, 500000, 200000, 500000,
                                            500000, 200000, 600000, 500000, 200000, 700000, 0,      1,      0};
bool IsBandwidth(VstInt32 index) { return index == 4 || index == 7 || index == 10 || index == 13 || index == 16; }
float DefaultValue(VstInt32 index) {
  const double min = IsBandwidth(index) ? 1 : 0;
  return static_cast<float>((kDefaults[index] - min) / (kRangeMax - min));
}

// The readout of the knob at that place.
Area ReadoutOf(const Area& knob) {
  using editor_layout::TKind;
  const editor_layout::TRow& row = editor_layout::FindRow("knob", [&](const editor_layout::TRow& r) {
    return r.Kind == TKind::Knob && r.Left == knob.x && r.Top == knob.y;
  });
  return AreaOf(editor_layout::RowOf(TKind::ValueText, row.Param));
}
// A knob's turning centre, also the centre of a button.
WindowPoint CentreOf(const Area& area) { return {area.x + area.width / 2, area.y + area.height / 2}; }

// What the screen shows of an editor.
struct Screen {
  int width = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t At(WindowPoint p) const { return pixels[static_cast<std::size_t>(p.y * width + p.x)]; }
  std::vector<std::uint32_t> Of(const Area& area) const {
    std::vector<std::uint32_t> part;
    for (int y = area.y; y < area.y + area.height; ++y)
      for (int x = area.x; x < area.x + area.width; ++x) part.push_back(At({x, y}));
    return part;
  }
};

Screen Capture(const EditorHostWindow& editor) { return {editor.Width(), editor.CaptureClient()}; }

std::string AreaText(const Area& a) {
  return std::to_string(a.width) + "x" + std::to_string(a.height) + " at " + std::to_string(a.x) + "," +
         std::to_string(a.y);
}

// Keeps the screen a probe failed on, named after the test.
std::string Keep(const Screen& screen) {
  const std::string name = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".png";
  host::WritePng(name, screen.width, static_cast<int>(screen.pixels.size()) / screen.width, screen.pixels);
  return " (the screen is in " + name + ")";
}

::testing::AssertionResult Same(const Screen& before, const Screen& after, const Area& area) {
  if (before.Of(area) == after.Of(area)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << AreaText(area) << " changed" << Keep(after);
}

::testing::AssertionResult Changed(const Screen& before, const Screen& after, const Area& area) {
  if (before.Of(area) != after.Of(area)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << AreaText(area) << " still looks as before" << Keep(after);
}

::testing::AssertionResult Shows(const Screen& screen, WindowPoint p, std::uint32_t colour) {
  if (screen.At(p) == colour) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel " << p.x << "," << p.y << " is 0x" << std::hex << screen.At(p)
                                       << ", not 0x" << colour << Keep(screen);
}

// Real input through xdotool, the editor's messages handled while it runs.
void RunXdotool(EditorHostWindow& editor, const std::string& actions) {
  window_test::RunXdotool(actions, [&editor] { editor.Pump(10); });
}

bool CursorShowing() {
  CURSORINFO info{};
  info.cbSize = sizeof(info);
  GetCursorInfo(&info);
  return (info.flags & CURSOR_SHOWING) != 0;
}

class EditorMouseTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    if (!HasFatalFailure()) editor_ = OpenEditor(plugin(), {0, 0});
  }
  void TearDown() override {
    editor_.reset();
    // The window's messages run on the host's thread (the test's), and so does every report.
    if (plugin_) EXPECT_EQ(EditReportsOffThread(host_, plugin_->effect(), std::this_thread::get_id()), 0);
    PluginTest::TearDown();
  }

  // Opens the instance's editor with its host window's frame at this place of the screen and
  // lets it paint: done once two looks a moment apart agree and show more than one colour
  // (Wine's first window on a fresh display takes its time to appear at all).
  static std::unique_ptr<EditorHostWindow> OpenEditor(host::PluginInstance& plugin, WindowPoint frame) {
    auto editor = std::make_unique<EditorHostWindow>(plugin);
    SetWindowPos(static_cast<HWND>(editor->Handle()), HWND_TOP, frame.x, frame.y, 0, 0, SWP_NOSIZE);
    std::vector<std::uint32_t> last;
    for (int look = 0; look < 50; ++look) {
      editor->Pump(300);
      std::vector<std::uint32_t> now = editor->CaptureClient();
      const bool drawn = std::adjacent_find(now.begin(), now.end(), std::not_equal_to<>()) != now.end();
      if (drawn && now == last) break;
      last = std::move(now);
    }
    return editor;
  }

  // xdotool's move to a point of an editor's client area.
  static std::string MoveTo(const EditorHostWindow& editor, WindowPoint p) {
    const WindowPoint origin = editor.ClientOrigin();
    return "mousemove " + std::to_string(origin.x + p.x) + " " + std::to_string(origin.y + p.y) + " ";
  }
  std::string MoveTo(WindowPoint p) const { return MoveTo(*editor_, p); }
  // Real input, then the time a hand leaves the editor before the next.
  void Input(const std::string& actions) {
    RunXdotool(*editor_, actions);
    editor_->Pump(150);
  }
  // Pumps until the condition holds or a bound generous enough for a loaded machine passes;
  // the caller's own checks tell which.
  void PumpUntil(const std::function<bool()>& condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition() && std::chrono::steady_clock::now() < end) editor_->Pump(50);
  }

  static int Units(const host::PluginInstance& plugin, VstInt32 index) {
    return static_cast<int>(std::lround(plugin.parameter(index) * kRangeMax));
  }
  std::int32_t Model() const {
    const std::vector<std::uint8_t> bytes = plugin_->chunk(host::ChunkKind::Program);
    return bytes.size() == kProgramChunkSize ? LittleEndian::LoadInt(&bytes[ChunkLayout::kModelOffset]) : -1;
  }
  void LoadChunkWithModel(std::int32_t model) {
    std::vector<std::uint8_t> bytes = plugin().chunk(host::ChunkKind::Program);
    ASSERT_EQ(bytes.size(), kProgramChunkSize);
    LittleEndian::StoreInt(&bytes[ChunkLayout::kModelOffset], model);
    ASSERT_TRUE(plugin().setChunk(host::ChunkKind::Program, bytes));
  }
  // The audioMasterAutomate calls of this test's instance.
  std::vector<host::HostCall> Notices() const { return host_.automation(plugin_->effect()); }
  // Its gesture calls as "B0 A0 E0" (tests/support/GestureText.h).
  std::string Gestures() const { return GestureText(host_, plugin_->effect()); }

  std::unique_ptr<EditorHostWindow> editor_;
};

TEST_F(EditorMouseTest, OpeningShowsEveryKnobAndReadoutAtItsParameter) {
  // A program far from the defaults, in place before the editor opens.
  editor_.reset();
  plugin().setProgram(12);
  editor_ = OpenEditor(plugin(), {0, 0});
  const Screen opened = Capture(*editor_);

  std::vector<float> values;
  std::vector<std::string> texts;
  for (VstInt32 i = 0; i < kParameterCount; ++i) {
    values.push_back(plugin().parameter(i));
    texts.push_back(plugin().parameterDisplay(i));
    // One and a half frame steps (120 frames on a big knob, 60 on a small one), away from the nearer end.
    const float step = 1.5f / (kKnobs[i].width == kBigKnob ? 119 : 59);
    plugin().setParameter(i, values[i] < 0.5f ? values[i] + step : values[i] - step);
  }
  editor_->Pump(300);
  const Screen moved = Capture(*editor_);
  for (VstInt32 i = 0; i < kParameterCount; ++i) {
    EXPECT_TRUE(Changed(opened, moved, kKnobs[i])) << kParameters[i].name << "'s knob";
    if (plugin().parameterDisplay(i) != texts[i]) {
      EXPECT_TRUE(Changed(opened, moved, ReadoutOf(kKnobs[i]))) << kParameters[i].name << "'s readout";
    }
  }

  for (VstInt32 i = 0; i < kParameterCount; ++i) plugin().setParameter(i, values[i]);
  editor_->Pump(300);
  for (VstInt32 i = 0; i < kParameterCount; ++i) ASSERT_EQ(plugin().parameter(i), values[i]);
  EXPECT_TRUE(Same(opened, Capture(*editor_), kClient)) << "the opened editor showed the values of then";
}

TEST_F(EditorMouseTest, DraggingDriveTurnsItByPixelsWithTheCursorHiddenAndGivenBack) {
  const WindowPoint centre = CentreOf(kKnobs[kDrive]);
  const WindowPoint origin = editor_->ClientOrigin();
  ASSERT_EQ(Units(plugin(), kDrive), 500000);
  host_.clearCalls();
  Input(MoveTo(centre) + "mousedown 1");
  Input(MoveTo({centre.x, centre.y - 10}));
  EXPECT_EQ(Units(plugin(), kDrive), 510000) << "ten pixels up, 1000 units each";
  EXPECT_EQ(Notices().size(), 1u);
  EXPECT_FALSE(CursorShowing());
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, origin.x + centre.x);
  EXPECT_EQ(cursor.y, origin.y + centre.y) << "the cursor is held at the press point";
  Input(MoveTo({centre.x, centre.y + 4}));
  EXPECT_EQ(Units(plugin(), kDrive), 506000);
  Input("mousedown 3");
  Input(MoveTo({centre.x, centre.y - 10}));
  EXPECT_EQ(Units(plugin(), kDrive), 507000) << "with the right button held a pixel is 100 units";
  Input("mouseup 3");
  Input(MoveTo({centre.x, centre.y + 2}));
  EXPECT_EQ(Units(plugin(), kDrive), 505000);

  // Every move is put back, so the drag never runs out of room; the range does.
  for (int i = 0; i < 12; ++i) Input(MoveTo({centre.x, centre.y - 50}));
  EXPECT_EQ(Units(plugin(), kDrive), kRangeMax);
  const std::size_t noticesAtTheEnd = Notices().size();
  const Screen atTheEnd = Capture(*editor_);
  Input(MoveTo({centre.x, centre.y - 50}));
  EXPECT_EQ(Units(plugin(), kDrive), kRangeMax);
  EXPECT_EQ(Notices().size(), noticesAtTheEnd) << "nothing changed at the end of the range, nothing to tell";
  EXPECT_TRUE(Same(atTheEnd, Capture(*editor_), kKnobs[kDrive]));

  Input("mouseup 1");
  EXPECT_TRUE(CursorShowing());
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, origin.x + centre.x);
  EXPECT_EQ(cursor.y, origin.y + centre.y);
  // What the host was told is what the parameter became.
  const std::vector<host::HostCall> notices = Notices();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().index, kDrive);
  EXPECT_EQ(notices.back().opt, 1.0f);
}

TEST_F(EditorMouseTest, DoubleClickReturnsAKnobToItsDefaultWithOneNotice) {
  // Program 0 differs from the declared defaults in "EQ 1 Q" only.
  ASSERT_NE(plugin().parameter(kEq1Q), DefaultValue(kEq1Q));
  host_.clearCalls();
  Input(MoveTo(CentreOf(kKnobs[kEq1Q])) + "click --repeat 2 --delay 80 1");
  EXPECT_FLOAT_EQ(plugin().parameter(kEq1Q), DefaultValue(kEq1Q));
  const std::vector<host::HostCall> notices = Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].index, kEq1Q);
  EXPECT_FLOAT_EQ(notices[0].opt, DefaultValue(kEq1Q));

  // "Drive" is at its default already: nothing changes, nothing is told.
  Input(MoveTo(CentreOf(kKnobs[kDrive])) + "click --repeat 2 --delay 80 1");
  EXPECT_FLOAT_EQ(plugin().parameter(kDrive), DefaultValue(kDrive));
  EXPECT_EQ(Notices().size(), 1u);
}

TEST_F(EditorMouseTest, DragDoubleClickAndExchangeReachTheHostAsBalancedGestures) {
  const WindowPoint centre = CentreOf(kKnobs[kDrive]);
  host_.clearCalls();
  Input(MoveTo(centre) + "mousedown 1");
  Input(MoveTo({centre.x, centre.y - 10}));
  Input("mouseup 1");
  EXPECT_EQ(Gestures(), "B0 A0 E0") << "a drag, press to release";

  host_.clearCalls();
  Input(MoveTo(CentreOf(kKnobs[kEq1Q])) + "click --repeat 2 --delay 80 1");
  EXPECT_EQ(Gestures(), "B4 E4 B4 A4 E4") << "a double-click; its first click only touches the knob";

  Input(MoveTo(CentreOf(kCopy)) + "click 1");
  plugin().setParameter(kDrive, 0.1f);
  host_.clearCalls();
  Input(MoveTo(CentreOf(kXchg)) + "click 1");
  EXPECT_EQ(Gestures(), "B0 A0 E0") << "Xchg brings Drive back, and only Drive";
}

TEST_F(EditorMouseTest, ModelPopupOpensAboveTheSelectorSortedAndPicksOnRelease) {
  const Screen before = Capture(*editor_);
  Input(MoveTo(CentreOf(kSelector)) + "mousedown 1");
  const Screen open = Capture(*editor_);
  // Nine silver rows end at the selector's top; nothing above them changes.
  for (int row = 0; row < 9; ++row)
    EXPECT_TRUE(Shows(open, {kPopup.x + 2, kPopup.y + row * kPopupRow + kPopupRow / 2}, kSilver)) << "row " << row;
  EXPECT_TRUE(Same(before, open, {kPopup.x, 0, kPopup.width, kPopup.y}));

  // Sorted by name, the 8th row is "Tube 2", model 8.
  Input(MoveTo({CentreOf(kSelector).x, kPopup.y + 7 * kPopupRow + kPopupRow / 2}) + "mouseup 1");
  EXPECT_EQ(Model(), 8);
  const Screen chosen = Capture(*editor_);
  EXPECT_TRUE(Same(before, chosen, kPopup)) << "the list leaves nothing behind";
  EXPECT_TRUE(Changed(before, chosen, kSelector)) << "the selector names the new model";

  // Released beside every row, the list closes without a choice.
  Input(MoveTo(CentreOf(kSelector)) + "mousedown 1");
  Input(MoveTo({370, 140}) + "mouseup 1");
  EXPECT_EQ(Model(), 8);
  EXPECT_TRUE(Same(chosen, Capture(*editor_), kClient));
}

TEST_F(EditorMouseTest, CopyExchangeAndResetWorkOnTheLiveSettings) {
  plugin().setProgram(12);  // far from the defaults, with model 3
  editor_->Pump(200);
  const float copied = plugin().parameter(kDrive);
  Input(MoveTo(CentreOf(kCopy)) + "click 1");
  plugin().setParameter(kDrive, 0.1f);
  Input(MoveTo(CentreOf(kXchg)) + "click 1");
  EXPECT_EQ(plugin().parameter(kDrive), copied);
  Input(MoveTo(CentreOf(kXchg)) + "click 1");
  EXPECT_EQ(plugin().parameter(kDrive), 0.1f) << "a second exchange swaps back";

  Input(MoveTo(CentreOf(kReset)) + "click 1");
  for (VstInt32 i = 0; i < kParameterCount; ++i)
    EXPECT_FLOAT_EQ(plugin().parameter(i), DefaultValue(i)) << kParameters[i].name;
  EXPECT_EQ(Model(), 0);
  EXPECT_EQ(plugin().program(), 12);
}

TEST_F(EditorMouseTest, CornerPressShowsTheInformationPanelAndAPressOnItHidesIt) {
  const Screen before = Capture(*editor_);
  Input(MoveTo(kInfoCorner) + "click 3");  // any button will do
  const Screen shown = Capture(*editor_);
  for (const Area corner : {Area{0, 0, 10, 10}, Area{520, 0, 10, 10}, Area{0, kInfoPanelHeight - 10, 10, 10},
                            Area{520, kInfoPanelHeight - 10, 10, 10}})
    EXPECT_TRUE(Changed(before, shown, corner)) << "the panel covers 530x280 from the top-left";
  EXPECT_TRUE(Same(before, shown, {0, kInfoPanelHeight, kClient.width, kClient.height - kInfoPanelHeight}));

  Input(MoveTo({30, 20}) + "click 1");
  EXPECT_TRUE(Same(before, Capture(*editor_), kClient));
}

TEST_F(EditorMouseTest, HostAutomationFromAnotherThreadReachesKnobAndReadout) {
  const Screen before = Capture(*editor_);
  std::thread automation([this] {
    for (int step = 1; step <= 20; ++step) {
      plugin().setParameter(kDrive, 0.5f + 0.02f * step);
      Sleep(10);
    }
  });
  // The user-interface thread only pumps its messages meanwhile.
  Screen now = before;
  PumpUntil([&] {
    now = Capture(*editor_);
    return now.Of(kKnobs[kDrive]) != before.Of(kKnobs[kDrive]) &&
           now.Of(ReadoutOf(kKnobs[kDrive])) != before.Of(ReadoutOf(kKnobs[kDrive]));
  });
  automation.join();
  EXPECT_TRUE(Changed(before, now, kKnobs[kDrive]));
  EXPECT_TRUE(Changed(before, now, ReadoutOf(kKnobs[kDrive])));

  // No change went missing on the way: a freshly opened editor shows the same.
  editor_->Pump(300);
  const Screen settled = Capture(*editor_);
  editor_.reset();
  editor_ = OpenEditor(plugin(), {0, 0});
  EXPECT_TRUE(Same(settled, Capture(*editor_), kClient));
}

TEST_F(EditorMouseTest, ChunkLoadShowsItsModelInTheSelectorShortlyAfter) {
  const Screen classic = Capture(*editor_);
  Screen now = classic;
  const auto selectorChanged = [&] {
    now = Capture(*editor_);
    return now.Of(kSelector) != classic.Of(kSelector);
  };
  LoadChunkWithModel(8);
  PumpUntil(selectorChanged);
  EXPECT_TRUE(Changed(classic, now, kSelector));
  const Screen tube2 = now;
  // Past the last model the selector shows the last.
  LoadChunkWithModel(12);
  editor_->Pump(500);
  EXPECT_TRUE(Same(tube2, Capture(*editor_), kSelector));
  LoadChunkWithModel(0);
  PumpUntil([&] { return !selectorChanged(); });
  EXPECT_TRUE(Same(classic, now, kSelector));
}

TEST_F(EditorMouseTest, TwoInstancesShowTheirOwnEditorsAtOnceAndReopen) {
  std::unique_ptr<host::PluginInstance> other = createInstance(host_);
  ASSERT_NE(other, nullptr);
  other->open();
  std::unique_ptr<EditorHostWindow> otherEditor = OpenEditor(*other, {480, 390});
  const Screen mine = Capture(*editor_), theirs = Capture(*otherEditor);

  plugin().setParameter(kDrive, 1.0f);
  editor_->Pump(300);
  EXPECT_TRUE(Changed(mine, Capture(*editor_), kKnobs[kDrive]));
  EXPECT_TRUE(Same(theirs, Capture(*otherEditor), kClient));

  const WindowPoint centre = CentreOf(kKnobs[kDrive]);
  Input(MoveTo(*otherEditor, centre) + "mousedown 1");
  Input(MoveTo(*otherEditor, {centre.x, centre.y - 10}));
  Input("mouseup 1");
  EXPECT_EQ(Units(*other, kDrive), 510000);
  EXPECT_EQ(Units(plugin(), kDrive), kRangeMax);

  // Closed and opened again, the editor shows the same and answers the mouse.
  const Screen beforeClosing = Capture(*editor_);
  editor_.reset();
  editor_ = OpenEditor(plugin(), {0, 0});
  EXPECT_TRUE(Same(beforeClosing, Capture(*editor_), kClient));
  Input(MoveTo(centre) + "mousedown 1");
  Input(MoveTo({centre.x, centre.y + 5}));
  Input("mouseup 1");
  EXPECT_EQ(Units(plugin(), kDrive), kRangeMax - 5000);
  EXPECT_EQ(Units(*other, kDrive), 510000);
}

}  // namespace
}  // namespace kestrum::suite

int main(int argc, char** argv) { return kestrum::suite::runPluginSuite(argc, argv, "editor_mouse_tests"); }
