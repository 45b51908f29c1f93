// TGraphicKnob: the rotary control. It shows one frame of a filmstrip picture chosen from its
// parameter's value, is turned by dragging vertically (the cursor hidden and held in place, so
// the drag never runs out of screen), returns to the default on a double-click, and can drag a
// partner parameter along with Shift or Alt held. Each drag, double-click and burst of wheel
// notches is one gesture to the host.
#pragma once

#include <atomic>
#include <cstdint>

#include "gui/GraphicContainer.h"
#include "gui/GraphicElement.h"
#include "gui/VSTParameterSource.h"

class TGraphicKnob : public TGraphicElement {
 public:
  // 32 by 32, opaque.
  explicit TGraphicKnob(TForm* parent);
  // Leaves its source and container; gives the cursor back if a drag was hiding it.
  ~TGraphicKnob() override;

  // The frame grid; not owned, watched through its hub.
  TGraphicContainer* Container() const { return FContainer.load(); }
  void SetContainer(TGraphicContainer* container);

  // Copies of the bound parameter's MinValue, MaxValue and CurValue, written by its events
  // (any thread).
  int32_t RangeMin() const { return FRangeMin.load(); }
  int32_t RangeMax() const { return FRangeMax.load(); }
  int32_t Value() const { return FValue.load(); }

  // Presses outside the inscribed circle are ignored.
  bool Radial() const { return FRadial; }
  void SetRadial(bool radial) { FRadial = radial; }
  // Value units per slow (right button) and fast step, and pixels per step; at least 1.
  int32_t StepSlow() const { return FStepSlow; }
  void SetStepSlow(int32_t step);
  int32_t StepFast() const { return FStepFast; }
  void SetStepFast(int32_t step);
  int32_t StepScaleH() const { return FStepScaleH; }
  void SetStepScaleH(int32_t scale);
  int32_t StepScaleV() const { return FStepScaleV; }
  void SetStepScaleV(int32_t scale);

  TVSTParameterSource* ParamSrc() const { return FParamSrc.load(); }
  void SetParamSrc(TVSTParameterSource* source);
  // The partner moved along with Shift or Alt; a plain reference, not watched.
  TVSTParameterSource* SyncParamSrc() const { return FSyncParamSrc; }
  void SetSyncParamSrc(TVSTParameterSource* source) { FSyncParamSrc = source; }
  bool InvertSync() const { return FInvertSync; }
  void SetInvertSync(bool invert) { FInvertSync = invert; }
  // Draws the frame through its alpha over what lies below; otherwise the frame is copied and
  // the knob is opaque.
  bool IsTransparent() const { return FIsTransparent; }
  void SetIsTransparent(bool transparent);

  void DrawTo(TLinearBitmap& bitmap) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseWheel(TShiftState shift, int32_t delta, int32_t x, int32_t y) override;
  // The drag ends where it is, and the hidden cursor comes back.
  void MouseCaptureLost() override { EndDrag(); }
  // The wheel has rested for kWheelPauseMs: the burst's gesture ends.
  void Timer() override;

  // A wheel burst ends after this long without a notch.
  static constexpr uint32_t kWheelPauseMs = 500;

 protected:
  void AdjustSize() override { Refit(false); }

 private:
  enum TRead { kReadRange = 1, kReadValue = 2 };

  void Refit(bool redraw);
  // Copies what the bound parameter has (TRead flags) and redraws; nothing when unbound.
  void ReadParam(int what);
  // The frame the value shows, always inside the strip.
  int32_t FrameIndex(int32_t imageCount) const;
  // Puts the cursor back where the drag began, telling the next move it was ours.
  void WarpToAnchor();
  // Ends a drag and its gestures, giving the cursor back at the anchor if the drag hid it.
  void EndDrag();
  // The knob's parameter changed or went: its gestures on another parameter end now, while
  // that one still exists (a drag under way stops at the next mouse event).
  void EndGesturesOff(TVSTParameter* param);
  static void Request(TVSTParameter& param, int64_t value);

  std::atomic<TGraphicContainer*> FContainer{nullptr};
  std::atomic<int32_t> FRangeMin{0};
  std::atomic<int32_t> FRangeMax{100};
  std::atomic<int32_t> FValue{0};
  bool FRadial = true;
  int32_t FStepSlow = 1;
  int32_t FStepFast = 10;
  int32_t FStepScaleH = 10;
  int32_t FStepScaleV = 20;
  bool FDragging = false;
  bool FSyncActive = false;
  int32_t FLastY = 0;
  std::atomic<TVSTParameterSource*> FParamSrc{nullptr};
  TVSTParameterSource* FSyncParamSrc = nullptr;
  TPoint FAnchor;
  bool FWarpPending = false;
  bool FCursorHidden = false;
  bool FIsTransparent = false;
  bool FInvertSync = false;
  int32_t FWheelRest = 0;  // wheel delta short of a whole notch, kept so fine wheels add up
  // The host's gestures: the drag's, on the main parameter and the partner, and the wheel's.
  TVSTEditGesture FDragEdit;
  TVSTEditGesture FPartnerEdit;
  TVSTEditGesture FWheelEdit;
};
