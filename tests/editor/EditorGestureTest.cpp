// The host's gestures around the user's changes in the editor, opened through the effect record
// on the headless back end: every drag, double-click, wheel burst and program button the user
// changes a parameter with is bracketed by audioMasterBeginEdit and audioMasterEndEdit, also when
// the drag is cut short; changes the host makes itself come without them.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "frame/DAEffectX.h"
#include "gui/GraphicKnob.h"
#include "tests/editor/OpenEditor.h"
#include "tests/support/EditorLayoutRows.h"

namespace {

constexpr int32_t kDrive = 0, kOutGain = 1, kEq1Q = 4;
// Where the layout puts the knobs and program buttons the rows press.
namespace layout = kestrum::editor_layout;
const int32_t kDriveX = layout::CentreX(layout::RowOf(layout::TKind::Knob, "Drive"));
const int32_t kDriveY = layout::CentreY(layout::RowOf(layout::TKind::Knob, "Drive"));
const int32_t kEq1QX = layout::CentreX(layout::RowOf(layout::TKind::Knob, "EQ 1 Q"));
const int32_t kEq1QY = layout::CentreY(layout::RowOf(layout::TKind::Knob, "EQ 1 Q"));
const int32_t kXchgX = layout::CentreX(layout::Row("ButtonXchg"));
const int32_t kCopyX = layout::CentreX(layout::Row("ButtonCpy"));
const int32_t kResetX = layout::CentreX(layout::Row("ButtonReset"));
const int32_t kButtonY = layout::CentreY(layout::Row("ButtonXchg"));

class EditorGestureTest;

struct TGestureRow {
  const char* Name;
  std::function<void(EditorGestureTest&)> Setup;   // before the host's record is cleared
  std::function<void(EditorGestureTest&)> Action;
  // The host's calls: B begin, A automate, E end, each with the parameter index.
  const char* Expected;
};

void PrintTo(const TGestureRow& row, std::ostream* out) { *out << row.Name; }

class EditorGestureTest : public OpenEditorTest, public ::testing::WithParamInterface<TGestureRow> {
 public:
  void SetUp() override {
    OpenEditorTest::SetUp();
    OpenEditor();
  }

  using OpenEditorTest::Dispatch;
  using OpenEditorTest::Screen;
  // effClose: the effect goes, with its editor.
  void CloseEffect() {
    Dispatch(effClose);
    record = nullptr;
  }
  void Press(int32_t x, int32_t y, TShiftState shift = {}) { Screen().MouseDown(TMouseButton::Left, shift, x, y); }
  void Release(int32_t x, int32_t y) { Screen().MouseUp(TMouseButton::Left, {}, x, y); }
  void Click(int32_t x, int32_t y) {
    Press(x, y);
    Release(x, y);
  }
  // Presses on Drive and moves up: the knob turns and puts the cursor back (a move of its own).
  void StartDriveDrag() {
    Press(kDriveX, kDriveY);
    Screen().MouseMove({}, kDriveX, kDriveY - 10);
    Screen().MouseMove({}, kDriveX, kDriveY);
  }
  void Wheel(int32_t notches) { Screen().MouseWheel({}, notches * kWheelNotch, kDriveX, kDriveY); }
  // The window's timers run as they would with the clock this far on.
  void WaitMs(int64_t ms) {
    Screen().DeliverPosted();
    Screen().AdvanceMs(ms);
  }
  void SetHostValue(int32_t index, float value) { record->setParameter(record, index, value); }
  // The gesture calls since the record was cleared, as "B0 A0 E0".
  std::string Gestures() const {
    std::string text;
    for (const THostCall& call : host.gestures(nullptr)) {
      const char kind = call.opcode == audioMasterBeginEdit ? 'B' : call.opcode == audioMasterEndEdit ? 'E' : 'A';
      text += (text.empty() ? "" : " ") + std::string(1, kind) + std::to_string(call.index);
    }
    return text;
  }
};

// Copy keeps the settings aside; the host then moves Drive and Out Gain away from them.
void CopyThenHostMovesTwo(EditorGestureTest& t) {
  t.Click(kCopyX, kButtonY);
  t.SetHostValue(kDrive, 0.9f);
  t.SetHostValue(kOutGain, 0.2f);
}

const TGestureRow kRows[] = {
    {"Drag", nullptr,
     [](EditorGestureTest& t) {
       t.StartDriveDrag();
       t.Screen().MouseMove({}, kDriveX, kDriveY + 5);
       t.Release(kDriveX, kDriveY);
     },
     "B0 A0 A0 E0"},
    {"FineDragWithTheRightButton", nullptr,
     [](EditorGestureTest& t) {
       t.Press(kDriveX, kDriveY);
       t.Screen().MouseDown(TMouseButton::Right, {}, kDriveX, kDriveY);
       TShiftState right;
       right.Right = true;
       t.Screen().MouseMove(right, kDriveX, kDriveY - 3);
       t.Screen().MouseUp(TMouseButton::Right, {}, kDriveX, kDriveY);
       t.Release(kDriveX, kDriveY);
     },
     "B0 A0 E0"},
    {"DoubleClickToTheDefault", nullptr,
     [](EditorGestureTest& t) {
       t.Click(kEq1QX, kEq1QY);  // the first click touches the knob and changes nothing
       TShiftState twice;
       twice.Double = true;
       t.Press(kEq1QX, kEq1QY, twice);
       t.Release(kEq1QX, kEq1QY);
     },
     "B4 E4 B4 A4 E4"},
    {"WheelBurstEndsAfterAPause", nullptr,
     [](EditorGestureTest& t) {
       t.Wheel(1);
       t.WaitMs(200);
       t.Wheel(2);
       t.WaitMs(TGraphicKnob::kWheelPauseMs - 1);  // still the same burst
       t.WaitMs(1);
       t.Wheel(-1);  // a new burst
       t.WaitMs(TGraphicKnob::kWheelPauseMs);
     },
     "B0 A0 A0 E0 B0 A0 E0"},
    {"CaptureLostMidDrag", nullptr,
     [](EditorGestureTest& t) {
       t.StartDriveDrag();
       t.Screen().LoseCapture();
       t.Screen().MouseMove({}, kDriveX, kDriveY - 20);
     },
     "B0 A0 E0"},
    {"EditorClosedMidDrag", nullptr,
     [](EditorGestureTest& t) {
       t.StartDriveDrag();
       t.Dispatch(effEditClose);
     },
     "B0 A0 E0"},
    {"EffectClosedMidDrag", nullptr,
     [](EditorGestureTest& t) {
       t.StartDriveDrag();
       t.CloseEffect();
     },
     "B0 A0 E0"},
    {"EditorClosedMidWheelBurst", nullptr,
     [](EditorGestureTest& t) {
       t.Wheel(1);
       t.Dispatch(effEditClose);
     },
     "B0 A0 E0"},
    {"Exchange", CopyThenHostMovesTwo, [](EditorGestureTest& t) { t.Click(kXchgX, kButtonY); },
     "B0 A0 E0 B1 A1 E1"},
    {"ExchangeInsideAWheelBurstJoinsIt", CopyThenHostMovesTwo,
     [](EditorGestureTest& t) {
       t.Wheel(1);
       t.Click(kXchgX, kButtonY);
       t.WaitMs(TGraphicKnob::kWheelPauseMs);
     },
     "B0 A0 A0 B1 A1 E1 E0"},
    {"Reset", [](EditorGestureTest& t) { t.SetHostValue(kDrive, 0.9f); },
     [](EditorGestureTest& t) { t.Click(kResetX, kButtonY); }, "B0 A0 E0 B4 A4 E4"},
    {"CopyChangesNothing", nullptr, [](EditorGestureTest& t) { t.Click(kCopyX, kButtonY); }, ""},
    {"HostAutomation", nullptr, [](EditorGestureTest& t) { t.SetHostValue(kDrive, 0.7f); }, ""},
    {"HostProgramChange", nullptr,
     [](EditorGestureTest& t) { t.Dispatch(effSetProgram, 0, nullptr, 0.0f, 12); },
     "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 A10 A11 A12 A13 A14 A15 A16"},
};

TEST_P(EditorGestureTest, BracketsTheUsersChangesAndNothingElse) {
  const TGestureRow& row = GetParam();
  if (row.Setup) row.Setup(*this);
  host.clearCalls();
  row.Action(*this);
  EXPECT_EQ(Gestures(), row.Expected);
}

INSTANTIATE_TEST_SUITE_P(Actions, EditorGestureTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<TGestureRow>& info) { return info.param.Name; });

}  // namespace
