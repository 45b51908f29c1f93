/*
 * Implements the canvas's repaint bookkeeping. Stale areas reach AddDirtyRect directly or through
 * the sink calls from elements. It cuts away what is already pending, appends the rest to the
 * dirty list and invalidates only those pieces in the window. Paint first rebuilds the visible
 * region of each entry if the layout changed. PaintDirty then paints the background and the
 * elements into the back buffer, clipped to each dirty node, and the whole buffer is copied to the
 * device context. Other threads only set FRepaintPending and wake the window, whose DeferredWork
 * then marks the whole canvas.
 */
#include "gui/GraphicCanvas.h"

#include <algorithm>

#include "gui/Form.h"

TGraphicCanvas::TGraphicCanvas(TForm* parent)
    : TControl(parent), FNotifyHost(std::make_unique<TGraphicNotifyHost>(this)) {
  SetOpaque(true);
  SetBounds(0, 0, 32, 32);
}

TGraphicCanvas::~TGraphicCanvas() {
  // exchange clears the field while taking it, so the container's callback can no longer reach it.
  if (TGraphicContainer* container = FContainer.exchange(nullptr)) container->NotifyHost().Unregister(this);
  // Elements still attached drop their reference before it goes.
  FNotifyHost.reset();
  // Every node of the region lists and the dirty list goes back to the pool.
  for (TEntry& entry : FEntries) FNodes.FreeChain(entry.Region);
  FNodes.FreeChain(FBackground);
  FNodes.FreeChain(FDirty);
}

void TGraphicCanvas::SetColor(TColorRef color) {
  // exchange compares and stores in one step; the same colour causes no work.
  if (FColor.exchange(color) == color) return;
  // Behind a container the colour is not drawn, so only a canvas without one repaints.
  if (!Container()) MarkAllDirty(false);
}

void TGraphicCanvas::SetContainer(TGraphicContainer* container) {
  TGraphicContainer* old = FContainer.load();
  if (container == old) return;
  if (old) {
    old->NotifyHost().Unregister(this);
    FContainer = nullptr;
    // The old picture is gone, so everything is repainted, with the colour until a new container
    // is set.
    MarkAllDirty(false);
  }
  if (!container) return;
  container->NotifyHost().Register(this, [this](void*, TGraphicNotifyEventType ev, int32_t) {
    // A disposing container is forgotten before the repaint, so PaintBackground falls back to
    // Color.
    if (ev == gneDisposing) FContainer = nullptr;
    if (ev == gneDisposing || ev == gnePictureChanged) MarkAllDirty(false);
  });
  FContainer = container;
  MarkAllDirty(false);
}

TRect TGraphicCanvas::GetElementRect(const TControl& control) const {
  // Both rectangles are in form coordinates: with the canvas at (10, 20), an element at left 15,
  // top 30 lands at 5, 10.
  return control.BoundsRect().Offset(-Left(), -Top());
}

std::vector<TGraphicCanvas::TEntry>::iterator TGraphicCanvas::Find(const TGraphicElement& element) {
  return std::find_if(FEntries.begin(), FEntries.end(), [&](const TEntry& e) { return e.Element == &element; });
}

void TGraphicCanvas::Attach(TGraphicElement& element) {
  // After every attached element that comes before it in the form's child order.
  auto at = FEntries.begin();
  if (Parent())
    for (const TControl* control : Parent()->Controls()) {
      if (control == &element) break;
      if (at != FEntries.end() && at->Element == control) ++at;
    }
  FEntries.insert(at, {&element, nullptr});
  // A hidden element needs no repaint, but the layout still changes; the mark is still kept,
  // because AddDirtyRect sets FLayoutChanged before it checks the rectangle.
  if (element.Visible()) AddDirtyRect(GetElementRect(element), true);
}

void TGraphicCanvas::Detach(TGraphicElement& element) {
  const auto found = Find(element);
  if (found == FEntries.end()) return;
  // The element's region nodes are freed before its entry is erased.
  FNodes.FreeChain(found->Region);
  FEntries.erase(found);
  if (element.Visible()) AddDirtyRect(GetElementRect(element), true);
}

void TGraphicCanvas::Stale(const TGraphicElement& element, const TRect& area, bool layoutChanged) {
  // The area comes in the element's coordinates and is moved into the canvas's.
  AddDirtyRect(area.Offset(element.Left() - Left(), element.Top() - Top()), layoutChanged);
}

void TGraphicCanvas::Moved(const TGraphicElement& element) {
  // Where it was last painted, which may differ from where it was a moment ago.
  const auto found = Find(element);
  // A region's head is the element's bounds at the last rebuild, which is where it was last
  // painted.
  if (found != FEntries.end() && found->Region) AddDirtyRect(found->Region->Rect, false);
  AddDirtyRect(GetElementRect(element), true);
}

TRectNode* TGraphicCanvas::SubtractPending(TRectNode* head) {
  TRectNode* taken = FPaintCursor;
  TRectNode* tail = nullptr;
  for (TRectNode* node = FDirty; node; node = node->Next) {
    tail = node;
    if (taken) {
      // A node a paint has already reached may show the old state: do not count on it.
      if (node == taken) taken = nullptr;
      continue;
    }
    // Once every piece is cut away the walk stops early, so tail is not the list's end; the caller
    // only uses tail when some piece remains.
    if (!head->Next) break;
    FNodes.SubtractRect(head, node->Rect);
  }
  return tail;
}

void TGraphicCanvas::AddDirtyRect(TRect rect, bool layoutChanged) {
  // While hidden nothing is marked; VisibleChanged repaints everything on showing.
  if (!Visible()) return;
  TForm* parent = Parent();
  if (parent && !parent->OnWindowThread()) {
    // Another thread (a picture changed, a setting from the host): the window's next turn
    // repaints everything; nothing of the lists is touched here.
    FRepaintPending.store(true, std::memory_order_release);
    parent->WakeForDeferredWork();
    return;
  }
  if (layoutChanged) FLayoutChanged = true;
  // The rect is clipped to the canvas; an empty result still leaves the layout mark set above.
  rect = rect.Intersection(GetElementRect(*this));
  if (rect.Empty()) return;

  // pieces is a head node whose list starts as one piece, the rect itself. With rect (0,0,10,10)
  // and (0,0,5,10) pending, only (5,0,10,10) is appended.
  TRectNode* pieces = FNodes.New(rect);
  try {
    pieces->Next = FNodes.New(rect);
    TRectNode* tail = SubtractPending(pieces);
    TRectNode* const first = pieces->Next;
    if (first) {
      TRectNode* last = first;
      while (last->Next) last = last->Next;
      (tail ? tail->Next : FDirty) = first;
      // Detaching the appended nodes from the head leaves them with FDirty, so the FreeChain below
      // frees only the head.
      pieces->Next = nullptr;
      if (parent && parent->HasHandle()) {
        for (TRectNode* node = first;; node = node->Next) {
          // Pieces are in canvas coordinates; the window invalidates in form coordinates.
          parent->InvalidateRect(node->Rect.Offset(Left(), Top()));
          if (node == last) break;
        }
      }
    }
  } catch (...) {
    // New or the subtraction may throw before anything is linked, so the whole chain is returned
    // to the pool.
    FNodes.FreeChain(pieces);
    throw;
  }
  FNodes.FreeChain(pieces);
}

void TGraphicCanvas::DeferredWork() {
  TControl::DeferredWork();
  // The mark is cleared before the repaint, so a mark set during it asks for another turn.
  if (FRepaintPending.exchange(false, std::memory_order_acq_rel)) MarkAllDirty(true);
}

void TGraphicCanvas::FlushPaint() {
  TForm* parent = Parent();
  // Update makes the window paint its invalid areas now.
  if (Visible() && parent && parent->HasHandle()) parent->Update();
}

void TGraphicCanvas::RebuildRegions() {
  const TRect area = GetElementRect(*this);
  // Every region restarts from its full rectangle; the loop below cuts the covered parts away.
  FNodes.ResetRegion(FBackground, area, area);
  for (TEntry& entry : FEntries)
    if (entry.Element->Visible()) FNodes.ResetRegion(entry.Region, GetElementRect(*entry.Element), area);
  // Opaque elements hide the background and everything below them; the rest hide nothing.
  for (size_t upper = 0; upper < FEntries.size(); ++upper) {
    if (!Shows(FEntries[upper]) || !FEntries[upper].Element->Opaque()) continue;
    const TRect cover = FEntries[upper].Region->Rect;
    // For example, an opaque element at index 2 cuts its bounds from the background and from
    // entries 0 and 1, but not from entry 3 above it.
    FNodes.SubtractRect(FBackground, cover);
    for (size_t lower = 0; lower < upper; ++lower)
      if (Shows(FEntries[lower])) FNodes.SubtractRect(FEntries[lower].Region, cover);
  }
}

void TGraphicCanvas::PaintBackground() {
  if (TGraphicContainer* container = Container()) {
    container->GetBitmap()->Draw(FBackBuffer.Canvas().Handle(), 0, 0);
    return;
  }
  TBitmapCanvas& surface = FBackBuffer.Canvas();
  surface.SetBrush({Color(), TBrushStyle::Solid});
  surface.FillRect(0, 0, Width(), Height());
}

void TGraphicCanvas::PaintArea(const TRect& dirty) {
  // Each background piece is painted only where it meets the dirty rectangle.
  if (FBackground) {
    for (TRectNode* piece = FBackground->Next; piece; piece = piece->Next) {
      const TRect clip = piece->Rect.Intersection(dirty);
      if (clip.Empty()) continue;
      FBackBuffer.SetClip(0, 0, clip);
      PaintBackground();
    }
  }
  // By index: an element drawing may attach or detach others.
  for (size_t i = 0; i < FEntries.size(); ++i) {
    if (!Shows(FEntries[i])) continue;
    TGraphicElement& element = *FEntries[i].Element;
    // x and y are the element's offset within the canvas; SetClip receives them negated, together
    // with the clip.
    const int32_t x = element.Left() - Left(), y = element.Top() - Top();
    for (TRectNode* piece = FEntries[i].Region->Next; piece; piece = piece->Next) {
      const TRect clip = piece->Rect.Intersection(dirty);
      if (clip.Empty()) continue;
      FBackBuffer.SetClip(-x, -y, clip);
      element.DrawTo(FBackBuffer);
    }
  }
}

void TGraphicCanvas::PaintDirty() {
  try {
    // An element that marks itself while it draws appends to the list's tail: nodes appended
    // during the pass are painted in it or in the next.
    while (FDirty) {
      TRectNode* last = nullptr;
      for (TRectNode* node = FDirty; node; node = node->Next) {
        // The cursor tells AddDirtyRect which nodes this pass has already reached, so a mark made
        // while drawing is not cut away by them.
        FPaintCursor = node;
        PaintArea(node->Rect);
        last = node;
      }
      // Anything after last is split off before the painted chain is freed, and it becomes the
      // next pass's list.
      TRectNode* const rest = last->Next;
      last->Next = nullptr;
      FNodes.FreeChain(FDirty);
      FDirty = rest;
      FPaintCursor = nullptr;
    }
  } catch (...) {
    // The cursor is cleared so later marks do not skip nodes that are no longer being painted.
    FPaintCursor = nullptr;
    throw;
  }
}

void TGraphicCanvas::Paint(TSysDeviceContext dc) {
  // Without a context, a parent or any area there is nothing to paint into.
  if (!dc || !Parent() || Width() == 0 || Height() == 0) return;
  if (FBackBuffer.Width() != Width() || FBackBuffer.Height() != Height()) {
    FBackBuffer.SetSize(Width(), Height());
    // A resized buffer holds nothing valid, so everything is marked, including the layout.
    MarkAllDirty(true);
  }
  if (FLayoutChanged) {
    // Cleared first: a change reported during the rebuild is kept for the next paint.
    FLayoutChanged = false;
    RebuildRegions();
  }
  if (FDirty) PaintDirty();
  // The clip is reset so the whole buffer reaches the window.
  FBackBuffer.ResetClip();
  FBackBuffer.Draw(dc, 0, 0);
}

void TGraphicCanvas::VisibleChanged() {
  TControl::VisibleChanged();
  // Nothing was marked while hidden.
  if (Visible()) MarkAllDirty(true);
}

void TGraphicCanvas::BoundsChanged(int32_t oldLeft, int32_t oldTop, int32_t oldWidth, int32_t oldHeight) {
  // Every element now sits elsewhere relative to the canvas.
  MarkAllDirty(true);
  TControl::BoundsChanged(oldLeft, oldTop, oldWidth, oldHeight);
}

void TGraphicCanvas::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  // The canvas handles no mouse input itself; it only forwards it to its handlers.
  if (OnMouseDown) OnMouseDown(button, shift, x, y);
}

void TGraphicCanvas::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseMove) OnMouseMove(shift, x, y);
}

void TGraphicCanvas::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (OnMouseUp) OnMouseUp(button, shift, x, y);
}
