// The toolkit's geometry: points and rectangles in pixels.
#pragma once

#include <algorithm>
#include <cstdint>

struct TPoint { int32_t X = 0, Y = 0; };

// A rectangle of pixels, right and bottom exclusive: it covers Left <= x < Right and
// Top <= y < Bottom. Every edge the toolkit meets speaks this way (a control's Left + Width,
// GDI's RECT and its shapes, X11's x, y, width, height), so widths are plain differences and
// cutting one rectangle out of another needs no corrections. Empty when Right <= Left or
// Bottom <= Top.
struct TRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;

  static constexpr TRect OfSize(int32_t left, int32_t top, int32_t width, int32_t height) {
    return {left, top, left + width, top + height};
  }
  constexpr int32_t Width() const { return Right - Left; }
  constexpr int32_t Height() const { return Bottom - Top; }
  constexpr bool Empty() const { return Right <= Left || Bottom <= Top; }
  constexpr bool Contains(int32_t x, int32_t y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  // The common part; empty when they do not meet.
  constexpr TRect Intersection(const TRect& other) const {
    return {std::max(Left, other.Left), std::max(Top, other.Top), std::min(Right, other.Right),
            std::min(Bottom, other.Bottom)};
  }
  constexpr bool Intersects(const TRect& other) const { return !Intersection(other).Empty(); }
  // The smallest rectangle holding both; an empty one adds nothing.
  constexpr TRect Union(const TRect& other) const {
    if (Empty()) return other;
    if (other.Empty()) return *this;
    return {std::min(Left, other.Left), std::min(Top, other.Top), std::max(Right, other.Right),
            std::max(Bottom, other.Bottom)};
  }
  constexpr TRect Offset(int32_t dx, int32_t dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
  constexpr bool operator==(const TRect& other) const {
    return Left == other.Left && Top == other.Top && Right == other.Right && Bottom == other.Bottom;
  }
  constexpr bool operator!=(const TRect& other) const { return !(*this == other); }
};
