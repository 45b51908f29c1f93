// The raised (or pressed) face that buttons and popup rows share: a fill in the control's own
// colour with light and dark bands that fade into it, so these controls need no picture.
#pragma once

#include <cstdint>
#include <string>

#include "gui/BitmapCanvas.h"
#include "gui/GraphicElement.h"
#include "gui/Rect.h"

// Each channel times k, rounded half to even, at most 255.
TColorRef ScaleColor(TColorRef color, double k);

struct TBevelFace {
  TColorRef Color = RgbColor(192, 192, 192);
  bool Pressed = false;  // shown raised while disabled
  bool Enabled = true;
  TAlignment Alignment = TAlignment::Center;
  int32_t Border = 0;    // text inset from the left and right edges
  std::string Text;
  TFont Font;
};

// Window's thread. Draws the face over the rectangle and its text clipped to the face less its
// border; the canvas keeps the face's font and a clear brush afterwards.
void DrawBevelFace(TBitmapCanvas& canvas, const TRect& area, const TBevelFace& face);
