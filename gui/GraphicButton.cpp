/*
 * Implements the selector button. The index, count, default and alternate item are atomics, so
 * parameter events from other threads can move the shown index through ShowIndex. User choices go
 * through ChangeIndex, which asks a bound parameter and waits for its event instead of setting the
 * index itself. A press runs from MouseDown (mark the press, maybe open the popup) through
 * MouseMove (track the popup or the pressed look) to MouseUp, which takes the popup's hot row or
 * steps or switches the value and then fires the events; MouseCaptureLost drops the press
 * silently.
 */
#include "gui/GraphicButton.h"

#include <algorithm>

#include "gui/BevelFace.h"
#include "gui/Form.h"

namespace {

constexpr int32_t kPopupBorder = 4;

// A null source and a source without a parameter both mean unbound.
TVSTParameter* BoundParam(TVSTParameterSource* source) { return source ? source->Param() : nullptr; }

}  // namespace

TGraphicButton::TGraphicButton(TForm* parent) : TGraphicElement(parent) {
  SetOpaque(true);
  SetBounds(0, 0, 80, 22);
}

TGraphicButton::~TGraphicButton() {
  // exchange takes the source and clears the field in one step, so a later OnSourceEvent finds no
  // parameter.
  if (TVSTParameterSource* source = FParamSrc.exchange(nullptr)) source->NotifyHost().Unregister(this);
  FPopup.reset();
}

void TGraphicButton::SetBorder(int32_t border) {
  // For example, -3 becomes 0.
  border = std::max(border, 0);
  if (border == FBorder) return;
  FBorder = border;
  Redraw();
}

void TGraphicButton::SetAlignment(TAlignment alignment) {
  if (alignment == FAlignment) return;
  FAlignment = alignment;
  Redraw();
}

void TGraphicButton::SetValues(const std::vector<std::string>& values) {
  FValues = values;
  const int32_t count = static_cast<int32_t>(FValues.size());
  // The count is kept apart from the vector, so ClampIndex on another thread reads only an atomic.
  FCount = count;
  // The shown index must name a value whenever there is one, also after an empty list.
  FItemIndex = ClampIndex(ItemIndex());
  // With no values, count - 1 is -1 and the max raises it to 0.
  FDefaultItem = std::max(std::min(DefaultItem(), count - 1), 0);
  FAltItem = DefaultItem();
  TVSTParameter* param = BoundParam(ParamSrc());
  // The bound parameter is told the clamped index so it and the shown value agree.
  if (param && ItemIndex() >= 0) param->RequestValue(ItemIndex());
  Redraw();
}

int32_t TGraphicButton::ClampIndex(int32_t index) const {
  const int32_t count = FCount;
  // std::clamp needs low <= high, so the empty case is answered first.
  return count == 0 ? -1 : std::clamp(index, 0, count - 1);
}

void TGraphicButton::ShowIndex(int32_t index) {
  index = ClampIndex(index);
  // An unchanged index keeps AltItem and skips the redraw.
  if (index == FItemIndex) return;
  FAltItem = DefaultItem();
  FItemIndex = index;
  Redraw();
}

void TGraphicButton::ChangeIndex(int32_t index) {
  FAltItem = DefaultItem();
  // While bound, the parameter decides: its change event brings the index back. The choice
  // is one gesture to the host.
  if (TVSTParameter* param = BoundParam(ParamSrc()))
    param->EditValue(index);
  else
    ShowIndex(index);
}

void TGraphicButton::SetItemIndex(int32_t index) {
  index = ClampIndex(index);
  // The comparison is made after clamping, so a request that clamps to the current index does
  // nothing.
  if (index == ItemIndex()) return;
  ChangeIndex(index);
}

void TGraphicButton::SetDefaultItem(int32_t index) {
  // Setting the default also resets the right-click target to it.
  index = std::max(std::min(index, FCount - 1), 0);
  if (index == DefaultItem()) return;
  FDefaultItem = index;
  FAltItem = index;
}

void TGraphicButton::SetParamSrc(TVSTParameterSource* source) {
  TVSTParameterSource* old = ParamSrc();
  if (source == old) return;
  if (old) old->NotifyHost().Unregister(this);
  FParamSrc = source;
  if (!source) return;
  // The callback captures this; the destructor and a source change unregister it before the button
  // goes.
  source->NotifyHost().Register(this, [this](void*, TGraphicNotifyEventType ev, int32_t) { OnSourceEvent(ev); });
  // The button shows the parameter's current value at once instead of waiting for its next event.
  if (TVSTParameter* param = source->Param()) ShowIndex(param->CurValue());
}

// Any thread: value changes come from the host's automation and audio threads too.
void TGraphicButton::OnSourceEvent(TGraphicNotifyEventType ev) {
  if (ev == gneDisposing) {
    FParamSrc = nullptr;  // its hub is being torn down: no unregistering
  } else if (ev == gneParamChanged || ev == gneParamSourceChanged) {
    if (TVSTParameter* param = BoundParam(ParamSrc())) ShowIndex(param->CurValue());
  }
}

void TGraphicButton::Step(bool forward) {
  const int32_t count = FCount;
  if (count < 2) return;
  // Going back adds count - 1 instead of subtracting 1 so the remainder stays non-negative: with 4
  // values, back from 0 gives (0 + 3) % 4 = 3.
  const int32_t index = (ItemIndex() + (forward ? 1 : count - 1)) % count;
  ChangeIndex(index);
  // OnChange fires right after the request, even while bound, where the shown index changes only
  // when the parameter reports back.
  if (OnChange) OnChange(*this);
}

void TGraphicButton::SetPressedLook(bool pressed) {
  if (pressed == FPressedLook) return;
  FPressedLook = pressed;
  Redraw();
}

TPoint TGraphicButton::ScreenPoint(int32_t x, int32_t y) const {
  return Parent()->ClientToScreen({Left() + x, Top() + y});
}

void TGraphicButton::OpenPopup(int32_t x, int32_t y) {
  // One value or none leaves nothing to choose, unless the rows are generated.
  if ((FCount <= 1 && !FGenPopup) || !Parent()) return;
  auto list = std::make_unique<TGraphicList>(Parent());
  list->SetDirDown(FPopupDown);
  list->SetTickInterval(FScrollInterval);
  list->SetShowItemCount(FShowPopupItemCount);
  list->SetBorder(kPopupBorder);
  list->SetItemHeight(FPopupHeight != 0 ? FPopupHeight : Height());
  // Still empty, so 0 high: the rows grow away from the button's edge once they arrive.
  list->SetBounds(Left(), FPopupDown ? Top() + Height() : Top(), FPopupWidth != 0 ? FPopupWidth : Width(),
                  list->Height());
  list->SetFont(Font());
  list->SetColor(Color());
  list->SetSorted(FSortedPopup);
  TListItems items;
  if (FGenPopup) {
    if (OnGenPopup) OnGenPopup(items);
    // With no generated rows no popup opens, and the press goes on as a plain click.
    if (items.empty()) return;
    list->SetItems(items);
  } else {
    // Object holds the value's index, so a sorted row still names its value.
    for (size_t i = 0; i < FValues.size(); ++i) items.push_back({FValues[i], static_cast<int32_t>(i)});
    list->SetItems(items);
    // Sorted rows no longer sit at their value's index: find the shown value by its slot.
    const TListItems& rows = list->Items();
    const auto shown = std::find_if(rows.begin(), rows.end(), [&](const TListItem& row) { return row.Object == ItemIndex(); });
    if (shown != rows.end()) list->SetItemIndex(static_cast<int32_t>(shown - rows.begin()));
  }
  list->SetGfxCanvas(GfxCanvas());
  // Tracking the press point at once makes the row under the pointer hot from the start.
  list->TrackPoint(ScreenPoint(x, y));
  list->SetVisible(true);
  FPopup = std::move(list);
}

void TGraphicButton::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TGraphicElement::MouseDown(button, shift, x, y);
  // A second button pressed while one is held is ignored.
  if (FMouseHeld) return;
  // Only a left press is taken, or a right one while Switching.
  if (button != TMouseButton::Left && !(button == TMouseButton::Right && FSwitching)) return;
  FMouseHeld = true;
  FHeldButton = button;
  // The form captures a left press itself; a right one must be held on to by hand.
  if (button == TMouseButton::Right && Parent()) Parent()->SetCapture(this);
  if (FShowPopup && button == TMouseButton::Left) OpenPopup(x, y);
  SetPressedLook(true);
}

void TGraphicButton::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  TGraphicElement::MouseMove(shift, x, y);
  if (!FMouseHeld) return;
  // With a popup open, motion moves its hot row; otherwise the pressed look shows whether the
  // pointer is inside the button.
  if (FPopup)
    FPopup->TrackPoint(ScreenPoint(x, y));
  else
    SetPressedLook(x >= 0 && x < Width() && y >= 0 && y < Height());
}

void TGraphicButton::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TGraphicElement::MouseUp(button, shift, x, y);
  // Only the release of the held button ends the press.
  if (!FMouseHeld || button != FHeldButton) return;
  FMouseHeld = false;
  if (FPopup) {
    const int32_t hot = FPopup->Hot();
    // The hot row's Object is a value index, or for generated rows a command id.
    const int32_t slot = hot >= 0 ? FPopup->Items()[static_cast<size_t>(hot)].Object : -1;
    // Choosing the value already shown counts as no choice, but a generated row always counts.
    const bool picked = hot >= 0 && (FGenPopup || slot != ItemIndex());
    if (picked && !FGenPopup) ChangeIndex(slot);
    FPopup.reset();
    FPressedLook = false;
    Redraw();
    // The popup is closed and redrawn away before any handler runs.
    if (!picked) return;
    if (FGenPopup) {
      if (OnGenPopupCommand) OnGenPopupCommand(*this, slot);
    } else if (OnChange) {
      OnChange(*this);
    }
    return;
  }
  // Capture was taken by hand only for a right press, so only a right release gives it back.
  if (button == TMouseButton::Right && Parent() && Parent()->Captured() == this) Parent()->ReleaseCapture();
  // MouseMove kept the pressed look true only while the pointer was over the button, so this tells
  // whether the release landed on it.
  const bool overButton = FPressedLook;
  FPressedLook = false;
  Redraw();
  if (!overButton) return;
  // A left click steps forward. A right click toggles between the index and AltItem: with index 2
  // and alt 0 it shows 0 and alt becomes 2, so the next right click returns to 2. FAltItem is set
  // after ChangeIndex, which resets it to DefaultItem.
  if (button == TMouseButton::Left || !FSwitching) {
    Step(true);
  } else {
    const int32_t index = ItemIndex(), alt = AltItem();
    if (index != alt) {
      ChangeIndex(alt);
      FAltItem = index;
      if (OnChange) OnChange(*this);
    }
  }
  // OnAltClick fires for left and right clicks alike, even when the index did not change.
  if (OnAltClick) OnAltClick(*this);
}

void TGraphicButton::MouseCaptureLost() {
  if (!FMouseHeld) return;
  // The same cleanup as a release, but nothing is chosen and no event fires.
  FMouseHeld = false;
  FPopup.reset();
  FPressedLook = false;
  Redraw();
}

void TGraphicButton::DrawTo(TLinearBitmap& bitmap) {
  TBevelFace face;
  face.Color = Color();
  face.Pressed = FPressedLook;
  face.Enabled = Enabled();
  face.Alignment = FAlignment;
  face.Border = FBorder;
  face.Font = Font();
  // The index may have moved on another thread since the values were counted.
  const int32_t last = static_cast<int32_t>(FValues.size()) - 1;
  // The index is clamped again against this vector's size before it is used.
  face.Text = last < 0 ? "No values" : FValues[static_cast<size_t>(std::clamp(ItemIndex(), 0, last))];
  DrawBevelFace(bitmap.Canvas(), Area(), face);
}
