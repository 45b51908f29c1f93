// TSoftwareText: how the native drawing surface writes text. The surface fills behind the text
// and keeps the limits; a text engine measures strings and sets the glyphs' pixels. Two engines,
// chosen at link time like the form's back end: the stand-in blocks (fixed metrics, no fonts:
// the unit tests' layouts rely on them) and FreeType with fontconfig (the shipped plug-in),
// which places and renders glyphs as GDI does under Wine: bi-level, hinted, the cell's top at
// the baseline minus the font's ascent.
#pragma once

#include <cstdint>
#include <string>

#include "gui/BitmapCanvas.h"
#include "gui/LinearBitmap.h"

// Where glyphs may land: the bitmap's pixels, addressed in logical coordinates through the
// bitmap's origin, and the box (logical, right and bottom exclusive) no pixel may leave.
struct TTextTarget {
  TPixel* Bits;
  int64_t Width;  // pixels per row
  int64_t OriginX, OriginY;
  int64_t Left, Top, Right, Bottom;
  void Set(int64_t x, int64_t y, TPixel pixel) const {
    if (x >= Left && x < Right && y >= Top && y < Bottom) Bits[(y - OriginY) * Width + (x - OriginX)] = pixel;
  }
};

// Window's thread (any window's: engines are safe for several editors painting at once). Never
// called by the audio thread.
class TSoftwareText {
 public:
  virtual ~TSoftwareText() = default;
  // The text's cell: the sum of the characters' advances by the font's cell height.
  virtual TTextSize Measure(const TFont& font, const std::string& text) = 0;
  // Sets the glyphs' pixels in the font's colour, the cell's top-left at (x, y) (logical).
  virtual void Draw(const TFont& font, const std::string& text, int64_t x, int64_t y, const TTextTarget& target) = 0;
  // Which face writes the font, in words (for tests and reports): the face's family and style
  // and the file it came from, or what stands in for it.
  virtual std::string FaceOf(const TFont& font) = 0;
};

// The stand-in: one filled block per character on a fixed cell, no fonts needed. Also what
// the FreeType engine falls back to when no face can be loaded.
class TBlockText final : public TSoftwareText {
 public:
  // A negative height is the character height, which gets a fifth more for the cell, as
  // Windows fonts have; the width is half the height.
  static TTextSize Cell(const TFont& font);

  TTextSize Measure(const TFont& font, const std::string& text) override;
  void Draw(const TFont& font, const std::string& text, int64_t x, int64_t y, const TTextTarget& target) override;
  std::string FaceOf(const TFont&) override { return "stand-in blocks"; }
};

// The engine linked in: SoftwareTextStandIn.cpp (the unit tests) or SoftwareTextFreeType.cpp
// (the plug-in). Lives as long as the process.
TSoftwareText& SoftwareTextEngine();
