// How X's pointer events become the form's mouse events: buttons, the keys and buttons held,
// wheel notches, and double-clicks, which X does not make (the back end counts the presses).
#pragma once

#include <X11/X.h>

#include <cstdint>

#include "gui/Control.h"

namespace MouseInputX11 {

// X's buttons 1-3 as the form's; false for the wheel's and extra buttons.
bool FormButton(unsigned int xButton, TMouseButton& button);
// A wheel notch as WM_MOUSEWHEEL gives it: +120 up (button 4), -120 down (button 5); 0 for
// every other button (6 and 7, the horizontal wheel, are not used).
int32_t WheelDelta(unsigned int xButton);
// The keys and buttons held as the form sees them. X reports the state before the event;
// Windows, whose meaning the controls expect, the state after it: a press counts its own
// button as held, a release no longer does. xButton 0 for motion.
TShiftState Shift(unsigned int xState, unsigned int xButton = 0, bool pressed = false);

// Turns presses into double-clicks as Windows does: a press of the same button within
// kDoubleClickMs of the last and within kDoubleClickPixels of it in each direction is a
// double-click; the press after a double-click starts afresh.
class TDoubleClicks {
 public:
  static constexpr uint32_t kDoubleClickMs = 400;  // the desktops' usual time (GTK, Qt)
  static constexpr int32_t kDoubleClickPixels = 4;
  // time: the event's server time in milliseconds (it wraps after 49 days).
  bool Press(unsigned int xButton, Time time, int32_t x, int32_t y);

 private:
  bool FArmed = false;  // the last press may begin a double-click
  unsigned int FButton = 0;
  Time FTime = 0;
  int32_t FX = 0, FY = 0;
};

}  // namespace MouseInputX11
