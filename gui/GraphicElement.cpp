/*
 * Forwards an element's changes to its canvas's sink: joining and leaving a canvas, redraw
 * requests, and changes to visibility, enabled state and bounds. FCanvas is atomic, and Detach
 * swaps it to null, so only one of the destructor, a rebinding and the gneDisposing handler
 * unregisters. A redraw asked for off the window's thread only sets FRedrawPending and wakes the
 * form. DeferredWork, on the window's thread, then redraws the whole element.
 */
#include "gui/GraphicElement.h"

#include "gui/Form.h"
#include "gui/GraphicCanvas.h"

TGraphicElement::TGraphicElement(TForm* parent) : TControl(parent) {}

namespace {

// All an element asks of its canvas.
TGraphicSink& SinkOf(TGraphicCanvas& canvas) { return canvas; }

}  // namespace

TGraphicElement::~TGraphicElement() { Detach(); }

void TGraphicElement::Detach() {
  // The exchange lets exactly one caller go on to unregister and detach.
  TGraphicCanvas* canvas = FCanvas.exchange(nullptr);
  if (!canvas) return;
  canvas->NotifyHost().Unregister(this);
  SinkOf(*canvas).Detach(*this);
}

void TGraphicElement::SetGfxCanvas(TGraphicCanvas* canvas) {
  if (canvas == GfxCanvas()) return;
  Detach();
  if (!canvas) return;
  // Registered before FCanvas is set and Attach is called, so a disposal during attaching still
  // clears the pointer.
  canvas->NotifyHost().Register(this, [this](void*, TGraphicNotifyEventType ev, int32_t) {
    // What the canvas kept of this element goes with it.
    if (ev == gneDisposing) FCanvas = nullptr;
  });
  FCanvas = canvas;
  SinkOf(*canvas).Attach(*this);
}

bool TGraphicElement::DeferredFromAnotherThread() {
  TForm* form = Parent();
  if (!form || form->OnWindowThread()) return false;
  // Set before the wake, so the woken window thread finds the mark.
  FRedrawPending = true;
  form->WakeForDeferredWork();
  return true;
}

void TGraphicElement::DeferredWork() {
  // Clearing first merges any number of deferred requests into one Redraw. A request made while
  // that Redraw runs sets the mark again for the next turn.
  if (FRedrawPending.exchange(false)) Redraw();
}

void TGraphicElement::Redraw() {
  TGraphicCanvas* canvas = GfxCanvas();
  if (!canvas || !Visible() || DeferredFromAnotherThread()) return;
  SinkOf(*canvas).Stale(*this, Area(), false);
}

void TGraphicElement::RedrawRect(const TRect& area) {
  TGraphicCanvas* canvas = GfxCanvas();
  // A deferred rectangle is not kept: the window's thread later redraws the whole element.
  if (!canvas || !Visible() || DeferredFromAnotherThread()) return;
  SinkOf(*canvas).Stale(*this, area, false);
}

void TGraphicElement::RedrawNow() {
  if (!GfxCanvas() || !Visible()) return;
  Redraw();
  // Update makes the form paint the stale area now, not on its next turn.
  if (Parent()) Parent()->Update();
}

void TGraphicElement::SetFont(const TFont& font) {
  if (font == FFont) return;
  FFont = font;
  Redraw();
}

void TGraphicElement::SetColor(TColorRef color) {
  if (color == FColor) return;
  FColor = color;
  Redraw();
}

void TGraphicElement::SetAutoSize(bool autoSize) {
  if (autoSize == FAutoSize) return;
  FAutoSize = autoSize;
  // Turning it off leaves the current size.
  if (FAutoSize) AdjustSize();
}

void TGraphicElement::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseDown) OnMouseDown(*this, button, shift, x, y);
}

void TGraphicElement::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseMove) OnMouseMove(*this, shift, x, y);
}

void TGraphicElement::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseUp) OnMouseUp(*this, button, shift, x, y);
}

void TGraphicElement::VisibleChanged() {
  TControl::VisibleChanged();
  // Shown or hidden, what lies under it changes.
  if (TGraphicCanvas* canvas = GfxCanvas()) SinkOf(*canvas).Stale(*this, Area(), true);
}

void TGraphicElement::EnabledChanged() {
  TControl::EnabledChanged();
  TGraphicCanvas* canvas = GfxCanvas();
  if (canvas && Visible()) SinkOf(*canvas).Stale(*this, Area(), false);
}

void TGraphicElement::BoundsChanged(int32_t oldLeft, int32_t oldTop, int32_t oldWidth, int32_t oldHeight) {
  TGraphicCanvas* canvas = GfxCanvas();
  if (canvas && Visible()) SinkOf(*canvas).Moved(*this);
  TControl::BoundsChanged(oldLeft, oldTop, oldWidth, oldHeight);
}
