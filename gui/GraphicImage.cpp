/*
 * Shows a container's bitmap placed at the image's offsets. The container is watched through its
 * hub: a picture change refits and redraws, and disposal clears the pointer and redraws without
 * unregistering.
 */
#include "gui/GraphicImage.h"

#include "gui/HubWatch.h"

TGraphicImage::TGraphicImage(TForm* parent) : TGraphicElement(parent) {
  // Keeps the position and sets the default 32 by 32 size.
  SetBounds(Left(), Top(), 32, 32);
  SetOpaque(true);
}

TGraphicImage::~TGraphicImage() { Unwatch(this, FContainer); }

void TGraphicImage::SetContainer(TGraphicContainer* container) {
  const bool changed = Rewatch(this, FContainer, container, [this](void*, TGraphicNotifyEventType ev, int32_t) {
    if (ev == gneDisposing) {
      FContainer = nullptr;  // its hub is being torn down: no unregistering
      Redraw();
    } else if (ev == gnePictureChanged) {
      Refit(true);
    }
  });
  // Only a real change of container refits; setting the same container again does nothing.
  if (changed) Refit(true);
}

void TGraphicImage::Refit(bool redraw) {
  TGraphicContainer* container = Container();
  if (AutoSize() && container) {
    const TPicture& picture = container->Picture();
    // Sized to the whole picture, not to the container's frame size.
    if (Width() != picture.Width() || Height() != picture.Height()) {
      SetBounds(Left(), Top(), picture.Width(), picture.Height());
      redraw = true;
    }
  }
  if (redraw) Redraw();
}

void TGraphicImage::SetOffsetX(int32_t offset) {
  if (offset == FOffsetX) return;
  FOffsetX = offset;
  Redraw();
}

void TGraphicImage::SetOffsetY(int32_t offset) {
  if (offset == FOffsetY) return;
  FOffsetY = offset;
  Redraw();
}

void TGraphicImage::DrawTo(TLinearBitmap& bitmap) {
  // The first draw builds the container's bitmap, and GetBitmap raises if the picture cannot be
  // decoded.
  if (TGraphicContainer* container = Container()) container->GetBitmap()->Draw(bitmap.Canvas().Handle(), FOffsetX, FOffsetY);
}
