// The knob on a headless form with real parameters: drag steps, the hidden and warped cursor,
// double-click, the radial hit test, partner sync, the wheel and the frame it shows.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "gui/Form.h"
#include "tests/support/FormHeadless.h"
#include "gui/GraphicKnob.h"
#include "tests/gui/BoundParams.h"
#include "tests/support/PictureFiles.h"
#include "tests/gui/Pixels.h"

namespace {

constexpr int32_t kLeft = 20, kTop = 30;  // the 65 by 65 knob's place on the form
constexpr TShiftState kNone{};
TShiftState With(bool TShiftState::*key) {
  TShiftState shift;
  shift.*key = true;
  return shift;
}

struct KnobTest : ::testing::Test {
  KnobTest() {
    knob.SetBounds(kLeft, kTop, 65, 65);
    knob.SetParamSrc(&params.Source("Main"));
    knob.SetStepFast(1000);
    knob.SetStepScaleV(1);
    knob.SetStepSlow(100);
    knob.SetStepScaleH(1);
    main.SetCurValue(500000);
  }
  // Positions in the knob's own coordinates.
  void Press(int32_t x, int32_t y, TShiftState shift = kNone) { window.MouseDown(TMouseButton::Left, shift, kLeft + x, kTop + y); }
  void MoveTo(int32_t y, TShiftState shift = kNone) { window.MouseMove(shift, kLeft + 32, kTop + y); }
  // The move the system sends when the knob puts the cursor back (the headless form only
  // records the new place).
  void MoveWhereTheCursorIs() {
    const TPoint at = form.ScreenToClient(form.CursorPos());
    window.MouseMove(kNone, at.X, at.Y);
  }
  // A move and its warp back: the next one counts from the anchor again.
  void Drag(int32_t y, TShiftState shift = kNone) {
    MoveTo(y, shift);
    MoveWhereTheCursorIs();
  }
  void Release() {
    window.MouseUp(TMouseButton::Left, kNone, kLeft + 32, kTop + 32);
    MoveWhereTheCursorIs();
  }
  bool CursorAt(int32_t x, int32_t y) {
    const TPoint at = form.CursorPos(), expected = form.ClientToScreen({kLeft + x, kTop + y});
    return at.X == expected.X && at.Y == expected.Y;
  }

  TForm form{nullptr, 200, 200};
  TFormHeadless& window = TFormHeadless::Of(form);
  TBoundParams params{{"Main", "Partner"}};
  TVSTParameter& main = params.Param("Main");
  TVSTParameter& partner = params.Param("Partner");
  TGraphicKnob knob{&form};
};

}  // namespace

TEST_F(KnobTest, DragStepsByPixelsWithTheCursorHiddenAndHeldInPlace) {
  Press(30, 32);
  MoveTo(31);
  EXPECT_EQ(main.CurValue(), 501000);
  EXPECT_EQ(window.CursorShowCount(), -1);
  EXPECT_TRUE(CursorAt(30, 32));
  MoveTo(10);  // the warp's own move, wherever it lands, only sets the reference
  MoveTo(7);
  EXPECT_EQ(main.CurValue(), 504000);
  MoveWhereTheCursorIs();
  Drag(34);
  Drag(31, With(&TShiftState::Right));  // slow steps with the right button held
  EXPECT_EQ(main.CurValue(), 502100);
  knob.SetStepScaleV(2);
  Drag(31);  // half a step rounds to none, a step and a half to two
  Drag(29);
  EXPECT_EQ(main.CurValue(), 504100);
  EXPECT_EQ(window.CursorShowCount(), -1);

  knob.SetStepScaleV(0);
  EXPECT_EQ(knob.StepScaleV(), 1);
  main.SetCurValue(999500);
  Drag(31);
  Drag(31);
  EXPECT_EQ(main.CurValue(), 1000000);
  EXPECT_EQ(knob.Value(), 1000000);

  window.MouseUp(TMouseButton::Left, kNone, kLeft + 40, kTop + 50);
  EXPECT_EQ(window.CursorShowCount(), 0);
  EXPECT_TRUE(CursorAt(30, 32));
  MoveWhereTheCursorIs();
  Drag(20);  // no drag after the release
  EXPECT_EQ(main.CurValue(), 1000000);
}

TEST_F(KnobTest, DoubleClickAsksForTheDefaultAndCornersAreNoKnob) {
  main.SetDefValue(250000);
  knob.SetSyncParamSrc(&params.Source("Partner"));
  TShiftState twice = With(&TShiftState::Double);
  twice.Shift = true;  // the partner takes the main parameter's default too
  Press(32, 32, twice);
  Drag(20);
  EXPECT_EQ(main.CurValue(), 250000);
  EXPECT_EQ(partner.CurValue(), 250000);
  EXPECT_EQ(window.CursorShowCount(), 0);
  Release();

  for (const TPoint at : {TPoint{2, 2}, TPoint{64, 33}}) {  // outside the radius 32 circle
    Press(at.X, at.Y);
    Drag(0);
    Release();
  }
  EXPECT_EQ(main.CurValue(), 250000);
  Press(64, 32);  // on the circle
  Drag(31);
  Release();
  knob.SetRadial(false);
  Press(2, 2);
  Drag(1);
  Release();
  EXPECT_EQ(main.CurValue(), 252000);
}

TEST_F(KnobTest, PartnerFollowsWithShiftOrAltAndInvertSync) {
  knob.SetSyncParamSrc(&params.Source("Partner"));
  const TShiftState shift = With(&TShiftState::Shift), alt = With(&TShiftState::Alt);
  const auto DragWith = [&](TShiftState atPress, TShiftState moving, int32_t mainValue, int32_t partnerValue) {
    Press(32, 32, atPress);
    Drag(31, moving);
    Release();
    EXPECT_EQ(main.CurValue(), mainValue);
    EXPECT_EQ(partner.CurValue(), partnerValue);
  };
  DragWith(shift, shift, 501000, 501000);  // the partner takes the main value
  DragWith(shift, kNone, 502000, 501000);  // the key must be held while moving too
  DragWith(kNone, shift, 503000, 501000);  // and at the press
  knob.SetInvertSync(true);
  DragWith(shift, shift, 504000, 1000000 - 504000);
  DragWith(alt, alt, 505000, 495000);  // the partner moves by the step the other way
  knob.SetInvertSync(false);
  DragWith(alt, alt, 506000, 496000);
  knob.SetSyncParamSrc(knob.ParamSrc());  // a partner that is the main parameter is none
  DragWith(alt, alt, 507000, 496000);
}

TEST_F(KnobTest, WheelMovesByNotchesAndAddsUpPartialOnes) {
  const auto Wheel = [&](int32_t delta, int32_t expected, TShiftState shift = kNone) {
    window.MouseWheel(shift, delta, kLeft + 1, kTop + 1);  // no radial test for the wheel
    EXPECT_EQ(main.CurValue(), expected) << delta;
  };
  Wheel(kWheelNotch, 501000);
  Wheel(-2 * kWheelNotch, 499000);
  Wheel(kWheelNotch, 499100, With(&TShiftState::Ctrl));
  Wheel(80, 499100);
  Wheel(50, 500100);  // 130: a notch, 10 kept
  Wheel(110, 501100);
  Wheel(60, 501100);
  Wheel(-60, 501100);  // the other way: the 60 kept upwards does not count
  Wheel(-60, 500100);
  knob.SetParamSrc(nullptr);
  Wheel(kWheelNotch, 500100);
}

TEST_F(KnobTest, CursorComesBackWhenTheKnobOrItsSourceGoesMidDrag) {
  auto source = std::make_unique<TVSTParameterSource>();
  source->SetProxy(&params.proxy);
  source->SetVSTParamName("Main");
  knob.SetParamSrc(source.get());
  Press(32, 32);
  Drag(30);
  source.reset();
  MoveTo(25);  // the next mouse event ends the drag
  EXPECT_EQ(window.CursorShowCount(), 0);
  EXPECT_TRUE(CursorAt(32, 32));
  Release();

  auto other = std::make_unique<TGraphicKnob>(&form);
  other->SetBounds(100, 100, 65, 65);
  other->SetParamSrc(&params.Source("Partner"));
  window.MouseDown(TMouseButton::Left, kNone, 132, 132);
  window.MouseMove(kNone, 132, 120);
  ASSERT_EQ(window.CursorShowCount(), -1);
  other.reset();
  EXPECT_EQ(window.CursorShowCount(), 0);

  // The system takes the mouse mid-drag: no release comes, the cursor must come back anyway.
  knob.SetParamSrc(&params.Source("Main"));
  Press(32, 32);
  Drag(20);
  ASSERT_EQ(window.CursorShowCount(), -1);
  window.LoseCapture();
  EXPECT_EQ(window.CursorShowCount(), 0);
  EXPECT_TRUE(CursorAt(32, 32));
  const int32_t value = main.CurValue();
  MoveTo(10);
  EXPECT_EQ(main.CurValue(), value) << "the drag ended with the capture";
}

// Frames of a 3 by 2 grid, each a plain colour: red 0x10 for frame 0, 0x20 for frame 1...
TEST(KnobDrawing, ShowsTheFrameOfTheValueOrAPlaceholder) {
  TForm form(nullptr, 100, 100);
  TBoundParams params({"Main"});
  TGraphicKnob knob(&form);
  TLinearBitmap bitmap(32, 32);
  const auto Drawn = [&] {
    bitmap.ResetClip();
    knob.DrawTo(bitmap);
    return PixelAt(bitmap, 3, 3) & 0xFFFFFF;
  };
  EXPECT_EQ(Drawn(), PixelOf(RgbColor(240, 240, 240)));  // no container: the placeholder
  EXPECT_EQ(PixelAt(bitmap, 31, 31) & 0xFFFFFF, 0u);      // with its black outline

  TGraphicContainer strip;
  strip.SetPicture(PictureOf(MakeBmp(24, 16, 24, false, [](int32_t x, int32_t y) {
    return 0x100000u * static_cast<uint32_t>(x / 8 + 3 * (y / 8) + 1);
  })));
  strip.SetWidth(8);
  strip.SetHeight(8);
  knob.SetAutoSize(true);
  knob.SetContainer(&strip);
  EXPECT_EQ(knob.Width(), 8);  // the frame's size
  const auto Frame = [](uint32_t index) { return PixelOf(RgbColor(0x10 * (index + 1), 0, 0)); };
  params.host->Parameters.Add().SetName("Flat");  // its range is 0..0
  knob.SetParamSrc(&params.Source("Flat"));
  EXPECT_EQ(Drawn(), Frame(0));

  knob.SetParamSrc(&params.Source("Main"));
  // Five steps between six frames: 0.5 and 3.5 lie half-way and go to the even frame.
  const std::pair<int32_t, uint32_t> cases[] = {{0, 0}, {1000000, 5}, {100000, 0}, {100001, 1}, {700000, 4}};
  for (const auto& [value, frame] : cases) {
    params.Param("Main").SetCurValue(value);
    EXPECT_EQ(Drawn(), Frame(frame)) << value;
  }
}
