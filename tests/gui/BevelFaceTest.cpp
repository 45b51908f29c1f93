// The shared button face, natively on the software surface and under Wine on GDI: bands and
// edges pixel by pixel, and the text's copies placed without relying on any font's shapes.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "gui/BevelFace.h"
#include "gui/LinearBitmap.h"
#include "tests/gui/Pixels.h"

namespace {

constexpr int32_t kMargin = 2;  // round the face, where nothing may be drawn
constexpr TPixel kUntouched = 0x7F123456;
constexpr TColorRef kInk = RgbColor(0, 0, 255);

// The face alone in a fresh bitmap; At() takes face coordinates.
struct TShot {
  TShot(int32_t w, int32_t h, const TBevelFace& face) : Bitmap(w + 2 * kMargin, h + 2 * kMargin) {
    FillWith(Bitmap, kUntouched);
    DrawBevelFace(Bitmap.Canvas(), TRect::OfSize(kMargin, kMargin, w, h), face);
  }
  TPixel At(int32_t x, int32_t y) { return PixelAt(Bitmap, x + kMargin, y + kMargin); }
  TLinearBitmap Bitmap;
};

TBevelFace Face(TColorRef color, bool pressed, bool enabled, const std::string& text = "") {
  TBevelFace face;
  face.Color = color;
  face.Pressed = pressed;
  face.Enabled = enabled;
  face.Text = text;
  face.Font.Color = kInk;
  return face;
}

}  // namespace

TEST(BevelFace, BandsAndEdgesPixelByPixel) {
  constexpr int32_t w = 12, h = 22;
  // RGB(200, 100, 40) scaled per channel from the edge's factor (1.4 or 0.71) towards 1 over
  // five lines, rounded and limited to 255; mid is 1.055.
  const TColorRef base = RgbColor(200, 100, 40), mid = RgbColor(211, 106, 42);
  const TColorRef fromLight[5] = {RgbColor(255, 140, 56), RgbColor(255, 130, 52), RgbColor(240, 120, 48),
                                  RgbColor(220, 110, 44), base};
  const TColorRef fromDark[5] = {RgbColor(142, 71, 28), RgbColor(156, 78, 31), RgbColor(171, 86, 34),
                                 RgbColor(186, 93, 37), base};
  for (const bool pressed : {false, true})
    for (const bool enabled : {true, false}) {
      SCOPED_TRACE(std::string(pressed ? "pressed" : "raised") + (enabled ? "" : ", disabled"));
      TShot shot(w, h, Face(base, pressed, enabled));
      const bool sunk = pressed && enabled;  // a disabled face never looks pressed
      const TColorRef* top = sunk ? fromDark : fromLight;
      const TColorRef* bottom = sunk ? fromLight : fromDark;
      for (int32_t y = -kMargin; y < h + kMargin; ++y)
        for (int32_t x = -kMargin; x < w + kMargin; ++x) {
          TPixel expected = PixelOf(base);
          if (x < 0 || y < 0 || x >= w || y >= h)
            expected = kUntouched;
          else if (x == 0)
            expected = PixelOf(y == h - 1 ? mid : top[0]);
          else if (x == w - 1)
            expected = PixelOf(y == 0 ? mid : bottom[0]);
          else if (y < 5)
            expected = PixelOf(top[y]);
          else if (y >= h - 5)
            expected = PixelOf(bottom[h - 1 - y]);
          ASSERT_EQ(shot.At(x, y), expected) << "at " << x << "," << y;
        }
    }
}

// The same face with and without its text; only the text's pixels differ.
TEST(BevelFace, PressedAndDisabledTextCopiesSitOnePixelAside) {
  constexpr int32_t w = 60, h = 30;
  const TColorRef silver = RgbColor(192, 192, 192), light = RgbColor(255, 255, 255), dark = RgbColor(136, 136, 136);
  struct TBox {
    int32_t Left = INT_MAX, Top = INT_MAX, Right = INT_MIN, Bottom = INT_MIN, Count = 0;
    bool Paired = true;  // every pixel has the partner colour at the partner offset
  };
  // Where the text left pixels of colour c, and whether each has `partner` at (dx, dy).
  auto Ink = [&](bool pressed, bool enabled, TColorRef c, int32_t dx = 0, int32_t dy = 0, TColorRef partner = 0) {
    TShot text(w, h, Face(silver, pressed, enabled, "Ab")), plain(w, h, Face(silver, pressed, enabled));
    TBox box;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        if (text.At(x, y) == plain.At(x, y) || text.At(x, y) != PixelOf(c)) continue;
        box.Left = std::min(box.Left, x), box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x), box.Bottom = std::max(box.Bottom, y);
        ++box.Count;
        if ((dx || dy) && text.At(x + dx, y + dy) != PixelOf(partner)) box.Paired = false;
      }
    return box;
  };
  const TBox ink = Ink(false, true, kInk);
  ASSERT_GT(ink.Count, 0);
  EXPECT_EQ(Ink(false, true, dark).Count + Ink(false, true, light).Count, 0);

  // Pressed: the text where it was, a dark copy one pixel up and left of it.
  const TBox pressedInk = Ink(true, true, kInk), shadow = Ink(true, true, dark, 1, 1, kInk);
  EXPECT_EQ(std::vector<int32_t>({pressedInk.Left, pressedInk.Top, pressedInk.Right, pressedInk.Bottom}),
            std::vector<int32_t>({ink.Left, ink.Top, ink.Right, ink.Bottom}));
  ASSERT_GT(shadow.Count, 0);
  EXPECT_TRUE(shadow.Paired);
  EXPECT_EQ(std::make_pair(shadow.Left, shadow.Top), std::make_pair(ink.Left - 1, ink.Top - 1));

  // Disabled: the text itself in dark, a light copy one pixel down and right.
  const TBox engraved = Ink(true, false, dark), highlight = Ink(true, false, light, -1, -1, dark);
  EXPECT_EQ(Ink(true, false, kInk).Count, 0);
  EXPECT_EQ(std::vector<int32_t>({engraved.Left, engraved.Top, engraved.Right, engraved.Bottom}),
            std::vector<int32_t>({ink.Left, ink.Top, ink.Right, ink.Bottom}));
  ASSERT_GT(highlight.Count, 0);
  EXPECT_TRUE(highlight.Paired);
  EXPECT_EQ(std::make_pair(highlight.Right, highlight.Bottom), std::make_pair(ink.Right + 1, ink.Bottom + 1));
}
