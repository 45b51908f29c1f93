// X's pointer events as the form's: the buttons and keys held (Windows' meaning: after the
// event), wheel notches, and the double-clicks the back end makes from two presses.
#include <gtest/gtest.h>

#include "gui/MouseInputX11.h"

namespace {

using namespace MouseInputX11;

// Each case gives Shift an X state mask, the button the event concerns (0 for motion) and whether
// it was a press; the held flags must describe the moment after the event, so a press adds its own
// button, a release takes it away, and wheel button 4 never shows as held.
TEST(MouseInputX11Test, ButtonsWheelAndHeldStateAsWindowsGivesThem) {
  struct Case {
    const char* what;
    unsigned int state, button;
    bool pressed;
    bool shift, ctrl, alt, left, middle, right;
  };
  const Case cases[] = {
      {"motion, nothing held", 0, 0, false, false, false, false, false, false, false},
      {"motion with keys and the left button", ShiftMask | ControlMask | Mod1Mask | Button1Mask, 0, false, true, true,
       true, true, false, false},
      {"left press counts itself", 0, Button1, true, false, false, false, true, false, false},
      {"right press during a left drag", Button1Mask, Button3, true, false, false, false, true, false, true},
      {"right release no longer holds it", Button1Mask | Button3Mask, Button3, false, false, false, false, true, false,
       false},
      {"middle press", ControlMask, Button2, true, false, true, false, false, true, false},
      {"the wheel is no held button", Button1Mask, Button4, true, false, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    // Double is expected false in every case here; double-clicks are tested below, through
    // TDoubleClicks.
    const TShiftState s = Shift(c.state, c.button, c.pressed);
    EXPECT_EQ(s.Shift, c.shift) << c.what;
    EXPECT_EQ(s.Ctrl, c.ctrl) << c.what;
    EXPECT_EQ(s.Alt, c.alt) << c.what;
    EXPECT_EQ(s.Left, c.left) << c.what;
    EXPECT_EQ(s.Middle, c.middle) << c.what;
    EXPECT_EQ(s.Right, c.right) << c.what;
    EXPECT_FALSE(s.Double) << c.what;
  }

  // The button starts as Middle so the test sees FormButton overwrite it for buttons 1 and 3.
  TMouseButton button = TMouseButton::Middle;
  EXPECT_TRUE(FormButton(Button1, button));
  EXPECT_EQ(button, TMouseButton::Left);
  EXPECT_TRUE(FormButton(Button3, button));
  EXPECT_EQ(button, TMouseButton::Right);
  // Wheel and extra buttons 4 to 8 answer false: they make no form button.
  for (unsigned int wheelOrExtra : {4u, 5u, 6u, 7u, 8u}) EXPECT_FALSE(FormButton(wheelOrExtra, button));
  // Only button 4 (a notch up, +120) and button 5 (a notch down, -120) give a wheel delta; 120 is
  // Windows' step per notch, and buttons 6 and 7 give 0.
  const int32_t deltas[] = {0, 0, 0, 0, 120, -120, 0, 0, 0};  // buttons 0-8
  for (unsigned int b = 0; b < 9; ++b) EXPECT_EQ(WheelDelta(b), deltas[b]) << "button " << b;
}

// Each case starts a fresh TDoubleClicks and checks, press by press, whether Press calls it the
// second click of a double.
TEST(MouseInputX11Test, TwoPressesCloseInTimeAndPlaceMakeADoubleClick) {
  struct Press {
    unsigned int button;
    Time time;
    int32_t x, y;
    bool isDouble;
  };
  struct Case {
    const char* what;
    std::vector<Press> presses;
  };
  // The limits are inclusive: a press exactly kLimit ms later and kNear pixels off on both axes
  // still counts, while one millisecond or one pixel more does not.
  constexpr Time kLimit = TDoubleClicks::kDoubleClickMs;
  constexpr int32_t kNear = TDoubleClicks::kDoubleClickPixels;
  // A press of another button starts a new pair, a press after a double starts afresh, and 0x40
  // after 0xFFFFFFF0 must count as 80 ms later across the 32-bit clock's wrap.
  const Case cases[] = {
      {"two quick presses", {{1, 1000, 10, 10, false}, {1, 1080, 10, 10, true}}},
      {"just in time and place", {{1, 1000, 10, 10, false}, {1, 1000 + kLimit, 10 + kNear, 10 - kNear, true}}},
      {"too late", {{1, 1000, 10, 10, false}, {1, 1001 + kLimit, 10, 10, false}}},
      {"too far", {{1, 1000, 10, 10, false}, {1, 1080, 10, 11 + kNear, false}}},
      {"another button", {{1, 1000, 10, 10, false}, {3, 1080, 10, 10, false}, {3, 1160, 10, 10, true}}},
      {"a third press starts afresh",
       {{1, 1000, 10, 10, false}, {1, 1080, 10, 10, true}, {1, 1160, 10, 10, false}, {1, 1240, 10, 10, true}}},
      {"across the server clock's wrap", {{1, 0xFFFFFFF0u, 10, 10, false}, {1, 0x40, 10, 10, true}}},
  };
  for (const Case& c : cases) {
    TDoubleClicks clicks;
    for (size_t i = 0; i < c.presses.size(); ++i) {
      const Press& p = c.presses[i];
      EXPECT_EQ(clicks.Press(p.button, p.time, p.x, p.y), p.isDouble) << c.what << ", press " << i + 1;
    }
  }
}

}  // namespace
