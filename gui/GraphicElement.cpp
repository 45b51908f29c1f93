#include "gui/GraphicElement.h"

#include "gui/Form.h"
#include "gui/GraphicCanvas.h"

TGraphicElement::TGraphicElement(TForm* parent) : TControl(parent) {}

TGraphicElement::~TGraphicElement() { Detach(); }

void TGraphicElement::MarkOn(TGraphicCanvas& canvas, bool layoutChanged) {
  canvas.AddDirtyRect(canvas.GetElementRect(*this), layoutChanged);
}

void TGraphicElement::Detach() {
  TGraphicCanvas* canvas = FCanvas.exchange(nullptr);
  if (!canvas) return;
  canvas->NotifyHost().Unregister(this);
  canvas->FreeElementRegion(FRegion);
  if (Visible()) MarkOn(*canvas, true);
}

void TGraphicElement::SetGfxCanvas(TGraphicCanvas* canvas) {
  if (canvas == GfxCanvas()) return;
  Detach();
  if (!canvas) return;
  canvas->NotifyHost().Register(this, [this](void*, TGraphicNotifyEventType ev, int32_t) {
    if (ev != gneDisposing) return;
    // The canvas's nodes go with it.
    FCanvas = nullptr;
    FRegion = nullptr;
  });
  FCanvas = canvas;
  if (Visible()) MarkOn(*canvas, true);
}

bool TGraphicElement::DeferredFromAnotherThread() {
  TForm* form = Parent();
  if (!form || form->OnWindowThread()) return false;
  FRedrawPending = true;
  form->WakeForDeferredWork();
  return true;
}

void TGraphicElement::DeferredWork() {
  if (FRedrawPending.exchange(false)) Redraw();
}

void TGraphicElement::Redraw() {
  TGraphicCanvas* canvas = GfxCanvas();
  if (!canvas || !Visible() || DeferredFromAnotherThread()) return;
  MarkOn(*canvas, false);
}

void TGraphicElement::RedrawRect(const TRect& area) {
  TGraphicCanvas* canvas = GfxCanvas();
  if (!canvas || !Visible() || DeferredFromAnotherThread()) return;
  canvas->AddDirtyRect(area.Offset(Left() - canvas->Left(), Top() - canvas->Top()), false);
}

void TGraphicElement::RedrawNow() {
  if (!GfxCanvas() || !Visible()) return;
  Redraw();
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
  if (TGraphicCanvas* canvas = GfxCanvas()) MarkOn(*canvas, true);
}

void TGraphicElement::EnabledChanged() {
  TControl::EnabledChanged();
  TGraphicCanvas* canvas = GfxCanvas();
  if (canvas && Visible()) MarkOn(*canvas, false);
}

void TGraphicElement::BoundsChanged(int32_t oldLeft, int32_t oldTop, int32_t oldWidth, int32_t oldHeight) {
  TGraphicCanvas* canvas = GfxCanvas();
  if (canvas && Visible()) {
    // Where it was last painted, which may differ from where it was a moment ago.
    if (FRegion) canvas->AddDirtyRect(FRegion->Rect, false);
    MarkOn(*canvas, true);
  }
  TControl::BoundsChanged(oldLeft, oldTop, oldWidth, oldHeight);
}
