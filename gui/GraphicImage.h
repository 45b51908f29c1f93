// TGraphicImage: a whole picture, or the part of it its offsets bring into view, copied
// opaquely. It passes the mouse to its owner's handlers.
#pragma once

#include <atomic>
#include <cstdint>

#include "gui/GraphicContainer.h"
#include "gui/GraphicElement.h"

class TGraphicImage : public TGraphicElement {
 public:
  // 32 by 32, opaque.
  explicit TGraphicImage(TForm* parent);
  ~TGraphicImage() override;

  // Not owned; watched through its hub.
  TGraphicContainer* Container() const { return FContainer.load(); }
  void SetContainer(TGraphicContainer* container);
  // Where the picture's top-left lies in the image's own coordinates.
  int32_t OffsetX() const { return FOffsetX; }
  void SetOffsetX(int32_t offset);
  int32_t OffsetY() const { return FOffsetY; }
  void SetOffsetY(int32_t offset);

  void DrawTo(TLinearBitmap& bitmap) override;

 protected:
  void AdjustSize() override { Refit(false); }

 private:
  // With AutoSize, takes the whole picture's size (not the frame size).
  void Refit(bool redraw);

  std::atomic<TGraphicContainer*> FContainer{nullptr};
  int32_t FOffsetX = 0;
  int32_t FOffsetY = 0;
};
