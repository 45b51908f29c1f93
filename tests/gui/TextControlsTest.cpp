// Label, value text and image: what they show, where the text lands and is cut off, and when
// they ask to be repainted.
#include <gtest/gtest.h>

#include <string>

#include "gui/Form.h"
#include "tests/support/FormHeadless.h"
#include "gui/GraphicCanvas.h"
#include "gui/GraphicImage.h"
#include "gui/GraphicLabel.h"
#include "gui/GraphicText.h"
#include "tests/gui/BoundParams.h"
#include "tests/support/PictureFiles.h"
#include "tests/gui/Pixels.h"

namespace {

// The element drawn on white paper of its own size: which columns of row 10 (through the
// stand-in glyphs of the default font in a 22-high box) got ink.
std::string InkedColumns(TGraphicElement& element) {
  TLinearBitmap bitmap(element.Width(), element.Height());
  FillWith(bitmap, 0xFFFFFF);
  bitmap.ResetClip();
  element.DrawTo(bitmap);
  std::string columns;
  for (int32_t x = 0; x < bitmap.Width(); ++x) columns += (PixelAt(bitmap, x, 10) & 0xFFFFFF) != 0xFFFFFF ? '#' : '.';
  return columns;
}

}  // namespace

TEST(TextControls, ValueTextShowsTextAndUnitAndRepaintsOnChangesLabelOnlyOnNewCaptions) {
  TForm form(nullptr, 200, 100);
  TFormHeadless& window = TFormHeadless::Of(form);
  TGraphicCanvas canvas(&form);
  canvas.SetBounds(0, 0, 200, 100);
  TBoundParams params({"Dry Gain"});
  TVSTParameter& dry = params.Param("Dry Gain");
  params.laws.TextOf = [](TVSTParameter& p) { return TParamText::From(p.CurValue() == 0 ? "Off" : "On"); };
  dry.Recompute();
  dry.SetDisplayLabel("dB");
  TGraphicText text(&form);
  TGraphicLabel label(&form);
  label.SetBounds(0, 50, 80, 22);  // apart, or the text's pending repaint would cover it
  EXPECT_EQ(text.Text(), "Test");
  text.SetParamSrc(&params.Source("Dry Gain"));
  EXPECT_EQ(text.Text(), "Off dB");
  dry.SetDisplayLabel("");
  EXPECT_EQ(text.Text(), "Off");

  text.SetGfxCanvas(&canvas);
  label.SetGfxCanvas(&canvas);
  label.SetCaption("Drive");
  form.Update();
  window.TakeInvalidated();
  dry.SetCurValue(5);
  EXPECT_FALSE(window.TakeInvalidated().empty());
  label.SetCaption("Drive");
  EXPECT_TRUE(window.TakeInvalidated().empty());
  label.SetCaption("drive");  // compared exactly
  EXPECT_FALSE(window.TakeInvalidated().empty());
}

// Six 7-pixel cells (42 wide) in a 30-wide box: centred, they start left of the box.
TEST(TextControls, CentredTextIsPlacedAsEachControlRoundsAndClippedAtTheBorder) {
  TForm form(nullptr, 100, 100);
  TBoundParams params({"Dry Gain"});
  params.laws.TextOf = [](TVSTParameter&) { return TParamText::From("Off"); };
  params.Param("Dry Gain").Recompute();
  params.Param("Dry Gain").SetDisplayLabel("dB");
  TGraphicText text(&form);
  text.SetBounds(0, 0, 30, 22);
  text.SetParamSrc(&params.Source("Dry Gain"));
  text.SetAlignment(TAlignment::Center);
  // At (30 - 42) / 2 = -6: the first cell's ink ends at column -1.
  EXPECT_EQ(InkedColumns(text), "..#####..#####.........#####..");
  text.SetBorder(3);
  EXPECT_EQ(InkedColumns(text), "...####..#####.........####...");

  // The label rounds the other way: (30 - 42 + 1) / 2 = -5, so its first cell shows a column.
  TGraphicLabel label(&form);
  label.SetBounds(0, 0, 30, 22);
  label.SetCaption("Off dB");
  label.SetAlignment(TAlignment::Center);
  EXPECT_EQ(InkedColumns(label), "#..#####..#####.........#####.");
}

TEST(TextControls, ImageTakesTheWholePictureSizeAndDrawsAtItsOffsets) {
  TForm form(nullptr, 100, 100);
  TGraphicContainer container;
  container.SetPicture(PictureOf(MakeBmp(30, 20, 24, false, [](int32_t x, int32_t y) { return uint32_t(x) << 16 | uint32_t(y); })));
  container.SetWidth(10);
  container.SetHeight(10);
  TGraphicImage image(&form);
  image.SetAutoSize(true);
  image.SetContainer(&container);
  EXPECT_EQ(image.Width(), 30);  // the picture's size, not the frame's
  EXPECT_EQ(image.Height(), 20);
  image.SetOffsetX(-10);
  image.SetOffsetY(-3);
  TLinearBitmap bitmap(30, 20);
  bitmap.ResetClip();
  image.DrawTo(bitmap);
  EXPECT_EQ(PixelAt(bitmap, 2, 1) & 0xFFFFFF, (12u << 16) | 4u);
}

TEST(TextControls, AlignedTextLeftJustifiesAndCentresWithEachRounding) {
  struct Case {
    TAlignment Alignment;
    TCentring Centring;
    int32_t Width, TextWidth, Border, Left;
  };
  const Case cases[] = {
      {TAlignment::LeftJustify, TCentring::Up, 30, 10, 3, 3},
      {TAlignment::RightJustify, TCentring::Down, 30, 10, 3, 17},
      {TAlignment::Center, TCentring::Down, 30, 11, 3, 9},   // the border plays no part
      {TAlignment::Center, TCentring::Up, 30, 11, 0, 10},
      {TAlignment::Center, TCentring::Down, 30, 43, 0, -6},  // -13 / 2, truncated towards zero
      {TAlignment::Center, TCentring::Up, 30, 42, 0, -5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AlignedTextLeft(c.Alignment, c.Centring, c.Width, c.TextWidth, c.Border), c.Left)
        << c.Width << " " << c.TextWidth;
}
