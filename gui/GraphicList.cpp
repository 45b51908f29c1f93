/*
 * A popup list that draws one item per row with bevel faces. When there are more items than
 * ShowItemCount, Layout switches it to scrolling: an arrow row is added above and below, and a
 * window of items starting at FTop is shown. TrackPoint maps the pointer to a hot value, which is
 * an item index or an arrow constant, and repaints only the old and new rows. Tick, run by the
 * form's timer while the list is visible, moves FTop one row while the pointer rests on an armed
 * arrow. The values that Tick and the any-thread getters read are atomics.
 */
#include "gui/GraphicList.h"

#include <algorithm>
#include <cctype>

#include "gui/BevelFace.h"
#include "gui/Form.h"

namespace {

// Compares case-insensitively through tolower, casting to unsigned char first because tolower
// needs a non-negative value; "apple" sorts before "Banana".
bool TextBefore(const TListItem& a, const TListItem& b) {
  return std::lexicographical_compare(a.Text.begin(), a.Text.end(), b.Text.begin(), b.Text.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

TGraphicList::TGraphicList(TForm* parent) : TGraphicElement(parent) {
  SetOpaque(true);
  SetVisible(false);
}

// Every show or hide disarms the arrow and starts or stops the form's timer, so a list shown again
// waits one tick before it scrolls.
void TGraphicList::VisibleChanged() {
  TGraphicElement::VisibleChanged();
  FArmed = false;
  RestartTimer();
}

// With no parent form there is no timer to drive. SetTickInterval also calls this, so a new
// interval reaches the form.
void TGraphicList::RestartTimer() {
  TForm* form = Parent();
  if (!form) return;
  if (Visible())
    form->StartTimer(this, static_cast<uint32_t>(FTickInterval));
  else
    form->StopTimer(this);
}

// The stable sort keeps equal texts in their given order. The count is published for the timer
// side, and Layout refits the height before the repaint.
void TGraphicList::SetItems(const TListItems& items) {
  FItems = items;
  if (FSorted) std::stable_sort(FItems.begin(), FItems.end(), TextBefore);
  FCount = static_cast<int32_t>(FItems.size());
  Layout();
  Redraw();
}

void TGraphicList::SetSorted(bool sorted) {
  if (sorted == FSorted) return;
  FSorted = sorted;
  // Sorting is redone by passing a copy of the current items to SetItems. Turning sorting off
  // keeps the current order.
  if (FSorted) SetItems(TListItems(FItems));
}

void TGraphicList::SetItemHeight(int32_t height) {
  // Clamped to 1, so the divisions by FItemHeight in TrackPoint and DrawTo never divide by zero.
  height = std::max(height, 1);
  if (height == FItemHeight) return;
  FItemHeight = height;
  Layout();
}

void TGraphicList::SetBorder(int32_t border) {
  if (border == FBorder) return;
  FBorder = border;
  Redraw();
}

void TGraphicList::SetItemIndex(int32_t index) {
  if (index == FItemIndex) return;
  FItemIndex = index;
  int32_t top = 0;
  if (Scrolling() && index != -1) {
    const int32_t shown = ShowItemCount();
    // The selection becomes the lowest visible row. With 20 items and 8 shown, index 12 gives top
    // 5, index 3 gives -4, which is clamped to 0, and index 19 gives 12, which equals FCount -
    // shown and stays. When the list is not scrolling, or the index is -1, top is 0.
    top = index - shown + 1;
    if (top < 0)
      top = 0;
    else if (FCount - top < shown)
      top = FCount - shown;
  }
  FTop = top;
  Redraw();
}

void TGraphicList::SetAlignment(TAlignment alignment) {
  if (alignment == FAlignment) return;
  FAlignment = alignment;
  Redraw();
}

void TGraphicList::SetShowItemCount(int32_t count) {
  count = std::max(count, 1);
  // The comparison uses the clamped value, so asking for 0 when 1 is already set changes nothing.
  if (count == ShowItemCount()) return;
  FShowItemCount = count;
  Layout();
  Redraw();
}

void TGraphicList::SetTickInterval(int32_t interval) {
  interval = std::max(interval, 1);
  if (interval == FTickInterval) return;
  FTickInterval = interval;
  RestartTimer();
}

void TGraphicList::SetDirDown(bool down) {
  if (down == FDirDown) return;
  // The anchor edge stays where it is; the list flips to its other side.
  const int32_t top = Top();
  // Going from up to down with top 200 and height 100 puts top at 300, the old bottom edge; going
  // back from down at 300 gives 200.
  SetBounds(Left(), FDirDown ? top - Height() : top + Height(), Width(), Height());
  FDirDown = down;
}

// With 20 items and 8 shown, the highest top is 12; the result is 0 when all items fit.
int32_t TGraphicList::MaxTopItem() const { return std::max(FCount - ShowItemCount(), 0); }

int32_t TGraphicList::RowCount() const {
  return Scrolling() ? ShowItemCount() + 2 : FCount.load();
}

void TGraphicList::Layout() {
  const bool scrolling = ShowItemCount() < FCount;
  // exchange stores the new scrolling state and also reports whether it differs from the previous
  // one.
  const bool changed = scrolling != FScrolling.exchange(scrolling);
  // Clamping the top means a shorter item list never leaves the window past the last item.
  FTop = scrolling ? std::min(FTop.load(), MaxTopItem()) : 0;
  const int32_t height = RowCount() * FItemHeight;
  // Growing up keeps the bottom edge in place. With top 300 and height 100, a new height of 160
  // moves top to 240.
  if (height != Height())
    SetBounds(Left(), FDirDown ? Top() : Top() + Height() - height, Width(), height);
  // Only a switch of scrolling mode repaints here.
  if (changed) Redraw();
}

// Arrows map to the first and last rows. While scrolling, items map to their offset from the top
// plus one for the up arrow: with top 5 and 8 shown, item 7 is row 3 and item 13 is -1.
int32_t TGraphicList::RowOf(int32_t hot) const {
  if (hot == kHotUpArrow) return 0;
  if (hot == kHotDownArrow) return ShowItemCount() + 1;
  if (hot < 0) return -1;
  if (!Scrolling()) return hot;
  const int32_t top = TopItem();
  return hot >= top && hot < top + ShowItemCount() ? hot - top + 1 : -1;
}

void TGraphicList::RedrawRow(int32_t hot) {
  const int32_t row = RowOf(hot);
  if (row >= 0) RedrawRect(RowArea(row));
}

void TGraphicList::TrackPoint(TPoint screen) {
  if (!Parent()) return;
  const TPoint client = Parent()->ScreenToClient(screen);
  const int32_t x = client.X - Left(), y = client.Y - Top();
  int32_t hot = kHotNone;
  if (x >= 0 && x < Width() && y >= 0) {
    // With item height 16, y 40 is row 2, which while scrolling is item TopItem() + 1. Points
    // beside the list or below its last row stay kHotNone.
    const int32_t row = y / FItemHeight;
    if (!Scrolling()) {
      if (row < FCount) hot = row;
    } else if (row == 0) {
      hot = kHotUpArrow;
    } else if (row <= ShowItemCount()) {
      hot = TopItem() + row - 1;
    } else if (row == ShowItemCount() + 1) {
      hot = kHotDownArrow;
    }
  }
  // The swap returns the old value in the same step because Tick reads FHot too. Repainting
  // kHotNone does nothing, since RowOf gives -1 for it.
  const int32_t old = FHot.exchange(hot);
  if (old == hot) return;
  RedrawRow(old);
  RedrawRow(hot);
}

void TGraphicList::Tick() {
  // Any tick while not scrolling, or off an arrow, disarms, so the next arrival at an arrow waits
  // one tick again.
  if (!Scrolling()) {
    FArmed = false;
    return;
  }
  const int32_t hot = Hot();
  if (hot != kHotUpArrow && hot != kHotDownArrow) {
    FArmed = false;
    return;
  }
  // The first tick over an arrow only arms, so a pointer passing over it does not scroll.
  if (!FArmed.exchange(true)) return;
  const int32_t top = TopItem();
  // The top moves one row per tick within 0 to FCount - shown. At either end the tick does nothing
  // and the arm stays set.
  if (hot == kHotUpArrow && top > 0) {
    FTop = top - 1;
    Redraw();
  } else if (hot == kHotDownArrow && top < FCount - ShowItemCount()) {
    FTop = top + 1;
    Redraw();
  }
}

void TGraphicList::DrawTo(TLinearBitmap& bitmap) {
  const int32_t rows = RowCount();
  // The clip is offset by the bitmap's origin, and only rows that touch it are painted: with item
  // height 16 and a clip from y 40 to 60, rows 2 and 3.
  const TRect clip = bitmap.Clip().Offset(bitmap.OriginX(), bitmap.OriginY());
  const bool scrolling = Scrolling();
  const int32_t shown = ShowItemCount(), top = TopItem(), hot = Hot();
  TBevelFace face;
  face.Color = Color();
  face.Border = FBorder;
  for (int32_t row = std::max(clip.Top / FItemHeight, 0); row < rows && row * FItemHeight < clip.Bottom; ++row) {
    // Enabled and Font are reset for every row because an arrow row changes both.
    face.Enabled = true;
    face.Font = Font();
    if (scrolling && (row == 0 || row == shown + 1)) {
      // The symbol font draws "5" and "6" as up and down triangles.
      const bool up = row == 0;
      face.Font.Name = "Marlett";
      face.Font.Bold = false;
      face.Text = up ? "5" : "6";
      face.Alignment = TAlignment::Center;
      face.Pressed = hot == (up ? kHotUpArrow : kHotDownArrow);
      // An arrow is drawn disabled at the end it cannot scroll past, using the same limits as
      // Tick.
      face.Enabled = up ? top != 0 : top < FCount - shown;
    } else {
      const int32_t item = scrolling ? top + row - 1 : row;
      if (item >= FCount) continue;
      face.Text = FItems[static_cast<size_t>(item)].Text;
      face.Alignment = TAlignment::LeftJustify;
      face.Pressed = hot == item;
    }
    DrawBevelFace(bitmap.Canvas(), RowArea(row), face);
  }
}
