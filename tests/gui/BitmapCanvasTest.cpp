// The drawing surface, run natively on the software surface and under Wine on GDI with the
// same expectations: shapes land where GDI puts them, within the bitmap's origin and clip,
// with alpha 0, and no drawing object outlives its use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/BitmapCanvas.h"
#include "gui/LinearBitmap.h"
#include "tests/gui/Pixels.h"

namespace {

constexpr TColorRef kPen = RgbColor(200, 10, 0);
constexpr TColorRef kBrush = RgbColor(0, 20, 210);
constexpr TColorRef kText = RgbColor(250, 250, 0);
constexpr TPixel kBackground = 0x7F102030;  // drawing must clear the alpha

// The bitmap as rows of P (pen), B (brush), . (untouched) and ? (anything else).
std::vector<std::string> Map(TLinearBitmap& bitmap) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < bitmap.Height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < bitmap.Width(); ++x) {
      const TPixel pixel = PixelAt(bitmap, x, y);
      row += pixel == PixelOf(kPen) ? 'P' : pixel == PixelOf(kBrush) ? 'B' : pixel == kBackground ? '.' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

class BitmapCanvas : public ::testing::Test {
 protected:
  // Sized after creation, so the surface is also known to follow its bitmap's new pixels.
  void SetUp() override {
    Bitmap.SetSize(8, 6);
    FillWith(Bitmap, kBackground);
    Canvas().SetPen({kPen, 1, TPenStyle::Solid});
    Canvas().SetBrush({kBrush, TBrushStyle::Solid});
  }
  TBitmapCanvas& Canvas() { return Bitmap.Canvas(); }
  // Whether every pixel outside [left, right) x [top, bottom) is untouched, and how many inside are not.
  std::pair<bool, int> Touched(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    bool outsideClean = true;
    int inside = 0;
    for (int32_t y = 0; y < Bitmap.Height(); ++y)
      for (int32_t x = 0; x < Bitmap.Width(); ++x) {
        const bool touched = PixelAt(Bitmap, x, y) != kBackground;
        if (x >= left && x < right && y >= top && y < bottom)
          inside += touched;
        else
          outsideClean = outsideClean && !touched;
      }
    return {outsideClean, inside};
  }

  TLinearBitmap Bitmap;
};

using TRows = std::vector<std::string>;

}  // namespace

TEST_F(BitmapCanvas, RectanglesAndFillsLeaveOutTheRightAndBottomEdges) {
  Canvas().Rectangle(1, 1, 6, 5);
  EXPECT_EQ(Map(Bitmap), (TRows{"........", ".PPPPP..", ".PBBBP..", ".PBBBP..", ".PPPPP..", "........"}));

  // Without a pen the fill stops one pixel short on the right and below.
  FillWith(Bitmap, kBackground);
  Canvas().SetPen({kPen, 1, TPenStyle::Clear});
  Canvas().Rectangle(1, 1, 6, 5);
  EXPECT_EQ(Map(Bitmap), (TRows{"........", ".BBBB...", ".BBBB...", ".BBBB...", "........", "........"}));

  FillWith(Bitmap, kBackground);
  Canvas().FillRect(2, 1, 5, 3);
  Canvas().SetBrush({kBrush, TBrushStyle::Clear});
  Canvas().FillRect(0, 0, 8, 6);
  EXPECT_EQ(Map(Bitmap), (TRows{"........", "..BBB...", "..BBB...", "........", "........", "........"}));
}

TEST_F(BitmapCanvas, LinesStopBeforeTheirEndPoint) {
  Canvas().MoveTo(0, 0);
  Canvas().LineTo(4, 0);
  Canvas().LineTo(4, 4);
  Canvas().LineTo(1, 1);
  Canvas().SetPen({kPen, 1, TPenStyle::Clear});
  Canvas().LineTo(1, 5);
  EXPECT_EQ(Map(Bitmap), (TRows{"PPPPP...", "....P...", "..P.P...", "...PP...", "....P...", "........"}));
}

TEST_F(BitmapCanvas, DrawingObeysTheOriginAndTheClip) {
  // Pixels 1..4 by 1..3; logical (2, 1) is pixel (0, 0).
  Bitmap.SetClip(2, 1, {1, 1, 5, 4});
  Canvas().Rectangle(3, 2, 8, 6);
  EXPECT_EQ(Map(Bitmap), (TRows{"........", ".PPPP...", ".PBBB...", ".PBBB...", "........", "........"}));
  Canvas().FillRect(-100, -100, 100, 100);
  EXPECT_EQ(Map(Bitmap), (TRows{"........", ".BBBB...", ".BBBB...", ".BBBB...", "........", "........"}));
  Bitmap.ResetClip();
  Canvas().FillRect(0, 0, 1, 1);
  EXPECT_EQ(Map(Bitmap)[0], "B.......");
}

TEST_F(BitmapCanvas, TextStaysInItsExtentAndItsRectangle) {
  Bitmap.SetSize(60, 24);
  FillWith(Bitmap, kBackground);
  Canvas().SetFont({"Tahoma", -11, true, kText});
  const TTextSize one = Canvas().TextExtent("Ab"), two = Canvas().TextExtent("AbAb");
  EXPECT_GT(one.Width, 0);
  EXPECT_GT(one.Height, 0);
  EXPECT_EQ(two.Height, one.Height);
  EXPECT_GT(two.Width, one.Width);
#if !defined(_WIN32)
  // The stand-in's metrics for the editor's font: 13 pixels high, 7 wide per character.
  EXPECT_EQ(one.Width, 14);
  EXPECT_EQ(one.Height, 13);
#endif

  Canvas().SetBrush({kBrush, TBrushStyle::Clear});
  Canvas().TextAt(3, 2, "AbAb");
  std::pair<bool, int> touched = Touched(3, 2, 3 + two.Width, 2 + two.Height);
  EXPECT_TRUE(touched.first);
  EXPECT_GT(touched.second, 0);

  FillWith(Bitmap, kBackground);
  Canvas().TextRect(5, 4, 12, 9, 0, 0, "WWWWWWWW");
  touched = Touched(5, 4, 12, 9);
  EXPECT_TRUE(touched.first);
  EXPECT_GT(touched.second, 0);

  // A solid brush fills the whole rectangle, also where the text does not reach.
  Canvas().SetBrush({kBrush, TBrushStyle::Solid});
  Canvas().TextRect(20, 4, 26, 9, 20, 12, "W");
  touched = Touched(5, 4, 26, 9);
  EXPECT_TRUE(touched.first);
  EXPECT_EQ(PixelAt(Bitmap, 20, 4), PixelOf(kBrush));
  EXPECT_EQ(PixelAt(Bitmap, 25, 8), PixelOf(kBrush));
}

TEST(BitmapCanvasObjects, NoDrawingObjectOutlivesItsUse) {
  constexpr int kKinds = static_cast<int>(TSystemObjectKind::Count);
  int32_t before[kKinds];
  for (int kind = 0; kind < kKinds; ++kind) before[kind] = TSystemObjectCount::Live(static_cast<TSystemObjectKind>(kind));
  {
    TLinearBitmap bitmap(16, 16);
    TBitmapCanvas& canvas = bitmap.Canvas();
    for (int round = 0; round < 3; ++round) {
      canvas.SetPen({RgbColor(round, 0, 0), 1, TPenStyle::Solid});
      canvas.SetBrush({RgbColor(0, round, 0), TBrushStyle::Solid});
      canvas.SetFont({"Tahoma", -11 - round, false, 0});
      canvas.Rectangle(0, 0, 8, 8);
      canvas.TextAt(0, 0, "x");
      bitmap.SetClip(0, 0, {1, 1, 6, 6});
      // One of each at most: a changed setting drops what was made for the old one.
      EXPECT_LE(TSystemObjectCount::Live(TSystemObjectKind::Pen), before[static_cast<int>(TSystemObjectKind::Pen)] + 1);
      EXPECT_LE(TSystemObjectCount::Live(TSystemObjectKind::Font), before[static_cast<int>(TSystemObjectKind::Font)] + 1);
    }
    bitmap.SetSize(9, 9);
    canvas.LineTo(5, 5);
  }
  for (int kind = 0; kind < kKinds; ++kind)
    EXPECT_EQ(TSystemObjectCount::Live(static_cast<TSystemObjectKind>(kind)), before[kind]) << "kind " << kind;
}
