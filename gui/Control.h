// TControl: a windowless child control of a form. It owns no window: the form paints it and
// routes the mouse to it, so a whole editor costs one system window.
#pragma once

#include <cstdint>

#include "gui/LinearBitmap.h"
#include "gui/Rect.h"

constexpr int32_t kWheelNotch = 120;  // wheel delta of one notch
enum class TMouseButton { Left, Right, Middle };
struct TShiftState { bool Shift = false, Alt = false, Ctrl = false, Left = false, Right = false,
                     Middle = false, Double = false; };  // buttons held; Double: this press is a double-click
class TForm;
// A windowless child control of a form: position and size in the form's client coordinates.
class TControl {
 public:
  explicit TControl(TForm* parent);  // adopted by the parent: on top of its child order
  virtual ~TControl();               // forgotten by the parent (its capture and timer go too)
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  TForm* Parent() const;
  int32_t Left() const; int32_t Top() const; int32_t Width() const; int32_t Height() const;
  TRect BoundsRect() const { return TRect::OfSize(FLeft, FTop, FWidth, FHeight); }
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);  // unchanged: nothing
  bool Visible() const;  void SetVisible(bool visible);
  bool Enabled() const;  void SetEnabled(bool enabled);
  bool Opaque() const;   void SetOpaque(bool opaque);  // the opaque style flag
  // Framework hooks: by default they ask the form to repaint the control's rectangle
  // (Invalidate) and to paint at once (Repaint = Invalidate + Update). Elements override them.
  virtual void Invalidate();
  virtual void Repaint();
  // Called by the form on its own thread with its device context translated so that the
  // control's top-left is (0,0) and clipped to the control. Default: nothing.
  virtual void Paint(TSysDeviceContext dc);
  // Work other threads asked the window's thread to do (TForm::WakeForDeferredWork), run there.
  // Default: nothing.
  virtual void DeferredWork();
  // The control's timer (TForm::StartTimer) is due; window's thread. Default: nothing.
  virtual void Timer();
  // Reactions, called after the change is stored: default nothing.
  virtual void VisibleChanged();
  virtual void EnabledChanged();
  virtual void BoundsChanged(int32_t oldLeft, int32_t oldTop, int32_t oldWidth, int32_t oldHeight);
  // Mouse, in control coordinates (the form routes them; see its rules). Default: nothing.
  virtual void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  virtual void MouseMove(TShiftState shift, int32_t x, int32_t y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  // The wheel over the control: delta in 120ths of a notch (up is positive; fine-grained wheels
  // send less than a notch at a time). Default: nothing.
  virtual void MouseWheel(TShiftState shift, int32_t delta, int32_t x, int32_t y);
  // The system took the mouse away from this control mid-press (another window, a dialog): no
  // release will come. Default: nothing.
  virtual void MouseCaptureLost();
  // The parent's destructor, once it holds the control no longer: the control stops reaching
  // back into it. Anything else calling it changes nothing.
  void ParentGone(const TForm& form);

 private:
  TForm* FParent;
  int32_t FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  bool FOpaque = false;
};
