/*
 * Translates X pointer data into the form's terms: buttons 1-3 become form buttons, wheel buttons
 * 4 and 5 become signed notches, the state mask becomes a shift state as it stands after the
 * event, and a press history marks double-clicks.
 */
#include "gui/MouseInputX11.h"

#include <cstdlib>

namespace MouseInputX11 {

bool FormButton(unsigned int xButton, TMouseButton& button) {
  switch (xButton) {
    case Button1: button = TMouseButton::Left; return true;
    case Button2: button = TMouseButton::Middle; return true;
    case Button3: button = TMouseButton::Right; return true;
    default: return false;
  }
}

int32_t WheelDelta(unsigned int xButton) {
  if (xButton == Button4) return 120;
  if (xButton == Button5) return -120;
  return 0;
}

TShiftState Shift(unsigned int xState, unsigned int xButton, bool pressed) {
  // Indexed by X button number (Button1 is 1), so entry 0 is unused; a release of button 1 with
  // state Button1Mask clears it, and Left reads as not held.
  const unsigned int masks[] = {0, Button1Mask, Button2Mask, Button3Mask};
  if (xButton >= Button1 && xButton <= Button3) {
    if (pressed)
      xState |= masks[xButton];
    else
      xState &= ~masks[xButton];
  }
  TShiftState shift;
  shift.Shift = (xState & ShiftMask) != 0;
  shift.Ctrl = (xState & ControlMask) != 0;
  shift.Alt = (xState & Mod1Mask) != 0;
  shift.Left = (xState & Button1Mask) != 0;
  shift.Middle = (xState & Button2Mask) != 0;
  shift.Right = (xState & Button3Mask) != 0;
  return shift;
}

bool TDoubleClicks::Press(unsigned int xButton, Time time, int32_t x, int32_t y) {
  // Unsigned difference: right across the server clock's wrap.
  const bool isDouble = FArmed && xButton == FButton && static_cast<uint32_t>(time - FTime) <= kDoubleClickMs &&
                        std::abs(x - FX) <= kDoubleClickPixels && std::abs(y - FY) <= kDoubleClickPixels;
  // Disarmed after a double-click, so a third quick press counts as a new single press.
  FArmed = !isDouble;
  FButton = xButton;
  FTime = time;
  FX = x;
  FY = y;
  return isDouble;
}

}  // namespace MouseInputX11
