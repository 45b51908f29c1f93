/*
 * Measures and draws text as solid blocks, one fixed-size cell per character, so sizes follow only
 * the font height and the character count. Draw writes directly into the target's pixels, clamped
 * to its limits.
 */
#include "gui/SoftwareText.h"

#include <algorithm>

TTextSize TBlockText::Cell(const TFont& font) {
  // A negative height is scaled up by a fifth (-10 gives 12); zero falls back to 16.
  int32_t height = font.Height < 0 ? -font.Height * 6 / 5 : font.Height;
  if (height == 0) height = 16;
  // A cell is half as wide as it is high, rounded up and at least 1 pixel: height 16 gives 8.
  return {std::max(1, (height + 1) / 2), height};
}

TTextSize TBlockText::Measure(const TFont& font, const std::string& text) {
  const TTextSize cell = Cell(font);
  return {cell.Width * static_cast<int32_t>(text.size()), cell.Height};
}

void TBlockText::Draw(const TFont& font, const std::string& text, int64_t x, int64_t y, const TTextTarget& target) {
  const TTextSize cell = Cell(font);
  const TPixel pixel = PixelOf(font.Color);
  const int64_t top = std::max(y + cell.Height / 4, target.Top);
  // With height 16 the ink spans rows y+4 to y+13.
  const int64_t bottom = std::min(y + cell.Height - cell.Height / 5, target.Bottom);
  int64_t left = x;
  for (const char c : text) {
    // Each block leaves a pixel free on both sides; a space advances without drawing.
    const int64_t l = std::max(left + 1, target.Left), r = std::min(left + cell.Width - 1, target.Right);
    if (c != ' ')
      for (int64_t row = top; row < bottom; ++row) {
        TPixel* const line = target.Bits + (row - target.OriginY) * target.Width - target.OriginX;
        for (int64_t column = l; column < r; ++column) line[column] = pixel;
      }
    left += cell.Width;
  }
}
