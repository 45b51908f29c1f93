// The native half of TLinearBitmap: pixels in plain memory, drawn on by a software surface
// that reads the bitmap's own origin and clip, and Draw copying into another bitmap.
#include <limits>
#include <new>

#include "common/PluginError.h"
#include "gui/BitmapCanvas.h"
#include "gui/LinearBitmap.h"
#include "gui/SoftwareCanvas.h"

TLinearBitmap::TStore TLinearBitmap::CreateStore(int32_t width, int32_t height) {
  TStore store;
  if (width == 0 || height == 0) return store;
  // No bigger than a DIB section could be.
  const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (count <= std::numeric_limits<int32_t>::max() / sizeof(TPixel)) store.Bits = new (std::nothrow) TPixel[count];
  if (!store.Bits) throw EPluginError("Allocation of the pixels returned error in LinearBitmap");
  TSystemObjectCount::Made(TSystemObjectKind::Bitmap);
  return store;
}

void TLinearBitmap::ReleaseStore(TStore& store) {
  if (store.Bits) TSystemObjectCount::Deleted(TSystemObjectKind::Bitmap);
  delete[] store.Bits;
  store = TStore();
}

std::unique_ptr<TBitmapCanvas> TLinearBitmap::CreateCanvas(TLinearBitmap& owner) {
  return std::make_unique<TSoftwareCanvas>(owner);
}

void TLinearBitmap::FinishDrawing() {}
void TLinearBitmap::AttachCanvas() {}
void TLinearBitmap::ApplyClip(bool) {}

void TLinearBitmap::Draw(TSysDeviceContext target, int32_t x, int32_t y) {
  if (!target) return;
  if (target == this) {
    TWriteGuard guard(FLock);
    CopyLocked(*this, x, y);
    return;
  }
  TReadGuard reading(FLock);
  TWriteGuard writing(target->FLock);
  target->CopyLocked(*this, x, y);
}
