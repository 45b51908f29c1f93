/*
 * Paints a bevelled face with no picture: ScaleColor derives lighter, darker and middle shades by
 * scaling each channel of the face colour, and DrawBevelFace uses them to fill the middle, draw
 * five fading bands at the top and bottom, and shade the side edges. It then places the text and
 * draws it plain, sunk or engraved, depending on Pressed and Enabled.
 */
#include "gui/BevelFace.h"

#include <algorithm>

namespace {

constexpr double kLight = 1.4;
constexpr double kDark = 0.71;
constexpr double kMid = 1.055;
constexpr int32_t kBandLines = 5;

// Rounds first, then caps. Channel 192 times kLight is 268.8, which rounds to 269 and is capped to
// 255; times kDark it is 136.32, which gives 136.
uint32_t ScaleChannel(uint32_t channel, double k) {
  return static_cast<uint32_t>(std::min(RoundHalfEven(channel * k), 255));
}

void Line(TBitmapCanvas& canvas, TColorRef color, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  canvas.SetPen({color, 1, TPenStyle::Solid});
  canvas.MoveTo(x0, y0);
  canvas.LineTo(x1, y1);
}

void TextIn(TBitmapCanvas& canvas, const TBevelFace& face, TColorRef color, const TRect& clip, int32_t x, int32_t y) {
  TFont font = face.Font;
  font.Color = color;
  canvas.SetFont(font);
  canvas.TextRect(clip.Left, clip.Top, clip.Right, clip.Bottom, x, y, face.Text);
}

}  // namespace

TColorRef ScaleColor(TColorRef color, double k) {
  return RgbColor(ScaleChannel(RedOf(color), k), ScaleChannel(GreenOf(color), k), ScaleChannel(BlueOf(color), k));
}

void DrawBevelFace(TBitmapCanvas& canvas, const TRect& area, const TBevelFace& face) {
  const int32_t x = area.Left, y = area.Top, w = area.Width(), h = area.Height();
  const TColorRef c = face.Color;
  // A disabled face never draws pressed, so its bands and edges stay raised.
  const bool pressed = face.Pressed && face.Enabled;
  const TColorRef light = ScaleColor(c, kLight), dark = ScaleColor(c, kDark), mid = ScaleColor(c, kMid);

  canvas.SetBrush({c, TBrushStyle::Solid});
  // The fill stops short of the bands' five lines at each end, so the bands are not painted over.
  canvas.FillRect(x + 1, y + kBandLines, x + w, y + h - kBandLines);
  // The bands fade from the edge's shade into the face colour over five lines.
  const double topK = pressed ? kDark : kLight, bottomK = pressed ? kLight : kDark;
  // The factor runs in equal steps from the edge's factor to 1.0. For a raised top it is 1.4, 1.3,
  // 1.2, 1.1, 1.0, so the innermost line matches the fill.
  for (int32_t i = 0; i < kBandLines; ++i)
    Line(canvas, ScaleColor(c, topK + i * (1.0 - topK) / (kBandLines - 1)), x + 1, y + i, x + w - 1, y + i);
  for (int32_t i = 0; i < kBandLines; ++i)
    Line(canvas, ScaleColor(c, bottomK + i * (1.0 - bottomK) / (kBandLines - 1)), x + 1, y + h - 1 - i, x + w - 1,
         y + h - 1 - i);
  // The side edges swap light and dark when pressed. With LineTo's end excluded, the two mid-shade
  // calls each set a single corner pixel.
  Line(canvas, pressed ? dark : light, x, y, x, y + h - 1);
  Line(canvas, mid, x, y + h - 1, x, y + h);
  Line(canvas, mid, x + w - 1, y, x + w - 1, y + 1);
  Line(canvas, pressed ? light : dark, x + w - 1, y + 1, x + w - 1, y + h);

  canvas.SetFont(face.Font);
  const TTextSize size = canvas.TextExtent(face.Text);
  const int32_t tx = AlignedTextLeft(face.Alignment, TCentring::Up, w, size.Width, face.Border);
  // Integer division centres the text vertically: h 21 and text height 13 give 4.
  const int32_t ty = (h - size.Height) / 2;
  // The clip reaches one pixel into the border on each side.
  const TRect clip{x + face.Border - 1, y, x + w - face.Border + 1, y + h};
  // A clear brush keeps the text from filling over the bands.
  canvas.SetBrush({c, TBrushStyle::Clear});
  if (!face.Enabled) {
    // Engraved: a light copy below right, the text itself in the shadow colour.
    TextIn(canvas, face, light, clip, x + tx + 1, y + ty + 1);
    TextIn(canvas, face, dark, clip, x + tx, y + ty);
  } else if (pressed) {
    // Sunk: a dark copy above left, as if the text cast a shadow into the hollow.
    TextIn(canvas, face, dark, clip, x + tx - 1, y + ty - 1);
    TextIn(canvas, face, face.Font.Color, clip, x + tx, y + ty);
  } else {
    // The font set above already carries face.Font.Color, so no TextIn is needed here.
    canvas.TextRect(clip.Left, clip.Top, clip.Right, clip.Bottom, x + tx, y + ty, face.Text);
  }
}
