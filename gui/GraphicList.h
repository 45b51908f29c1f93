// TGraphicList: the popup a selector button opens while its left button is held. Rows are
// drawn with the bevel face; when there are more items than fit, an arrow row above and below
// scrolls the window of items while the pointer rests on it, driven by the window's timer while
// the list shows.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "gui/GraphicElement.h"

// An entry of the list: its text and the integer the owner tied to it (the object slot).
struct TListItem {
  std::string Text;
  int32_t Object = 0;
};
using TListItems = std::vector<TListItem>;

// Window's thread unless said otherwise.
class TGraphicList : public TGraphicElement {
 public:
  // The rows Hot() can name besides items.
  static constexpr int32_t kHotUpArrow = -1;
  static constexpr int32_t kHotDownArrow = -2;
  static constexpr int32_t kHotNone = -3;

  // Hidden, 0 by 0, opaque; its timer runs while it shows.
  explicit TGraphicList(TForm* parent);

  // Window's thread. A sorted list keeps its items in text order (case ignored), ties in the
  // order given.
  const TListItems& Items() const { return FItems; }
  void SetItems(const TListItems& items);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool sorted);
  // At least 1; the list's height follows.
  int32_t ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int32_t height);
  int32_t Border() const { return FBorder; }
  void SetBorder(int32_t border);
  // The selected item; while scrolling it becomes the lowest visible row.
  int32_t ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int32_t index);
  // Kept for the owner; item rows are always left-aligned and arrows centred.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment alignment);
  // Item rows shown before the list scrolls; at least 1.
  int32_t ShowItemCount() const { return FShowItemCount.load(); }
  void SetShowItemCount(int32_t count);
  // Milliseconds between scroll ticks; at least 1.
  int32_t TickInterval() const { return FTickInterval; }
  void SetTickInterval(int32_t interval);
  // Grows down from its top edge; otherwise up from its bottom edge, which stays in place.
  bool DirDown() const { return FDirDown; }
  void SetDirDown(bool down);

  // Any thread: the first item shown while scrolling.
  int32_t Hot() const { return FHot.load(); }
  int32_t TopItem() const { return FTop.load(); }
  bool Scrolling() const { return FScrolling.load(); }

  // Window's thread. The pointer, in screen coordinates, picks the hot row.
  void TrackPoint(TPoint screen);
  // The window's timer (tests call it directly). Scrolls a row per tick while the pointer
  // rests on an arrow, after one tick of delay; changes only the top row and the delay, and
  // marks dirty.
  void Tick();
  void Timer() override { Tick(); }
  void VisibleChanged() override;

  void DrawTo(TLinearBitmap& bitmap) override;

 private:
  // Total rows drawn: the items shown plus the two arrow rows while scrolling.
  int32_t RowCount() const;
  // The row an item or arrow shows in, or -1 when it shows in none.
  int32_t RowOf(int32_t hot) const;
  TRect RowArea(int32_t row) const { return TRect::OfSize(0, row * FItemHeight, Width(), FItemHeight); }
  void RedrawRow(int32_t hot);
  // Recomputes scrolling and fits the height to the rows, keeping the anchored edge.
  void Layout();
  int32_t MaxTopItem() const;

  TListItems FItems;
  // Read by the timer thread, which must not touch FItems.
  std::atomic<int32_t> FCount{0};
  bool FSorted = false;
  int32_t FItemHeight = 16;
  int32_t FBorder = 0;
  int32_t FItemIndex = -1;
  TAlignment FAlignment = TAlignment::LeftJustify;
  std::atomic<int32_t> FHot{kHotNone};
  std::atomic<int32_t> FShowItemCount{8};
  std::atomic<bool> FScrolling{false};
  std::atomic<int32_t> FTop{0};
  std::atomic<bool> FArmed{false};
  int32_t FTickInterval = 45;
  bool FDirDown = false;
  void RestartTimer();
};
