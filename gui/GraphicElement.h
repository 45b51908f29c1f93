// TGraphicElement: the base of every skinned control. It never paints through the window: it
// tells its canvas, through the canvas's sink, which rectangle went stale, and draws into the
// canvas's back buffer when the canvas asks.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>

#include "gui/BitmapCanvas.h"
#include "gui/Control.h"
#include "gui/LinearBitmap.h"
#include "gui/Rect.h"

class TForm;
class TGraphicCanvas;
class TGraphicElement;

enum class TAlignment { LeftJustify, RightJustify, Center };

// Where a centred text's odd spare pixel goes: the value text keeps it on the right (Down),
// the label and the bevel face on the left (Up), as their pictures have always shown.
enum class TCentring { Down, Up };

// The x at which a text textWidth wide starts in a box width wide, border pixels in from the
// box's sides when justified left or right. A text wider than the box starts left of it when
// centred or right-justified. Divisions truncate towards zero.
inline int32_t AlignedTextLeft(TAlignment alignment, TCentring centring, int32_t width, int32_t textWidth,
                               int32_t border) {
  switch (alignment) {
    case TAlignment::LeftJustify: return border;
    case TAlignment::RightJustify: return width - border - textWidth;
    case TAlignment::Center: break;
  }
  return (width - textWidth + (centring == TCentring::Up ? 1 : 0)) / 2;
}

// Rounds to the nearest integer, halves to even (the knob's frame choice, the bevel's colours).
inline int32_t RoundHalfEven(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

// The side of a canvas its elements see: they join and leave it and say what of them went stale;
// the canvas keeps where each is visible and decides what to repaint. Window's thread (a call
// from another thread leaves the whole canvas to the window's next turn).
class TGraphicSink {
 public:
  // Joins the stacking order, which is the form's child order, and its area is repainted.
  virtual void Attach(TGraphicElement& element) = 0;
  // Leaves it; the area it covered is repainted.
  virtual void Detach(TGraphicElement& element) = 0;
  // area, in the element's own coordinates, is to be repainted. layoutChanged: what the
  // element hides changed (shown, hidden), so the visible regions are rebuilt first.
  virtual void Stale(const TGraphicElement& element, const TRect& area, bool layoutChanged) = 0;
  // The element moved or changed size: where it was last painted and where it is are repainted.
  virtual void Moved(const TGraphicElement& element) = 0;

 protected:
  ~TGraphicSink() = default;
};

class TGraphicElement : public TControl {
 public:
  explicit TGraphicElement(TForm* parent);
  // Leaves its canvas first, so the area it covered is repainted.
  ~TGraphicElement() override;

  TGraphicCanvas* GfxCanvas() const { return FCanvas.load(); }
  void SetGfxCanvas(TGraphicCanvas* canvas);

  // Drawing goes through the canvas, never through the window.
  void Invalidate() override {}
  void Repaint() override {}

  // Window's thread. Draws in the element's own coordinates: the canvas has set the bitmap's
  // origin to the element's top-left and its clip to the piece being repainted.
  virtual void DrawTo(TLinearBitmap& bitmap) = 0;
  // Any thread; nothing while invisible or without a canvas. The whole element, or a
  // rectangle in its own coordinates, is to be repainted. Another thread (the audio thread
  // reporting a parameter, a timer) never waits on the window's: it leaves a mark and wakes
  // the window's thread, which redraws the whole element.
  virtual void Redraw();
  virtual void RedrawRect(const TRect& area);
  void DeferredWork() override;
  // Window's thread: Redraw, then paint at once.
  virtual void RedrawNow();

  // What text-drawing elements write with, and their face colour; a change redraws.
  // Window's thread, like the painting that reads them.
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& font);
  TColorRef Color() const { return FColor; }
  void SetColor(TColorRef color);
  // Turning it on fits the element to its content at once (AdjustSize).
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool autoSize);

  // The owner's mouse handlers: the element's own mouse handling calls them first.
  std::function<void(TGraphicElement& sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y)> OnMouseDown;
  std::function<void(TGraphicElement& sender, TShiftState shift, int32_t x, int32_t y)> OnMouseMove;
  std::function<void(TGraphicElement& sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y)> OnMouseUp;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

  void VisibleChanged() override;
  void EnabledChanged() override;
  void BoundsChanged(int32_t oldLeft, int32_t oldTop, int32_t oldWidth, int32_t oldHeight) override;

 protected:
  // The whole element, in its own coordinates.
  TRect Area() const { return TRect::OfSize(0, 0, Width(), Height()); }
  // The automatic-size hook: fits the size to the content while AutoSize is on. Default: nothing.
  virtual void AdjustSize() {}

 private:
  void Detach();
  // Answers true when the redraw was left for the window's thread.
  bool DeferredFromAnotherThread();

  std::atomic<TGraphicCanvas*> FCanvas{nullptr};
  std::atomic<bool> FRedrawPending{false};
  TFont FFont;
  TColorRef FColor = RgbColor(255, 255, 255);
  bool FAutoSize = false;
};
