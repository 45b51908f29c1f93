// TBitmapCanvas: the drawing surface of a TLinearBitmap. GDI on the bitmap's memory device
// context on Windows (TGdiCanvas), a software surface on the pixels natively (TSoftwareCanvas),
// both placing pixels the way GDI does. Coordinates are logical: the bitmap's origin maps them
// to pixels and its clip limits every call. Drawn pixels get alpha 0.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "gui/LinearBitmap.h"
#include "gui/SystemObjectCount.h"

using TColorRef = uint32_t;  // 0x00BBGGRR, as Windows keeps colours

constexpr TColorRef RgbColor(uint32_t red, uint32_t green, uint32_t blue) {
  return (red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16);
}
constexpr uint32_t RedOf(TColorRef color) { return color & 0xFF; }
constexpr uint32_t GreenOf(TColorRef color) { return (color >> 8) & 0xFF; }
constexpr uint32_t BlueOf(TColorRef color) { return (color >> 16) & 0xFF; }
// The pixel GDI writes for a colour: same red, green, blue, alpha 0.
constexpr TPixel PixelOf(TColorRef color) { return (RedOf(color) << 16) | (GreenOf(color) << 8) | BlueOf(color); }

enum class TPenStyle { Solid, Clear };
enum class TBrushStyle { Solid, Clear };

// Lines always draw in copy mode. The software surface draws every pen one pixel wide.
struct TPen {
  TColorRef Color = 0;
  int32_t Width = 1;
  TPenStyle Style = TPenStyle::Solid;
  bool operator==(const TPen& other) const {
    return Color == other.Color && Width == other.Width && Style == other.Style;
  }
};

// A solid brush also fills behind text; a clear one leaves the background showing.
struct TBrush {
  TColorRef Color = RgbColor(255, 255, 255);
  TBrushStyle Style = TBrushStyle::Solid;
  bool operator==(const TBrush& other) const { return Color == other.Color && Style == other.Style; }
};

// Height as Windows takes it: negative for the character height, positive for the cell
// height, 0 for a default. The software surface draws a stand-in with fixed metrics.
struct TFont {
  std::string Name = "Tahoma";
  int32_t Height = -11;
  bool Bold = false;
  TColorRef Color = 0;
  bool operator==(const TFont& other) const {
    return Name == other.Name && Height == other.Height && Bold == other.Bold && Color == other.Color;
  }
};

struct TTextSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

class TBitmapCanvas {
 public:
  virtual ~TBitmapCanvas() = default;

  // What TLinearBitmap::Draw takes to draw into this surface's bitmap; null while the bitmap
  // has no pixels.
  virtual TSysDeviceContext Handle() const = 0;

  const TPen& Pen() const { return FPen; }
  const TBrush& Brush() const { return FBrush; }
  const TFont& Font() const { return FFont; }
  void SetPen(const TPen& pen) {
    if (pen == FPen) return;
    FPen = pen;
    PenChanged();
  }
  void SetBrush(const TBrush& brush) {
    if (brush == FBrush) return;
    FBrush = brush;
    BrushChanged();
  }
  void SetFont(const TFont& font) {
    if (font == FFont) return;
    FFont = font;
    FontChanged();
  }

  // Right and bottom are exclusive in all shapes, as in GDI.
  virtual void MoveTo(int32_t x, int32_t y) = 0;
  // Draws with the pen from the current position up to, not including, (x, y), which becomes
  // the current position.
  virtual void LineTo(int32_t x, int32_t y) = 0;
  // Outline with the pen, inside with the brush.
  virtual void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  // The brush alone (a clear brush fills nothing).
  virtual void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
  // Text in the font's colour with its cell's top-left at (x, y), over the brush when it is solid.
  // (Not named TextOut: windows.h makes that a macro.)
  virtual void TextAt(int32_t x, int32_t y, const std::string& text) = 0;
  // The same, kept inside the rectangle (which a solid brush fills first).
  virtual void TextRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x, int32_t y,
                        const std::string& text) = 0;
  virtual TTextSize TextExtent(const std::string& text) = 0;

 protected:
  // Told when a setting changed, so a surface can drop what it made for the old one.
  virtual void PenChanged() {}
  virtual void BrushChanged() {}
  virtual void FontChanged() {}

 private:
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
};
