// TLinearBitmap: a 32-bit top-down bitmap whose pixels are directly addressable, with a drawing
// surface bound to it, its own origin and clip, and alpha compositing of one bitmap onto another.
// On Windows the pixels are a DIB section selected into a memory device context; natively they
// are plain memory drawn on by a software surface. Nothing above the Canvas knows which.
#pragma once

#include <cstdint>
#include <memory>

#include "common/MultiReadLock.h"
#include "gui/Rect.h"

using TPixel = uint32_t;  // 0xAARRGGBB in memory as B,G,R,A; alpha is a transparency: 0 covers, 255 shows through
class TBitmapCanvas;      // gui/BitmapCanvas.h: the drawing surface (the platform seam)
#if defined(_WIN32)
using TSysDeviceContext = void*;  // an HDC
#else
using TSysDeviceContext = class TLinearBitmap*;  // headless: Draw copies the pixels into this bitmap
#endif

class TLinearBitmap {
 public:
  // Negative sizes count as 0. Raises EPluginError when the pixels cannot be made.
  explicit TLinearBitmap(int32_t width = 0, int32_t height = 0);
  ~TLinearBitmap();
  TLinearBitmap(const TLinearBitmap&) = delete;
  TLinearBitmap& operator=(const TLinearBitmap&) = delete;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // Same size: nothing. The new pixels are made before the old ones go, so on failure
  // (EPluginError) the old bitmap stays whole. New pixels are not initialised.
  void SetSize(int32_t width, int32_t height);
  // Pending drawing is finished first. Null when the bitmap has no pixels. Row stride is
  // Width() pixels.
  TPixel* GetBits();
  TBitmapCanvas& Canvas() { return *FCanvas; }
  // Plain copy (alpha included) of the whole bitmap to (x, y) of target, in target's logical
  // coordinates and within its clip. Nothing without pixels.
  void Draw(TSysDeviceContext target, int32_t x, int32_t y);
  // originX, originY: the logical point that maps to pixel (0,0); the clip is in pixels. Both
  // the Canvas and the pixel routines obey them.
  void SetClip(int32_t originX, int32_t originY, const TRect& clip);
  void ResetClip();
  // alpha = (11 * blue + 59 * green + 30 * red) / 100 for every pixel.
  void AlphaFromLuma();
  // Composites the whole source with its top-left at the logical point (x, y), through the
  // source's alpha; the result's alpha is 0. source may be this bitmap itself.
  void BlendFrom(TLinearBitmap& source, int32_t x, int32_t y);
  // For callers that hold the bitmap across several steps.
  TMultiReadLock& Lock() { return FLock; }
  int32_t OriginX() const { return FOriginX; }
  int32_t OriginY() const { return FOriginY; }
  const TRect& Clip() const { return FClip; }

 private:
  // The platform's pixel storage: device context, bitmap handle and first pixel (all null
  // for an empty bitmap; natively only Bits is used).
  struct TStore {
    void* Dc = nullptr;
    void* Bitmap = nullptr;
    TPixel* Bits = nullptr;
  };

  // Where a source lands after clipping: its first pixel used, the first pixel written, and
  // the run's size.
  struct TPlacement {
    int32_t SourceX, SourceY, X, Y, Width, Height;
  };

  // Platform halves (LinearBitmapWin32.cpp, LinearBitmapPosix.cpp).
  static TStore CreateStore(int32_t width, int32_t height);  // raises EPluginError, leaves nothing behind
  static void ReleaseStore(TStore& store);
  static std::unique_ptr<TBitmapCanvas> CreateCanvas(TLinearBitmap& owner);
  static void FinishDrawing();  // GdiFlush
  void AttachCanvas();          // binds the Canvas to the current store, or unbinds it
  void ApplyClip(bool limited); // hands origin and clip (or no clip) to the device context

  void InstallStore(const TStore& store, int32_t width, int32_t height);
  TStore TakeStore();  // unbinds the Canvas and hands the store over for deletion
  void StoreFullClip();
  // False when nothing of source is left inside the clip and the pixels.
  bool Place(const TLinearBitmap& source, int32_t x, int32_t y, TPlacement& at) const;
  // Calls rowOp(sourceRow, targetRow, count) for each clipped row of source placed at (x, y);
  // rows run upwards when a bitmap copies onto a lower part of itself.
  template <typename TRowOp>
  void ForEachRow(const TLinearBitmap& source, int32_t x, int32_t y, TRowOp rowOp);
  void CopyLocked(const TLinearBitmap& source, int32_t x, int32_t y);  // plain copy, callers lock

  TMultiReadLock FLock;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  std::unique_ptr<TBitmapCanvas> FCanvas;
  TStore FStore;
  int32_t FOriginX = 0;
  int32_t FOriginY = 0;
  TRect FClip;
};
