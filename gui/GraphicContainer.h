// TGraphicContainer: one skin picture cut into a grid of equal frames (numbered row by row),
// and its decoded bitmap, built on first use, whose alpha comes from a second container's
// picture or from the picture's own luminance.
#pragma once

#include <cstdint>
#include <memory>

#include "common/GraphicNotifyHost.h"
#include "common/MultiReadLock.h"
#include "gui/LinearBitmap.h"
#include "gui/Picture.h"

class TGraphicContainer {
 public:
  TGraphicContainer();
  // Listeners hear gneDisposing while the container is still whole.
  ~TGraphicContainer() = default;
  TGraphicContainer(const TGraphicContainer&) = delete;
  TGraphicContainer& operator=(const TGraphicContainer&) = delete;

  const TPicture& Picture() const { return FPicture; }
  // Loading into it directly counts as SetPicture; only while no other thread uses the container.
  TPicture& Picture() { return FPicture; }
  // Copies picture; a bitmap already built is redrawn at the new size. Notifies gnePictureChanged.
  void SetPicture(const TPicture& picture);

  // Frame size; values below 1 are stored as 1. Notifies gneSizeChanged on a change.
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t width);
  int32_t Height() const { return FHeight; }
  void SetHeight(int32_t height);

  int32_t ImageCount() const { return FImageCountX * FImageCountY; }
  int32_t ImageCountX() const { return FImageCountX; }
  int32_t ImageCountY() const { return FImageCountY; }

  // The container whose picture gives the alpha (its blue byte: 0 covers, 255 shows
  // through). Not owned; used only if its picture has exactly this picture's size, and only
  // when the bitmap is (re)built.
  TGraphicContainer* Alpha() const { return FAlpha; }
  void SetAlpha(TGraphicContainer* alpha) { FAlpha = alpha; }

  TGraphicNotifyHost& NotifyHost() { return FNotifyHost; }

  // Any thread. Built once, under the container's write lock, however many threads ask first;
  // kept until the container goes. Raises EPluginError if the picture cannot be decoded (and
  // builds again on the next call).
  TLinearBitmap* GetBitmap();

 private:
  void PictureChanged();
  void SetFrameSide(int32_t& side, int32_t value);
  void Paint(TLinearBitmap& bitmap) const;  // picture, then alpha; bitmap has the picture's size
  void CountFrames();

  TPicture FPicture;
  std::unique_ptr<TLinearBitmap> FBitmap;
  TMultiReadLock FLock;  // guards FPicture and FBitmap's creation
  int32_t FWidth = 64;
  int32_t FHeight = 64;
  int32_t FImageCountX = 0;
  int32_t FImageCountY = 0;
  TGraphicContainer* FAlpha = nullptr;
  TGraphicNotifyHost FNotifyHost{this};  // last, so it is destroyed first
};
