// The Windows half of TLinearBitmap: a 32-bit top-down DIB section selected into a memory
// device context, drawn on through GDI.
#include "gui/LinearBitmap.h"

#include <windows.h>

#include "common/PluginError.h"
#include "gui/BitmapCanvas.h"
#include "gui/GdiCanvas.h"

namespace {

HDC DcOf(void* dc) { return static_cast<HDC>(dc); }

void DeleteCounted(HDC dc) {
  DeleteDC(dc);
  TSystemObjectCount::Deleted(TSystemObjectKind::DeviceContext);
}

void DeleteCounted(HGDIOBJ object, TSystemObjectKind kind) {
  DeleteObject(object);
  TSystemObjectCount::Deleted(kind);
}

}  // namespace

TLinearBitmap::TStore TLinearBitmap::CreateStore(int32_t width, int32_t height) {
  TStore store;
  if (width == 0 || height == 0) return store;
  const HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) throw EPluginError("CreateCompatibleDC (0) returned error in LinearBitmap");
  TSystemObjectCount::Made(TSystemObjectKind::DeviceContext);

  // The header and one empty colour entry, all zero but what a 32-bit top-down DIB needs.
  BITMAPINFO info = {};
  static_assert(sizeof(BITMAPINFO) == 44, "a bitmap-info block is 44 bytes");
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    DeleteCounted(dc);
    throw EPluginError("CreateDIBSection () returned error in LinearBitmap");
  }
  TSystemObjectCount::Made(TSystemObjectKind::Bitmap);

  const HGDIOBJ replaced = SelectObject(dc, bitmap);
  if (!replaced || replaced == HGDI_ERROR) {
    DeleteCounted(dc);
    DeleteCounted(bitmap, TSystemObjectKind::Bitmap);
    throw EPluginError("SelectObject () returned error in LinearBitmap");
  }
  store.Dc = dc;
  store.Bitmap = bitmap;
  store.Bits = static_cast<TPixel*>(bits);
  return store;
}

void TLinearBitmap::ReleaseStore(TStore& store) {
  // The device context first: a bitmap still selected into one cannot be deleted.
  if (store.Dc) DeleteCounted(DcOf(store.Dc));
  if (store.Bitmap) DeleteCounted(static_cast<HGDIOBJ>(store.Bitmap), TSystemObjectKind::Bitmap);
  store = TStore();
}

std::unique_ptr<TBitmapCanvas> TLinearBitmap::CreateCanvas(TLinearBitmap&) { return std::make_unique<TGdiCanvas>(); }

void TLinearBitmap::FinishDrawing() { GdiFlush(); }

void TLinearBitmap::AttachCanvas() { static_cast<TGdiCanvas&>(*FCanvas).Attach(FStore.Dc); }

void TLinearBitmap::ApplyClip(bool limited) {
  const HDC dc = DcOf(FStore.Dc);
  if (!dc) return;
  SetWindowOrgEx(dc, FOriginX, FOriginY, nullptr);
  if (!limited) {
    SelectClipRgn(dc, nullptr);
    return;
  }
  // GDI would turn an inverted rectangle round; an empty clip must stay empty.
  const HRGN region = FClip.Empty() ? CreateRectRgn(0, 0, 0, 0)
                                    : CreateRectRgn(FClip.Left, FClip.Top, FClip.Right, FClip.Bottom);
  if (!region) throw EPluginError("CreateRectRgn () returned error in LinearBitmap");
  TSystemObjectCount::Made(TSystemObjectKind::Region);
  SelectClipRgn(dc, region);
  DeleteCounted(region, TSystemObjectKind::Region);
}

void TLinearBitmap::Draw(TSysDeviceContext target, int32_t x, int32_t y) {
  TReadGuard guard(FLock);
  if (!target || !FStore.Dc) return;
  // From the pixel at (0,0) whatever window origin this bitmap has been given.
  BitBlt(DcOf(target), x, y, FWidth, FHeight, DcOf(FStore.Dc), FOriginX, FOriginY, SRCCOPY);
}
