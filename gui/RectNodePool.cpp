#include "gui/RectNodePool.h"

#include <new>

namespace {

constexpr int32_t kBlockShift = 10;  // 1024 nodes per block: one block holds a busy editor's lists

}  // namespace

TRectNodePool::TRectNodePool() : FAllocator(static_cast<int32_t>(sizeof(TRectNode)), kBlockShift) {}

TRectNode* TRectNodePool::New(const TRect& rect, TRectNode* next) {
  return new (FAllocator.Alloc()) TRectNode{rect, next};
}

void TRectNodePool::FreeChain(TRectNode* first) {
  while (first) {
    TRectNode* next = first->Next;
    FAllocator.Free(first);
    first = next;
  }
}

void TRectNodePool::SubtractRect(TRectNode* head, const TRect& r) {
  TRectNode* previous = head;
  while (TRectNode* node = previous->Next) {
    if (!node->Rect.Intersects(r)) {
      previous = node;
      continue;
    }
    // Each cut leaves node and its new pieces covering what node covered, so a failed New
    // loses nothing.
    TRect& n = node->Rect;
    if (n.Top < r.Top) {
      node->Next = New({n.Left, n.Top, n.Right, r.Top}, node->Next);
      n.Top = r.Top;
    }
    if (r.Bottom < n.Bottom) {
      node->Next = New({n.Left, r.Bottom, n.Right, n.Bottom}, node->Next);
      n.Bottom = r.Bottom;
    }
    if (n.Left < r.Left) {
      node->Next = New({n.Left, n.Top, r.Left, n.Bottom}, node->Next);
      n.Left = r.Left;
    }
    if (r.Right < n.Right) {
      node->Next = New({r.Right, n.Top, n.Right, n.Bottom}, node->Next);
      n.Right = r.Right;
    }
    // What is left of node is the overlap; the pieces after it lie outside r and are passed over.
    previous->Next = node->Next;
    FAllocator.Free(node);
  }
}

void TRectNodePool::ResetRegion(TRectNode*& head, const TRect& bounds, const TRect& area) {
  if (head) {
    FreeChain(head->Next);
    head->Next = nullptr;
    head->Rect = bounds;
  } else {
    head = New(bounds);
  }
  const TRect inside = bounds.Intersection(area);
  if (!bounds.Empty() && !inside.Empty()) head->Next = New(inside);
}
