// TGraphicCanvas: the one drawing surface of the editor. Elements on it never paint through the
// window; they join it and report stale rectangles through its sink (gui/GraphicElement.h), and
// when the window paints, the canvas repaints only those into its back buffer (the background
// and each element within the pieces where it is visible) and hands the whole buffer to the
// window in one transfer.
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
#include "gui/GraphicElement.h"
#include "gui/LinearBitmap.h"
#include "gui/RectNodePool.h"

class TGraphicCanvas : public TControl, public TGraphicSink {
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
  // An attached element and where it is visible (the pool's nodes; a region list as
  // TRectNodePool describes, its head the bounds it had at the last rebuild).
  struct TEntry {
    TGraphicElement* Element;
    TRectNode* Region;
  };

  // The sink, for the elements.
  void Attach(TGraphicElement& element) override;
  void Detach(TGraphicElement& element) override;
  void Stale(const TGraphicElement& element, const TRect& area, bool layoutChanged) override;
  void Moved(const TGraphicElement& element) override;

  std::vector<TEntry>::iterator Find(const TGraphicElement& element);
  void MarkAllDirty(bool layoutChanged) { AddDirtyRect(GetElementRect(*this), layoutChanged); }
  // Cuts everything pending and not yet taken by a running paint out of the pieces after
  // head; answers the dirty list's tail (null for an empty list).
  TRectNode* SubtractPending(TRectNode* head);
  // Whether an entry has anything to paint: shown, with pieces left at the last rebuild.
  static bool Shows(const TEntry& entry) {
    return entry.Element->Visible() && entry.Region && entry.Region->Next;
  }
  void RebuildRegions();
  void PaintDirty();
  void PaintArea(const TRect& dirty);
  void PaintBackground();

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
  // Window's thread: the attached elements in stacking order (the form's child order, later
  // above).
  std::vector<TEntry> FEntries;
};
