/*
 * Manages the platform pixel store behind a bitmap, together with pixel copies and blends between
 * bitmaps. Store changes go through TakeStore, which finishes pending drawing and unbinds the
 * Canvas, and InstallStore, which binds the Canvas to the new pixels and resets origin and clip.
 * Place clips a source against the clip and the pixels, ForEachRow walks the resulting rows in an
 * order that suits overlapping self-copies, and CopyLocked and BlendFrom supply the per-row work.
 * Mutators hold FLock for writing, and BlendFrom also holds the source's lock for reading.
 */
#include "gui/LinearBitmap.h"

#include <algorithm>
#include <cstring>

#include "common/PluginError.h"
#include "gui/BitmapCanvas.h"

std::atomic<int32_t>* TSystemObjectCount::Counts() {
  // One zero-initialised counter per TSystemObjectKind, created on the first call as a
  // function-local static.
  static std::atomic<int32_t> counts[static_cast<int>(TSystemObjectKind::Count)] = {};
  return counts;
}

namespace {

// One channel of BlendFrom: s + a * (d - s) / 256, the division an arithmetic shift that
// rounds towards minus infinity (what every compiler we build with does with >> on a negative
// int), so the result never leaves s..d.
inline TPixel BlendChannel(TPixel s, TPixel d, int32_t a, int shift) {
  const int32_t sc = static_cast<int32_t>((s >> shift) & 0xFF);
  const int32_t dc = static_cast<int32_t>((d >> shift) & 0xFF);
  // With s 100, d 200 and a 128 the result is 100 + 50 = 150. With a 0 it is s, and with a 255 it
  // is 199. With s 200 and d 100 the shift of -12800 gives -50, so the result is again 150.
  return static_cast<TPixel>(sc + ((a * (dc - sc)) >> 8)) << shift;
}

inline TPixel BlendPixel(TPixel s, TPixel d) {
  // The source's alpha sets the mix. Each channel is shifted back below bit 24, so the result's
  // alpha byte is 0.
  const int32_t a = static_cast<int32_t>(s >> 24);
  return BlendChannel(s, d, a, 16) | BlendChannel(s, d, a, 8) | BlendChannel(s, d, a, 0);
}

}  // namespace

TLinearBitmap::TLinearBitmap(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  FCanvas = CreateCanvas(*this);
  InstallStore(CreateStore(width, height), width, height);
}

TLinearBitmap::~TLinearBitmap() {
  // The store is taken first, which unbinds the Canvas, then the Canvas is destroyed, and the
  // pixels are released last.
  TStore old = TakeStore();
  FCanvas.reset();
  ReleaseStore(old);
}

TLinearBitmap::TStore TLinearBitmap::TakeStore() {
  // Pending drawing lands in the old pixels before they are handed over.
  FinishDrawing();
  const TStore old = FStore;
  FStore = TStore();
  AttachCanvas();  // the surface lets go of the device context before it is deleted
  return old;
}

void TLinearBitmap::InstallStore(const TStore& store, int32_t width, int32_t height) {
  FStore = store;
  FWidth = width;
  FHeight = height;
  AttachCanvas();
  // A new store starts with origin 0,0 and a full-size clip, so a clip set for the old size never
  // outlives a resize.
  FOriginX = FOriginY = 0;
  StoreFullClip();
  ApplyClip(false);
}

void TLinearBitmap::SetSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  TWriteGuard guard(FLock);
  if (width == FWidth && height == FHeight) return;
  // The fresh store is created before the old one is taken. If CreateStore throws, the current
  // pixels, size and Canvas are left as they were.
  const TStore fresh = CreateStore(width, height);
  TStore old = TakeStore();
  ReleaseStore(old);
  InstallStore(fresh, width, height);
}

TPixel* TLinearBitmap::GetBits() {
  FinishDrawing();
  return FStore.Bits;
}

void TLinearBitmap::StoreFullClip() {
  FClip = {0, 0, FWidth, FHeight};
}

void TLinearBitmap::SetClip(int32_t originX, int32_t originY, const TRect& clip) {
  TWriteGuard guard(FLock);
  FOriginX = originX;
  FOriginY = originY;
  FClip = clip;
  ApplyClip(true);
}

void TLinearBitmap::ResetClip() {
  TWriteGuard guard(FLock);
  FOriginX = FOriginY = 0;
  StoreFullClip();
  ApplyClip(false);
}

void TLinearBitmap::AlphaFromLuma() {
  TWriteGuard guard(FLock);
  FinishDrawing();
  TPixel* pixel = FStore.Bits;
  if (!pixel) return;
  TPixel* const end = pixel + static_cast<size_t>(FWidth) * static_cast<size_t>(FHeight);
  for (; pixel != end; ++pixel) {
    const TPixel p = *pixel;
    // This is a weighted sum whose weights total 100, so it never exceeds 255: white gives 255 and
    // pure red gives 76.
    const TPixel luma = (11 * (p & 0xFF) + 59 * ((p >> 8) & 0xFF) + 30 * ((p >> 16) & 0xFF)) / 100;
    *pixel = (p & 0x00FFFFFF) | (luma << 24);
  }
}

bool TLinearBitmap::Place(const TLinearBitmap& source, int32_t x, int32_t y, TPlacement& at) const {
  if (!FStore.Bits || !source.FStore.Bits) return false;
  // The clip as set, kept inside the pixels; 64 bits so no position can overflow.
  const TRect clip = FClip.Intersection({0, 0, FWidth, FHeight});
  const int64_t left = clip.Left, top = clip.Top, right = clip.Right, bottom = clip.Bottom;
  // The logical position minus the origin gives the pixel position. Example: with a clip of 0 to
  // 100 each way and origin 0, a 30 by 30 source at (-10, 90) gets sx 10, width 20 and height
  // min(30, 10) = 10, so a 20 by 10 block from source (10, 0) lands at (0, 90).
  int64_t dx = int64_t{x} - FOriginX, dy = int64_t{y} - FOriginY;
  int64_t sx = 0, sy = 0, cw = source.FWidth, ch = source.FHeight;
  if (dx < left) {
    sx = left - dx;
    cw -= sx;
    dx = left;
  }
  if (dy < top) {
    sy = top - dy;
    ch -= sy;
    dy = top;
  }
  cw = std::min(cw, right - dx);
  ch = std::min(ch, bottom - dy);
  if (cw <= 0 || ch <= 0) return false;
  at = {static_cast<int32_t>(sx), static_cast<int32_t>(sy), static_cast<int32_t>(dx),
        static_cast<int32_t>(dy), static_cast<int32_t>(cw), static_cast<int32_t>(ch)};
  return true;
}

template <typename TRowOp>
void TLinearBitmap::ForEachRow(const TLinearBitmap& source, int32_t x, int32_t y, TRowOp rowOp) {
  TPlacement at;
  if (!Place(source, x, y, at)) return;
  const TPixel* from = source.FStore.Bits + static_cast<ptrdiff_t>(at.SourceY) * source.FWidth + at.SourceX;
  TPixel* to = FStore.Bits + static_cast<ptrdiff_t>(at.Y) * FWidth + at.X;
  ptrdiff_t fromStride = source.FWidth, toStride = FWidth;
  // When a bitmap copies onto a lower part of itself, rows run bottom-up so that no source row is
  // overwritten before it is read.
  if (&source == this && at.Y > at.SourceY) {
    from += (at.Height - 1) * fromStride;
    to += (at.Height - 1) * toStride;
    fromStride = -fromStride;
    toStride = -toStride;
  }
  for (int32_t row = 0; row < at.Height; ++row, from += fromStride, to += toStride) rowOp(from, to, at.Width);
}

void TLinearBitmap::CopyLocked(const TLinearBitmap& source, int32_t x, int32_t y) {
  ForEachRow(source, x, y, [](const TPixel* from, TPixel* to, int32_t count) {
    // memmove rather than memcpy, since a self-copy can overlap within a row.
    std::memmove(to, from, static_cast<size_t>(count) * sizeof(TPixel));
  });
}

void TLinearBitmap::BlendFrom(TLinearBitmap& source, int32_t x, int32_t y) {
  auto blend = [&] {
    // Pending Canvas output is flushed into the pixels before they are read and mixed.
    FinishDrawing();
    ForEachRow(source, x, y, [](const TPixel* from, TPixel* to, int32_t count) {
      for (int32_t i = 0; i < count; ++i) to[i] = BlendPixel(from[i], to[i]);
    });
  };
  if (&source == this) {
    // Reading and writing one bitmap: a read hold under the write hold could never be upgraded.
    TWriteGuard guard(FLock);
    blend();
    return;
  }
  // The source is held for reading and this bitmap for writing, with the source's read hold taken
  // first.
  TReadGuard reading(source.FLock);
  TWriteGuard writing(FLock);
  blend();
}
