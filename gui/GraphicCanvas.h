// TGraphicCanvas: the one drawing surface of the editor. Elements on it never paint through the
// window; they report stale rectangles, and when the window paints, the canvas repaints only
// those into its back buffer (the background and each element within the pieces where it is
// visible) and hands the whole buffer to the window in one transfer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/GraphicNotifyHost.h"
#include "gui/BitmapCanvas.h"
#include "gui/Control.h"
#include "gui/GraphicContainer.h"
#include "gui/LinearBitmap.h"
#include "gui/RectNodePool.h"

class TGraphicElement;

class TGraphicCanvas : public TControl {
 public:
  // 32 by 32 and opaque, so the window never erases behind it.
  explicit TGraphicCanvas(TForm* parent);
  // Elements still on it hear gneDisposing and let go of it.
  ~TGraphicCanvas() override;

  // The fill where there is no Container.
  TColorRef Color() const { return FColor.load(std::memory_order_relaxed); }
  void SetColor(TColorRef color);
  // The background picture; not owned, watched through its hub.
  TGraphicContainer* Container() const { return FContainer.load(); }
  void SetContainer(TGraphicContainer* container);
  // Elements register here to learn that the canvas goes.
  TGraphicNotifyHost& NotifyHost() { return *FNotifyHost; }

  std::function<void(TMouseButton button, TShiftState shift, int32_t x, int32_t y)> OnMouseDown;
  std::function<void(TShiftState shift, int32_t x, int32_t y)> OnMouseMove;
  std::function<void(TMouseButton button, TShiftState shift, int32_t x, int32_t y)> OnMouseUp;

  // The control's rectangle in canvas coordinates.
  TRect GetElementRect(const TControl& control) const;
  // Window's thread; allocates only when the node pool grows. Marks the part of rect inside the
  // canvas stale and asks the window to repaint just what was not already pending.
  // layoutChanged: something moved, appeared or vanished, so the visible regions are rebuilt
  // before the next paint (kept even when rect is empty or outside). From another thread it
  // only leaves a mark: the window's next turn repaints the whole canvas.
  void AddDirtyRect(TRect rect, bool layoutChanged);
  // The marks other threads left.
  void DeferredWork() override;
  // Window's thread: paints what is pending at once.
  void FlushPaint();
  // Window's thread.
  void Paint(TSysDeviceContext dc) override;

  TLinearBitmap& BackBuffer() { return FBackBuffer; }
  // Nodes of this canvas's lists in use, so tests can prove none is lost.
  size_t LiveNodes() const { return FNodes.LiveNodes(); }

  void VisibleChanged() override;
  void BoundsChanged(int32_t oldLeft, int32_t oldTop, int32_t oldWidth, int32_t oldHeight) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

 private:
  friend class TGraphicElement;

  void MarkAllDirty(bool layoutChanged) { AddDirtyRect(GetElementRect(*this), layoutChanged); }
  // Cuts everything pending and not yet taken by a running paint out of the pieces after
  // head; answers the dirty list's tail (null for an empty list).
  TRectNode* SubtractPending(TRectNode* head);
  void RebuildRegions();
  void CollectPainted();
  void PaintDirty();
  void PaintArea(const TRect& dirty);
  void PaintBackground();
  void FreeElementRegion(TRectNode*& region);

  TLinearBitmap FBackBuffer;
  std::atomic<TGraphicContainer*> FContainer{nullptr};
  std::atomic<TColorRef> FColor{RgbColor(0, 0, 0)};
  std::unique_ptr<TGraphicNotifyHost> FNotifyHost;
  TRectNodePool FNodes;
  // The lists below are the window's thread's only.
  TRectNode* FBackground = nullptr;
  bool FLayoutChanged = true;
  std::atomic<bool> FRepaintPending{false};  // another thread asked for a repaint
  TRectNode* FDirty = nullptr;
  // The dirty node a running paint has reached (null between passes): it and those before it
  // are painted or being painted, so they no longer stand for a pending repaint.
  TRectNode* FPaintCursor = nullptr;
  // Window's thread: the attached elements in stacking order, for a rebuild and then a paint.
  std::vector<TGraphicElement*> FElements;
};
