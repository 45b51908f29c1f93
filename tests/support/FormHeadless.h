// The headless form's window-less stand-in, for native tests: synthetic mouse input, the
// rectangles the form was asked to repaint, a "screen" bitmap the form paints into on Update,
// posted messages delivered when the test asks, and refusals on request (a window that cannot
// be placed, a full message queue). Native test builds only; the plug-in never ships it.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "gui/Platform.h"
#include "gui/LinearBitmap.h"

class TFormHeadless : public TPlatformView {
 public:
  // Where the client area lies on the pretended screen, so conversions are not identities.
  static constexpr TPoint kClientOrigin{100, 50};

  TFormHeadless(TForm& form, int32_t width, int32_t height);
  ~TFormHeadless() override;
  static TFormHeadless& Of(TForm& form) { return static_cast<TFormHeadless&>(TFormEvents::Backend(form)); }

  // Synthetic input in client coordinates; each also moves the pretended cursor there.
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void MouseMove(TShiftState shift, int32_t x, int32_t y);
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void MouseWheel(TShiftState shift, int32_t delta, int32_t x, int32_t y);
  // The system takes the mouse away (another window, a dialog).
  void LoseCapture();
  // Every rectangle asked for since the last call, in order, as asked (any thread may ask).
  std::vector<TRect> TakeInvalidated();
  // Delivers the posted messages queued so far, in order, on the calling thread, then beats
  // the window's heartbeat once (the work other threads asked for); answers how many messages.
  int32_t DeliverPosted();
  // What the form has painted so far (Update paints the pending area into it).
  TLinearBitmap& Screen() { return FScreen; }
  bool MouseCaptured() const { return FCaptured; }
  int32_t CursorShowCount() const { return FShowCount; }

  void* Handle() const override { return nullptr; }
  // How many of the next placements, of any headless form, the "system" refuses (the host
  // tearing its window down during an open).
  static inline std::atomic<int32_t> RefusedPlacements{0};
  // How many of this form's next posts find the message queue full.
  void RefusePosts(int32_t count) {
    std::lock_guard<std::mutex> guard(FMutex);
    FRefusedPosts = count;
  }
  int32_t RefusedPostsLeft() {
    std::lock_guard<std::mutex> guard(FMutex);
    return FRefusedPosts;
  }

  void Place(int32_t left, int32_t top, int32_t width, int32_t height) override;
  void Show() override { FShown = true; }
  void SetCaption(const std::string& caption) override { FCaption = caption; }
  TPoint PlacedAt() const { return FPlacedAt; }
  bool Shown() const { return FShown; }
  const std::string& Caption() const { return FCaption; }
  void Invalidate(const TRect& rect) override;
  void PaintNow() override;
  // The view's timers run on a pretended clock: AdvanceMs moves it on and fires every timer
  // that falls due meanwhile, in order, on the calling thread.
  void StartTimer(uint32_t id, uint32_t milliseconds) override;
  void StopTimer(uint32_t id) override { FTimers.erase(id); }
  void AdvanceMs(int64_t milliseconds);
  bool TimerRunning(uint32_t id) const { return FTimers.count(id) != 0; }
  bool Post(uint32_t message, intptr_t wParam, intptr_t lParam) override;
  void SetMouseCapture(bool captured) override { FCaptured = captured; }
  void ShowCursor(bool show) override { FShowCount += show ? 1 : -1; }
  TPoint CursorPos() const override { return FCursor; }
  void SetCursorPos(TPoint screen) override { FCursor = screen; }
  TPoint ClientOrigin() const override { return kClientOrigin; }
  bool BeginClip(TSysDeviceContext dc, const TRect& rect) override;
  void EndClip(TSysDeviceContext dc) override;

 private:
  struct TPosted {
    uint32_t Message;
    intptr_t WParam, LParam;
  };

  void MoveCursor(int32_t x, int32_t y) { FCursor = {x + kClientOrigin.X, y + kClientOrigin.Y}; }

  TForm& FForm;
  TLinearBitmap FScreen;
  std::mutex FMutex;  // guards what other threads reach: the record, the pending area, the queue
  std::vector<TRect> FInvalidated;
  TRect FPending;   // bounding rectangle of the area waiting for paint; empty when none
  TRect FPainting;  // the area of the paint under way
  std::deque<TPosted> FPosted;
  struct TTimer {
    int64_t Period, Due;
  };
  std::map<uint32_t, TTimer> FTimers;  // the window's thread only
  int64_t FNowMs = 0;
  int32_t FRefusedPosts = 0;
  bool FCaptured = false;
  int32_t FShowCount = 0;
  TPoint FCursor{0, 0};
  TPoint FPlacedAt{0, 0};
  bool FShown = false;
  std::string FCaption;
};
