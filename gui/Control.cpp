/*
 * Keeps a windowless control's geometry and flags and its link to the parent form. The constructor
 * and destructor register and unregister the control with the form. The setters invalidate through
 * the form and then call the virtual reaction hooks, which do nothing by default.
 */
#include "gui/Control.h"

#include "gui/Form.h"

TControl::TControl(TForm* parent) : FParent(parent) {
  if (FParent) FParent->Adopt(*this);
}

TControl::~TControl() {
  if (FParent) FParent->Forget(*this);
}

void TControl::ParentGone(const TForm& form) {
  if (&form == FParent && !form.Holds(*this)) FParent = nullptr;
}

TForm* TControl::Parent() const { return FParent; }
int32_t TControl::Left() const { return FLeft; }
int32_t TControl::Top() const { return FTop; }
int32_t TControl::Width() const { return FWidth; }
int32_t TControl::Height() const { return FHeight; }
bool TControl::Visible() const { return FVisible; }
bool TControl::Enabled() const { return FEnabled; }
bool TControl::Opaque() const { return FOpaque; }

void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  // Sizes are clamped before the comparison, so a negative width on a zero-width control at the
  // same place changes nothing.
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
  const int32_t oldLeft = FLeft, oldTop = FTop, oldWidth = FWidth, oldHeight = FHeight;
  // Both the place left and the place taken must be repainted.
  if (FVisible) Invalidate();
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (FVisible) Invalidate();
  // The hook runs after the new bounds are stored and gets the old ones.
  BoundsChanged(oldLeft, oldTop, oldWidth, oldHeight);
}

void TControl::SetVisible(bool visible) {
  if (visible == FVisible) return;
  FVisible = visible;
  // Invalidates whichever way visibility changes, so hiding repaints the place the control leaves.
  Invalidate();
  VisibleChanged();
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  if (FVisible) Invalidate();
  EnabledChanged();
}

// Stores the flag only: no repaint and no hook.
void TControl::SetOpaque(bool opaque) { FOpaque = opaque; }

void TControl::Invalidate() {
  // Without a parent, nothing is repainted.
  if (FParent) FParent->InvalidateRect(BoundsRect());
}

void TControl::Repaint() {
  Invalidate();
  // The update comes after the invalidation, so the form paints this rectangle straight away.
  if (FParent) FParent->Update();
}

void TControl::Paint(TSysDeviceContext) {}
void TControl::VisibleChanged() {}
void TControl::EnabledChanged() {}
void TControl::BoundsChanged(int32_t, int32_t, int32_t, int32_t) {}
void TControl::MouseDown(TMouseButton, TShiftState, int32_t, int32_t) {}
void TControl::MouseMove(TShiftState, int32_t, int32_t) {}
void TControl::MouseUp(TMouseButton, TShiftState, int32_t, int32_t) {}
void TControl::MouseWheel(TShiftState, int32_t, int32_t, int32_t) {}
void TControl::MouseCaptureLost() {}
void TControl::DeferredWork() {}
void TControl::Timer() {}
