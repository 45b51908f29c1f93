/*
 * Keeps one picture, its frame counts and a bitmap built from it on first use in step. Setting the
 * picture, or loading into Picture() directly, goes through PictureChanged: it recounts the frames
 * and, if the bitmap exists, resizes and repaints it under the bitmap's own write lock. Listeners
 * are notified only after both locks are released. GetBitmap stores the bitmap only after Paint
 * returns, so a failed decode leaves no bitmap behind.
 */
#include "gui/GraphicContainer.h"

TGraphicContainer::TGraphicContainer() {
  // Loading into Picture() directly takes the same path as SetPicture.
  FPicture.OnChange = [this] { PictureChanged(); };
}

void TGraphicContainer::SetPicture(const TPicture& picture) {
  {
    TWriteGuard guard(FLock);
    FPicture = picture;  // a copy fires nothing
  }
  PictureChanged();
}

void TGraphicContainer::PictureChanged() {
  {
    TWriteGuard guard(FLock);
    CountFrames();
    if (FBitmap) {
      // Whoever composites from the bitmap waits for the whole of the new picture.
      TWriteGuard bitmapGuard(FBitmap->Lock());
      FBitmap->SetSize(FPicture.Width(), FPicture.Height());
      Paint(*FBitmap);
    }
  }
  FNotifyHost.Notify(gnePictureChanged, 0);
}

void TGraphicContainer::SetWidth(int32_t width) { SetFrameSide(FWidth, width); }

void TGraphicContainer::SetHeight(int32_t height) { SetFrameSide(FHeight, height); }

void TGraphicContainer::SetFrameSide(int32_t& side, int32_t value) {
  if (value < 1) value = 1;
  if (value == side) return;
  side = value;
  CountFrames();
  FNotifyHost.Notify(gneSizeChanged, 0);
}

void TGraphicContainer::CountFrames() {
  // Integer division drops partial frames: a 300-pixel-wide picture with 64-pixel frames gives 4
  // columns. FWidth and FHeight are never below 1, so neither division is by zero.
  FImageCountX = FPicture.Width() / FWidth;
  FImageCountY = FPicture.Height() / FHeight;
}

TLinearBitmap* TGraphicContainer::GetBitmap() {
  TWriteGuard guard(FLock);
  if (!FBitmap) {
    auto bitmap = std::make_unique<TLinearBitmap>(FPicture.Width(), FPicture.Height());
    Paint(*bitmap);
    FBitmap = std::move(bitmap);
  }
  return FBitmap.get();
}

void TGraphicContainer::Paint(TLinearBitmap& bitmap) const {
  FPicture.DrawInto(bitmap);
  if (FAlpha) {
    TReadGuard alphaGuard(FAlpha->FLock);
    const TPicture& mask = FAlpha->FPicture;
    if (mask.Width() == FPicture.Width() && mask.Height() == FPicture.Height()) {
      TLinearBitmap maskBitmap(mask.Width(), mask.Height());
      mask.DrawInto(maskBitmap);
      TWriteGuard bitmapGuard(bitmap.Lock());
      TPixel* pixels = bitmap.GetBits();
      const TPixel* maskPixels = maskBitmap.GetBits();
      // Multiplied as size_t, so large pictures do not overflow int32_t.
      const size_t count = static_cast<size_t>(mask.Width()) * static_cast<size_t>(mask.Height());
      // Keeps the colour bytes and puts the mask pixel's low byte, shifted up, into the top byte
      // as alpha.
      for (size_t i = 0; i < count; ++i) pixels[i] = (pixels[i] & 0x00FFFFFF) | (maskPixels[i] << 24);
      return;
    }
  }
  // Reached with no alpha container or one whose picture differs in size.
  bitmap.AlphaFromLuma();
}
