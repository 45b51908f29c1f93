#include "gui/GraphicKnob.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "gui/Form.h"
#include "gui/HubWatch.h"

TGraphicKnob::TGraphicKnob(TForm* parent) : TGraphicElement(parent) {
  SetBounds(Left(), Top(), 32, 32);
  SetOpaque(true);
}

TGraphicKnob::~TGraphicKnob() {
  Unwatch(this, FParamSrc);
  Unwatch(this, FContainer);
  EndDrag();
  FWheelEdit.End();
}

// ---------------------------------------------------------------------------------------------
// Settings

void TGraphicKnob::SetStepSlow(int32_t step) { FStepSlow = std::max(step, 1); }
void TGraphicKnob::SetStepFast(int32_t step) { FStepFast = std::max(step, 1); }
void TGraphicKnob::SetStepScaleH(int32_t scale) { FStepScaleH = std::max(scale, 1); }
void TGraphicKnob::SetStepScaleV(int32_t scale) { FStepScaleV = std::max(scale, 1); }

void TGraphicKnob::SetIsTransparent(bool transparent) {
  if (transparent == FIsTransparent) return;
  FIsTransparent = transparent;
  SetOpaque(!transparent);
  // What lies below is now hidden or shown: the canvas rebuilds its regions as for a move.
  TGraphicElement::BoundsChanged(Left(), Top(), Width(), Height());
}

void TGraphicKnob::SetContainer(TGraphicContainer* container) {
  const bool changed = Rewatch(this, FContainer, container, [this](void*, TGraphicNotifyEventType ev, int32_t) {
    switch (ev) {
      case gneDisposing:
        FContainer = nullptr;  // its hub is being torn down: no unregistering
        Redraw();
        break;
      case gneSizeChanged:
        Refit(false);
        break;
      case gnePictureChanged:
        Refit(true);
        break;
      default:
        break;
    }
  });
  if (changed) Refit(true);
}

void TGraphicKnob::Refit(bool redraw) {
  TGraphicContainer* container = Container();
  if (AutoSize() && container && (Width() != container->Width() || Height() != container->Height())) {
    SetBounds(Left(), Top(), container->Width(), container->Height());
    redraw = true;
  }
  if (redraw) Redraw();
}

void TGraphicKnob::SetParamSrc(TVSTParameterSource* source) {
  if (source == ParamSrc()) return;
  // A drag or wheel burst of the old parameter must not go on with the new one.
  EndDrag();
  FWheelEdit.End();
  // Any thread: parameter events come from the host's automation and audio threads too. The
  // source goes or rebinds on the window's thread, where the gestures end.
  Rewatch(this, FParamSrc, source, [this](void*, TGraphicNotifyEventType ev, int32_t) {
    switch (ev) {
      case gneDisposing:
        // Its hub is being torn down: no unregistering. A drag under way ends on the next
        // mouse event, which gives the cursor back.
        FParamSrc = nullptr;
        EndGesturesOff(nullptr);
        break;
      case gneParamRangeChanged:
        ReadParam(kReadRange);
        break;
      case gneParamChanged:
        ReadParam(kReadValue);
        break;
      case gneParamSourceChanged:
        EndGesturesOff(ParamSrc() ? ParamSrc()->Param() : nullptr);
        ReadParam(kReadRange | kReadValue);
        break;
      default:
        break;
    }
  });
  ReadParam(kReadRange | kReadValue);
}

void TGraphicKnob::ReadParam(int what) {
  TVSTParameterSource* source = ParamSrc();
  TVSTParameter* param = source ? source->Param() : nullptr;
  if (!param) return;  // unbound: keep showing the last range and value
  if (what & kReadRange) {
    FRangeMin = param->MinValue();
    FRangeMax = param->MaxValue();
  }
  if (what & kReadValue) FValue = param->CurValue();
  Redraw();
}

// ---------------------------------------------------------------------------------------------
// Drawing

int32_t TGraphicKnob::FrameIndex(int32_t imageCount) const {
  const double rangeMin = RangeMin(), rangeMax = RangeMax();
  if (rangeMax == rangeMin) return 0;
  const double position = (Value() - rangeMin) / (rangeMax - rangeMin) * (imageCount - 1);
  // A value outside the range (a range event still on its way) shows the nearest end.
  return RoundHalfEven(std::clamp(position, 0.0, static_cast<double>(imageCount - 1)));
}

void TGraphicKnob::DrawTo(TLinearBitmap& bitmap) {
  TGraphicContainer* container = Container();
  TLinearBitmap* strip = container && container->ImageCount() > 0 ? container->GetBitmap() : nullptr;
  if (!strip) {
    TBitmapCanvas& surface = bitmap.Canvas();
    surface.SetPen({RgbColor(0, 0, 0), 1, TPenStyle::Solid});
    surface.SetBrush({RgbColor(240, 240, 240), TBrushStyle::Solid});
    surface.Rectangle(0, 0, Width(), Height());
    return;
  }
  const int32_t index = FrameIndex(container->ImageCount());
  const int32_t x = -(index % container->ImageCountX()) * container->Width();
  const int32_t y = -(index / container->ImageCountX()) * container->Height();
  if (IsTransparent())
    bitmap.BlendFrom(*strip, x, y);
  else
    strip->Draw(bitmap.Canvas().Handle(), x, y);
}

// ---------------------------------------------------------------------------------------------
// Mouse (window's thread)

void TGraphicKnob::Request(TVSTParameter& param, int64_t value) {
  // Huge steps must not wrap around; the parameter clamps to its own range.
  value = std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
  param.RequestValue(static_cast<int32_t>(value));
}

void TGraphicKnob::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TGraphicElement::MouseDown(button, shift, x, y);
  TVSTParameterSource* source = ParamSrc();
  TVSTParameter* param = source ? source->Param() : nullptr;
  if (button != TMouseButton::Left || !param || !Parent()) return;
  if (Radial()) {
    const double c = Width() / 2;
    if ((x - c) * (x - c) + (y - c) * (y - c) > c * c) return;
  }
  TVSTParameter* partner = FSyncParamSrc ? FSyncParamSrc->Param() : nullptr;
  FSyncActive = (shift.Shift || shift.Alt) && partner && partner != param;
  if (shift.Double) {
    param->EditValue(param->DefValue());
    if (FSyncActive) partner->EditValue(param->DefValue());
    return;
  }
  FDragEdit.Begin(*param);
  if (FSyncActive) FPartnerEdit.Begin(*partner);
  FDragging = true;
  const TPoint client = Parent()->ScreenToClient(Parent()->CursorPos());
  FAnchor = {client.X - Left(), client.Y - Top()};
  FLastY = y;
}

void TGraphicKnob::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TGraphicElement::MouseMove(shift, x, y);
  if (FWarpPending) {
    // This move is the cursor coming back to the anchor.
    FWarpPending = false;
    FLastY = y;
    return;
  }
  if (!FDragging) return;
  TVSTParameterSource* source = ParamSrc();
  TVSTParameter* param = source ? source->Param() : nullptr;
  if (!param || param != FDragEdit.Param()) {
    EndDrag();  // the parameter went or changed under the drag
    return;
  }
  const int32_t delta = FLastY - y;  // up is positive
  if (delta == 0) return;
  if (!FCursorHidden) {
    Parent()->ShowCursor(false);
    FCursorHidden = true;
  } else {
    FLastY = y;
  }
  const int64_t amount = shift.Right ? int64_t{RoundHalfEven(static_cast<double>(delta) / StepScaleH())} * StepSlow()
                                     : int64_t{RoundHalfEven(static_cast<double>(delta) / StepScaleV())} * StepFast();
  Request(*param, int64_t{Value()} + amount);
  TVSTParameter* partner = FSyncParamSrc ? FSyncParamSrc->Param() : nullptr;
  if (partner && partner == FPartnerEdit.Param()) {
    // Value has already followed the main parameter's change event.
    if (shift.Shift)
      Request(*partner, InvertSync() ? int64_t{RangeMax()} - Value() : int64_t{Value()});
    else if (shift.Alt)
      Request(*partner, int64_t{partner->CurValue()} + (InvertSync() ? -amount : amount));
  }
  WarpToAnchor();
}

void TGraphicKnob::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TGraphicElement::MouseUp(button, shift, x, y);
  if (button == TMouseButton::Left) EndDrag();
}

void TGraphicKnob::MouseWheel(TShiftState shift, int32_t delta, int32_t, int32_t) {
  TVSTParameterSource* source = ParamSrc();
  TVSTParameter* param = source ? source->Param() : nullptr;
  if (!param || delta == 0) return;
  // What is left of a turn the other way does not count against this one.
  if (FWheelRest != 0 && (FWheelRest > 0) != (delta > 0)) FWheelRest = 0;
  const int64_t total = int64_t{FWheelRest} + delta;
  const int64_t notches = total / kWheelNotch;
  FWheelRest = static_cast<int32_t>(total % kWheelNotch);
  if (notches == 0) return;
  // A burst of notches is one gesture; the timer, restarted by each notch, ends it when the
  // wheel rests.
  FWheelEdit.Begin(*param);
  if (TForm* form = Parent()) form->StartTimer(this, kWheelPauseMs);
  Request(*param, int64_t{Value()} + notches * (shift.Ctrl ? StepSlow() : StepFast()));
}

void TGraphicKnob::Timer() {
  if (TForm* form = Parent()) form->StopTimer(this);
  FWheelEdit.End();
}

void TGraphicKnob::EndGesturesOff(TVSTParameter* param) {
  if (FDragEdit.Param() != param) {
    FDragEdit.End();
    FPartnerEdit.End();
  }
  if (FWheelEdit.Param() != param) FWheelEdit.End();
}

void TGraphicKnob::WarpToAnchor() {
  TForm* form = Parent();
  if (!form) return;
  const TPoint screen = form->ClientToScreen({Left() + FAnchor.X, Top() + FAnchor.Y});
  const TPoint now = form->CursorPos();
  if (now.X == screen.X && now.Y == screen.Y) return;
  FWarpPending = true;
  form->SetCursorPos(screen);
}

void TGraphicKnob::EndDrag() {
  FDragging = false;
  FDragEdit.End();
  FPartnerEdit.End();
  if (!FCursorHidden) return;
  FCursorHidden = false;
  if (TForm* form = Parent()) {
    WarpToAnchor();
    form->ShowCursor(true);
  }
}
