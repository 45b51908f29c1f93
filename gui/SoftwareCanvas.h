// TSoftwareCanvas: the native drawing surface, writing straight into its bitmap's pixels and
// obeying the bitmap's origin and clip. Shapes land where GDI puts them; text is written by the
// text engine linked in (gui/SoftwareText.h): real glyphs in the plug-in, fixed-metric blocks in
// the unit tests, so layouts can be checked without fonts.
#pragma once

#include <cstdint>
#include <string>

#include "gui/BitmapCanvas.h"
#include "gui/LinearBitmap.h"

class TSoftwareCanvas final : public TBitmapCanvas {
 public:
  explicit TSoftwareCanvas(TLinearBitmap& owner) : FOwner(owner) {}

  TSysDeviceContext Handle() const override;
  void MoveTo(int32_t x, int32_t y) override;
  void LineTo(int32_t x, int32_t y) override;
  void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
  void TextAt(int32_t x, int32_t y, const std::string& text) override;
  void TextRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x, int32_t y,
                const std::string& text) override;
  TTextSize TextExtent(const std::string& text) override;

 private:
  // Logical coordinates, right and bottom exclusive; 64 bits so no sum can overflow.
  struct TBox {
    int64_t Left, Top, Right, Bottom;
  };
  TBox Visible() const;  // the clip, kept inside the pixels
  void Fill(const TBox& box, TColorRef color, const TBox& limit);
  void Glyphs(int32_t x, int32_t y, const std::string& text, const TBox& limit);

  TLinearBitmap& FOwner;
  int32_t FX = 0;
  int32_t FY = 0;
};
