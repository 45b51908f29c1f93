/*
 * Draws shapes and text into the pixels of a TLinearBitmap. Callers pass logical coordinates,
 * which Visible turns into a box: the bitmap's clip, cut to its pixels and shifted by its origin.
 * Fill does every pixel write, clamping to that box first, so no shape can write outside the clip
 * or the buffer. Text goes through Glyphs to whichever engine SoftwareTextEngine returns. MoveTo
 * and LineTo share the current position in FX and FY.
 */
#include "gui/SoftwareCanvas.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "gui/SoftwareText.h"

// A bitmap with no pixels has no device context.
TSysDeviceContext TSoftwareCanvas::Handle() const {
  return FOwner.Width() > 0 && FOwner.Height() > 0 ? &FOwner : nullptr;
}

TSoftwareCanvas::TBox TSoftwareCanvas::Visible() const {
  const int64_t ox = FOwner.OriginX(), oy = FOwner.OriginY();
  // The clip is in bitmap coordinates, so adding the origin gives logical ones.
  const TRect clip = FOwner.Clip().Intersection({0, 0, FOwner.Width(), FOwner.Height()});
  return {clip.Left + ox, clip.Top + oy, clip.Right + ox, clip.Bottom + oy};
}

void TSoftwareCanvas::Fill(const TBox& box, TColorRef color, const TBox& limit) {
  const int64_t left = std::max(box.Left, limit.Left), right = std::min(box.Right, limit.Right);
  const int64_t top = std::max(box.Top, limit.Top), bottom = std::min(box.Bottom, limit.Bottom);
  if (left >= right || top >= bottom) return;
  TPixel* const bits = FOwner.GetBits();
  const int64_t width = FOwner.Width();
  const int64_t ox = FOwner.OriginX(), oy = FOwner.OriginY();
  for (int64_t y = top; y < bottom; ++y) {
    // Subtracting ox lets row be indexed by logical x directly; row[ox] is the row's first pixel.
    TPixel* row = bits + (y - oy) * width - ox;
    std::fill(row + left, row + right, PixelOf(color));
  }
}

void TSoftwareCanvas::MoveTo(int32_t x, int32_t y) {
  FX = x;
  FY = y;
}

void TSoftwareCanvas::LineTo(int32_t x, int32_t y) {
  // The end point becomes the current position before any drawing, so even a clear pen moves it.
  int64_t px = std::exchange(FX, x), py = std::exchange(FY, y);
  if (Pen().Style == TPenStyle::Clear) return;
  const TBox limit = Visible();
  // Bresenham, stopping before the end point as GDI does.
  const int64_t dx = std::llabs(x - px), dy = -std::llabs(y - py);
  const int64_t sx = px < x ? 1 : -1, sy = py < y ? 1 : -1;
  int64_t error = dx + dy;
  while (px != x || py != y) {
    // Each pixel goes through Fill, so a clipped or off-bitmap pixel is dropped.
    Fill({px, py, px + 1, py + 1}, Pen().Color, limit);
    const int64_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      px += sx;
    }
    if (twice <= dx) {
      error += dx;
      py += sy;
    }
  }
}

void TSoftwareCanvas::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Swapped corners draw the same shape.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  const TBox limit = Visible();
  const int64_t l = left, t = top, r = right, b = bottom;
  const bool outline = Pen().Style == TPenStyle::Solid;
  if (Brush().Style == TBrushStyle::Solid) {
    // Without a pen GDI's fill still stops a pixel short of the right and bottom edges.
    const int64_t inset = outline ? 1 : 0;
    // The fill's right and bottom edges are always r - 1 and b - 1; only the top and left move in
    // for the outline. For (0,0,4,4) with a pen, the fill covers pixels 1 and 2 and the outline
    // covers 0 and 3.
    Fill({l + inset, t + inset, r - 1, b - 1}, Brush().Color, limit);
  }
  if (!outline) return;
  const TColorRef color = Pen().Color;
  // The four edges are one pixel thick on rows t and b - 1 and columns l and r - 1.
  Fill({l, t, r, t + 1}, color, limit);
  Fill({l, b - 1, r, b}, color, limit);
  Fill({l, t, l + 1, b}, color, limit);
  Fill({r - 1, t, r, b}, color, limit);
}

void TSoftwareCanvas::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (Brush().Style == TBrushStyle::Clear) return;
  Fill({left, top, right, bottom}, Brush().Color, Visible());
}

TTextSize TSoftwareCanvas::TextExtent(const std::string& text) { return SoftwareTextEngine().Measure(Font(), text); }

void TSoftwareCanvas::Glyphs(int32_t x, int32_t y, const std::string& text, const TBox& limit) {
  if (limit.Left >= limit.Right || limit.Top >= limit.Bottom) return;
  const TTextTarget target = {FOwner.GetBits(), FOwner.Width(), FOwner.OriginX(), FOwner.OriginY(),
                              limit.Left,       limit.Top,      limit.Right,      limit.Bottom};
  SoftwareTextEngine().Draw(Font(), text, x, y, target);
}

void TSoftwareCanvas::TextAt(int32_t x, int32_t y, const std::string& text) {
  const TBox limit = Visible();
  if (Brush().Style == TBrushStyle::Solid) {
    const TTextSize size = TextExtent(text);
    // The background covers the measured extent, widened to 64 bits so x + Width cannot overflow.
    Fill({x, y, int64_t{x} + size.Width, int64_t{y} + size.Height}, Brush().Color, limit);
  }
  Glyphs(x, y, text, limit);
}

void TSoftwareCanvas::TextRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x, int32_t y,
                               const std::string& text) {
  const TBox visible = Visible();
  // Both the background and the glyphs are held to the given rectangle as well as the clip.
  const TBox limit = {std::max<int64_t>(visible.Left, left), std::max<int64_t>(visible.Top, top),
                      std::min<int64_t>(visible.Right, right), std::min<int64_t>(visible.Bottom, bottom)};
  if (Brush().Style == TBrushStyle::Solid) Fill({left, top, right, bottom}, Brush().Color, limit);
  Glyphs(x, y, text, limit);
}
