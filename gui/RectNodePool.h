// TRectNodePool: the rectangle lists of one canvas (its dirty list and the visible region of
// every owner), with every node drawn from one fixed-size allocator, so marking and painting
// areas never goes to the general heap per rectangle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/Rect.h"
#include "gui/StaticMemoryManager.h"

struct TRectNode {
  TRect Rect;
  TRectNode* Next;
};
#if defined(__i386__) || defined(_M_IX86)
static_assert(sizeof(TRectNode) == 20, "a rectangle node is four integers and a link");
#endif

// A region list is a head node holding its owner's whole bounding rectangle (unclipped),
// followed by disjoint pieces: the part of the owner that is to be painted. Any thread may use
// the pool; the lists themselves are guarded by their owner.
class TRectNodePool {
 public:
  TRectNodePool();

  // Raises std::bad_alloc when no node can be had.
  TRectNode* New(const TRect& rect, TRectNode* next = nullptr);
  // The node and everything after it.
  void FreeChain(TRectNode* first);
  // Cuts r out of the pieces after head. A piece that meets r is split into what lies above,
  // below, left and right of it (top and bottom pieces span its full width), each inserted
  // right after it, and the overlap goes back to the pool. A failure leaves the pieces
  // covering what they covered before.
  void SubtractRect(TRectNode* head, const TRect& r);
  // Makes head a region with bounds, and one piece, bounds clipped to area, unless nothing of
  // it lies inside area. The old list goes back to the pool.
  void ResetRegion(TRectNode*& head, const TRect& bounds, const TRect& area);

  size_t LiveNodes() const { return FAllocator.LiveNodes(); }

 private:
  TStaticMemoryManager FAllocator;
};
