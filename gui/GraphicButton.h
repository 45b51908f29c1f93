// TGraphicButton: a drawn push button that doubles as a selector. It shows one of its values
// and steps through them on a click, toggles with a default item on a right click (Switching),
// or, with ShowPopup, opens a list over the editor while the left button is held and takes the
// value the button is released on.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/GraphicElement.h"
#include "gui/GraphicList.h"
#include "gui/VSTParameterSource.h"

// Everything runs on the window's thread except what says otherwise.
class TGraphicButton : public TGraphicElement {
 public:
  using TButtonEvent = std::function<void(TGraphicButton& sender)>;
  using TGenPopupEvent = std::function<void(TListItems& items)>;
  using TGenPopupCommandEvent = std::function<void(TGraphicButton& sender, int32_t cmdId)>;

  // 80 by 22, opaque.
  explicit TGraphicButton(TForm* parent);
  // Leaves its source first (so no parameter event reaches a dying button), then closes an
  // open popup.
  ~TGraphicButton() override;

  // Text inset from the left and right edges; never below 0.
  int32_t Border() const { return FBorder; }
  void SetBorder(int32_t border);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment alignment);
  const std::vector<std::string>& Values() const { return FValues; }
  void SetValues(const std::vector<std::string>& values);
  // -1 only without values. While bound, a new index is asked of the parameter, and the
  // index shown is the one the parameter reports back.
  int32_t ItemIndex() const { return FItemIndex.load(); }
  void SetItemIndex(int32_t index);
  int32_t DefaultItem() const { return FDefaultItem.load(); }
  void SetDefaultItem(int32_t index);
  // What a right click switches to; back to DefaultItem whenever the index changes otherwise.
  int32_t AltItem() const { return FAltItem.load(); }

  bool ShowPopup() const { return FShowPopup; }
  void SetShowPopup(bool show) { FShowPopup = show; }
  bool SortedPopup() const { return FSortedPopup; }
  void SetSortedPopup(bool sorted) { FSortedPopup = sorted; }
  // The popup's rows come from OnGenPopup and a release reports a command, not a value.
  bool GenPopup() const { return FGenPopup; }
  void SetGenPopup(bool gen) { FGenPopup = gen; }
  // 0: the button's width.
  int32_t PopupWidth() const { return FPopupWidth; }
  void SetPopupWidth(int32_t width) { FPopupWidth = width; }
  // Row height of the popup; 0: the button's height.
  int32_t PopupHeight() const { return FPopupHeight; }
  void SetPopupHeight(int32_t height) { FPopupHeight = height; }
  bool PopupDown() const { return FPopupDown; }
  void SetPopupDown(bool down) { FPopupDown = down; }
  bool Switching() const { return FSwitching; }
  void SetSwitching(bool switching) { FSwitching = switching; }
  int32_t ShowPopupItemCount() const { return FShowPopupItemCount; }
  void SetShowPopupItemCount(int32_t count) { FShowPopupItemCount = count; }
  // The popup's scroll tick, in milliseconds.
  int32_t ScrollInterval() const { return FScrollInterval; }
  void SetScrollInterval(int32_t interval) { FScrollInterval = interval; }
  // The open popup, or null.
  TGraphicList* Popup() const { return FPopup.get(); }

  TVSTParameterSource* ParamSrc() const { return FParamSrc.load(); }
  void SetParamSrc(TVSTParameterSource* source);

  // One value on, or back, wrapping at the ends; fires OnChange. Nothing with fewer than two.
  void Step(bool forward);

  TButtonEvent OnChange;
  TButtonEvent OnAltClick;
  TGenPopupEvent OnGenPopup;
  TGenPopupCommandEvent OnGenPopupCommand;

  void DrawTo(TLinearBitmap& bitmap) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  // The press is dropped: the popup closes and nothing is chosen or fired.
  void MouseCaptureLost() override;

 private:
  // Within the values; -1 without any.
  int32_t ClampIndex(int32_t index) const;
  // Any thread: stores the index the parameter reports and marks the button dirty.
  void ShowIndex(int32_t index);
  void OnSourceEvent(TGraphicNotifyEventType ev);
  // Sets the index, through the parameter while bound; AltItem goes back to DefaultItem.
  void ChangeIndex(int32_t index);
  void OpenPopup(int32_t x, int32_t y);
  TPoint ScreenPoint(int32_t x, int32_t y) const;
  void SetPressedLook(bool pressed);

  int32_t FBorder = 0;
  TAlignment FAlignment = TAlignment::Center;
  std::vector<std::string> FValues;
  // Parameter events may arrive on the audio thread: what they touch is atomic.
  std::atomic<int32_t> FCount{0};
  std::atomic<int32_t> FItemIndex{-1};
  std::atomic<int32_t> FDefaultItem{0};
  std::atomic<int32_t> FAltItem{0};
  bool FPressedLook = false;
  int32_t FShowPopupItemCount = 8;
  bool FShowPopup = false;
  bool FSortedPopup = false;
  bool FGenPopup = false;
  int32_t FPopupWidth = 0;
  int32_t FPopupHeight = 0;
  bool FPopupDown = false;
  bool FSwitching = false;
  int32_t FScrollInterval = 45;
  bool FMouseHeld = false;
  TMouseButton FHeldButton = TMouseButton::Left;
  std::atomic<TVSTParameterSource*> FParamSrc{nullptr};
  std::unique_ptr<TGraphicList> FPopup;
};
