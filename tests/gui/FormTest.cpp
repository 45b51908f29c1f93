#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "gui/Form.h"
#include "tests/support/FormHeadless.h"
#include "tests/gui/Pixels.h"

namespace {

// Records what reaches it and paints itself in one colour through the form's device context.
class TRecorder : public TControl {
 public:
  struct TEvent {
    char Kind;  // 'd'own, 'm'ove, 'u'p
    TMouseButton Button;
    TShiftState Shift;
    int32_t X, Y;
  };
  TRecorder(TForm* form, TPixel colour, int32_t left, int32_t top, int32_t width, int32_t height)
      : TControl(form), FColour(colour) {
    SetBounds(left, top, width, height);
  }
  void Paint(TSysDeviceContext dc) override {
    ++Paints;
    TLinearBitmap face(Width() + 10, Height() + 10);  // larger than the control: the clip must hold
    FillWith(face, FColour);
    face.Draw(dc, 0, 0);
  }
  void MouseDown(TMouseButton b, TShiftState s, int32_t x, int32_t y) override { Events.push_back({'d', b, s, x, y}); }
  void MouseMove(TShiftState s, int32_t x, int32_t y) override { Events.push_back({'m', TMouseButton::Left, s, x, y}); }
  void MouseUp(TMouseButton b, TShiftState s, int32_t x, int32_t y) override { Events.push_back({'u', b, s, x, y}); }

  std::vector<TEvent> Events;
  int32_t Paints = 0;

 private:
  TPixel FColour;
};

struct FormTest : ::testing::Test {
  TForm form{nullptr, 200, 100};
  TFormHeadless& window = TFormHeadless::Of(form);
  TRecorder below{&form, 0xFF0000FFu, 10, 10, 60, 40};
  TRecorder above{&form, 0xFF00FF00u, 50, 20, 60, 40};
};

TEST_F(FormTest, PressGoesToTopMostVisibleEnabledControlInItsCoordinates) {
  TShiftState shift;
  shift.Ctrl = true;
  window.MouseDown(TMouseButton::Right, shift, 55, 25);  // both lie here: the later wins
  window.MouseDown(TMouseButton::Right, shift, 20, 15);  // only below
  window.MouseDown(TMouseButton::Right, shift, 5, 5);    // nobody
  ASSERT_EQ(above.Events.size(), 1u);
  EXPECT_EQ(above.Events[0].X, 5);
  EXPECT_EQ(above.Events[0].Y, 5);
  EXPECT_TRUE(above.Events[0].Shift.Ctrl);
  ASSERT_EQ(below.Events.size(), 1u);
  EXPECT_EQ(below.Events[0].X, 10);

  // Hidden or disabled controls let the press through to what lies below.
  above.SetVisible(false);
  window.MouseDown(TMouseButton::Right, {}, 55, 25);
  above.SetVisible(true);
  above.SetEnabled(false);
  window.MouseMove({}, 56, 26);
  EXPECT_EQ(above.Events.size(), 1u);
  ASSERT_EQ(below.Events.size(), 3u);
  EXPECT_EQ(below.Events[2].Kind, 'm');
  EXPECT_EQ(below.Events[2].X, 46);
  EXPECT_EQ(form.Captured(), nullptr);  // right presses take no capture
}

TEST_F(FormTest, LeftDragKeepsItsControlUntilTheRelease) {
  TShiftState held;
  held.Left = true;
  window.MouseDown(TMouseButton::Left, held, 20, 15);
  EXPECT_EQ(form.Captured(), &below);
  EXPECT_TRUE(window.MouseCaptured());
  window.MouseMove(held, 100, 30);   // over the upper control
  window.MouseMove(held, -20, 150);  // outside the form
  window.MouseUp(TMouseButton::Left, {}, 100, 30);
  EXPECT_EQ(form.Captured(), nullptr);
  EXPECT_FALSE(window.MouseCaptured());
  window.MouseMove({}, 100, 30);  // no capture now: the control under the cursor
  ASSERT_EQ(below.Events.size(), 4u);
  EXPECT_EQ(below.Events[1].X, 90);
  EXPECT_EQ(below.Events[2].X, -30);
  EXPECT_EQ(below.Events[2].Y, 140);
  EXPECT_EQ(below.Events[3].Kind, 'u');
  ASSERT_EQ(above.Events.size(), 1u);
  EXPECT_EQ(above.Events[0].Kind, 'm');

  // A double-click arrives as a press carrying the flag, and drags like any left press.
  TShiftState twice = held;
  twice.Double = true;
  window.MouseDown(TMouseButton::Left, twice, 60, 25);
  EXPECT_EQ(form.Captured(), &above);
  EXPECT_TRUE(above.Events.back().Shift.Double);
}

TEST_F(FormTest, ExplicitCaptureLastsUntilReleasedOrTheControlGoes) {
  window.MouseDown(TMouseButton::Right, {}, 20, 15);
  form.SetCapture(&below);
  window.MouseMove({}, 100, 30);
  window.MouseDown(TMouseButton::Left, {}, 100, 30);
  window.MouseUp(TMouseButton::Left, {}, 100, 30);  // a left release ends only its own capture
  EXPECT_EQ(form.Captured(), &below);
  window.MouseUp(TMouseButton::Right, {}, 100, 30);
  form.ReleaseCapture();
  EXPECT_FALSE(window.MouseCaptured());
  EXPECT_EQ(below.Events.size(), 5u);
  EXPECT_TRUE(above.Events.empty());

  {
    TRecorder passing(&form, 0, 0, 0, 200, 100);
    form.SetCapture(&passing);
    EXPECT_EQ(form.Controls().size(), 3u);
  }
  EXPECT_EQ(form.Captured(), nullptr);
  EXPECT_FALSE(window.MouseCaptured());
  EXPECT_EQ(form.Controls(), (std::vector<TControl*>{&below, &above}));
  window.MouseMove({}, 5, 5);  // would crash on a dangling capture
}

TEST_F(FormTest, ChangesInvalidateOldAndNewPlaces) {
  window.TakeInvalidated();
  below.SetBounds(10, 10, 60, 40);  // unchanged
  EXPECT_TRUE(window.TakeInvalidated().empty());
  below.SetBounds(0, 5, 20, 10);
  EXPECT_EQ(window.TakeInvalidated(), (std::vector<TRect>{{10, 10, 70, 50}, {0, 5, 20, 15}}));
  below.SetVisible(false);
  below.SetEnabled(false);  // hidden: nothing to show
  below.SetVisible(true);
  EXPECT_EQ(window.TakeInvalidated(), (std::vector<TRect>{{0, 5, 20, 15}, {0, 5, 20, 15}}));
}

TEST_F(FormTest, PaintsEachControlTranslatedAndClippedToItAndToTheInvalidArea) {
  TRecorder hidden(&form, 0xFFFFFFFFu, 0, 0, 200, 100);
  hidden.SetVisible(false);
  TRecorder elsewhere(&form, 0xFFFFFFFFu, 150, 60, 20, 20);
  TLinearBitmap& screen = window.Screen();
  FillWith(screen, 0);
  form.Update();  // the controls were placed: all their rectangles are pending
  EXPECT_EQ(PixelAt(screen, 10, 10), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(screen, 49, 20), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(screen, 50, 20), 0xFF00FF00u);  // the later control lies above
  EXPECT_EQ(PixelAt(screen, 109, 59), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(screen, 110, 59), 0u);  // the oversized faces stay inside their controls
  EXPECT_EQ(PixelAt(screen, 30, 50), 0u);
  EXPECT_EQ(PixelAt(screen, 9, 10), 0u);
  EXPECT_EQ(hidden.Paints, 0);

  FillWith(screen, 0);
  const int32_t paintsBefore = elsewhere.Paints;
  form.InvalidateRect({40, 15, 60, 30});
  form.Update();
  form.Update();  // nothing left to paint
  EXPECT_EQ(below.Paints, 2);
  EXPECT_EQ(above.Paints, 2);
  EXPECT_EQ(elsewhere.Paints, paintsBefore);  // misses the invalid area
  EXPECT_EQ(PixelAt(screen, 40, 15), 0xFF0000FFu);
  EXPECT_EQ(PixelAt(screen, 59, 29), 0xFF00FF00u);
  EXPECT_EQ(PixelAt(screen, 39, 15), 0u);
  EXPECT_EQ(PixelAt(screen, 60, 29), 0u);
  EXPECT_EQ(PixelAt(screen, 59, 30), 0u);
}

TEST_F(FormTest, PostedMessagesFromAnotherThreadArriveInOrderOnTheDeliveringThread) {
  std::vector<intptr_t> received;
  const std::thread::id self = std::this_thread::get_id();
  bool onSelf = true;
  form.OnMessage = [&](uint32_t message, intptr_t wParam, intptr_t lParam) {
    onSelf = onSelf && std::this_thread::get_id() == self && message == 7 && lParam == -wParam;
    received.push_back(wParam);
  };
  std::thread poster([&] {
    for (intptr_t i = 0; i < 1000; ++i) form.PostMessage(7, i, -i);
    form.PostMessage(TForm::kMaxMessage + 1, 0, 0);  // outside the private range: dropped
  });
  poster.join();
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(window.DeliverPosted(), 1000);
  EXPECT_TRUE(onSelf);
  ASSERT_EQ(received.size(), 1000u);
  for (intptr_t i = 0; i < 1000; ++i) ASSERT_EQ(received[i], i);
}

TEST_F(FormTest, CursorServicesAndAFormThatGoesFirst) {
  const TPoint screen = form.ClientToScreen({3, 4});
  EXPECT_NE(screen.X, 3);
  EXPECT_EQ(form.ScreenToClient(screen).X, 3);
  EXPECT_EQ(form.ScreenToClient(screen).Y, 4);
  window.MouseMove({}, 30, 40);
  EXPECT_EQ(form.ScreenToClient(form.CursorPos()).Y, 40);
  form.SetCursorPos(screen);
  EXPECT_EQ(form.CursorPos().X, screen.X);
  form.ShowCursor(false);
  form.ShowCursor(false);
  form.ShowCursor(true);
  EXPECT_EQ(window.CursorShowCount(), -1);

  auto early = std::make_unique<TForm>(nullptr, 10, 10);
  TRecorder orphan(early.get(), 0, 0, 0, 5, 5);
  early.reset();
  EXPECT_EQ(orphan.Parent(), nullptr);
  orphan.Repaint();
  // A form adopts only its own controls, once; only a form that no longer holds one lets it go.
  form.Adopt(orphan);
  form.Adopt(below);
  below.ParentGone(form);
  EXPECT_EQ(form.Controls(), (std::vector<TControl*>{&below, &above}));
  EXPECT_EQ(below.Parent(), &form);
}

}  // namespace
