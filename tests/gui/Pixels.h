// Reading and filling the pixels of bitmaps in tests.
#pragma once

#include <cstddef>
#include <random>
#include <vector>

#include "gui/LinearBitmap.h"

// Each side is widened to size_t before multiplying, so large sizes cannot overflow int32_t.
inline size_t PixelCount(const TLinearBitmap& bitmap) {
  return static_cast<size_t>(bitmap.Width()) * static_cast<size_t>(bitmap.Height());
}

// Copies the pixels in storage order, row after row; a bitmap with no pixels yields an empty
// vector.
inline std::vector<TPixel> Snapshot(TLinearBitmap& bitmap) {
  const TPixel* bits = bitmap.GetBits();
  return std::vector<TPixel>(bits, bits + PixelCount(bitmap));
}

inline void FillWith(TLinearBitmap& bitmap, TPixel pixel) {
  TPixel* bits = bitmap.GetBits();
  for (size_t i = 0; i < PixelCount(bitmap); ++i) bits[i] = pixel;
}

inline void FillRandom(TLinearBitmap& bitmap, std::mt19937& random) {
  TPixel* bits = bitmap.GetBits();
  for (size_t i = 0; i < PixelCount(bitmap); ++i) bits[i] = static_cast<TPixel>(random());
}

// Rows are Width pixels apart, so (x, y) sits at y * Width + x; x and y must lie inside the
// bitmap.
inline TPixel PixelAt(TLinearBitmap& bitmap, int32_t x, int32_t y) {
  return bitmap.GetBits()[static_cast<size_t>(y) * static_cast<size_t>(bitmap.Width()) + static_cast<size_t>(x)];
}
