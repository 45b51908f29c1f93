/*
 * Stands in for a real window in native tests: CreatePlatformView gives each form one of these,
 * and its mouse methods move a pretended cursor before passing the event to the form through
 * TFormEvents. Invalidate records each rectangle for TakeInvalidated and folds its clipped area
 * into one pending rectangle, which PaintNow moves into FPainting before the form paints, so
 * BeginClip limits drawing to that area. Posted messages wait under FMutex until DeliverPosted
 * runs them on the caller's thread, and timers fire only as AdvanceMs moves the pretended clock
 * on. Refusal counters make Post return false and Place throw when a test asks.
 */
#include <algorithm>

#include "tests/support/FormHeadless.h"

#include "common/PluginError.h"
#include "gui/SystemObjectCount.h"

std::unique_ptr<TPlatformView> CreatePlatformView(TForm& form, TSysWindow, int32_t width, int32_t height) {
  return std::make_unique<TFormHeadless>(form, width, height);
}

TFormHeadless::TFormHeadless(TForm& form, int32_t width, int32_t height) : FForm(form), FScreen(width, height) {
  // Clears the screen to pixel 0 when the bitmap has bits; the pixel count is taken in 64 bits.
  if (TPixel* bits = FScreen.GetBits()) std::fill(bits, bits + int64_t(width) * height, TPixel(0));
  // Paired with Deleted in the destructor, so the count of made windows returns to its start once
  // each view is gone.
  TSystemObjectCount::Made(TSystemObjectKind::Window);
}

TFormHeadless::~TFormHeadless() { TSystemObjectCount::Deleted(TSystemObjectKind::Window); }

void TFormHeadless::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  MoveCursor(x, y);
  TFormEvents::MouseDown(FForm, button, shift, x, y);
}

void TFormHeadless::MouseMove(TShiftState shift, int32_t x, int32_t y) {
  MoveCursor(x, y);
  TFormEvents::MouseMove(FForm, shift, x, y);
}

void TFormHeadless::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  MoveCursor(x, y);
  TFormEvents::MouseUp(FForm, button, shift, x, y);
}

void TFormHeadless::MouseWheel(TShiftState shift, int32_t delta, int32_t x, int32_t y) {
  MoveCursor(x, y);
  TFormEvents::MouseWheel(FForm, shift, delta, x, y);
}

void TFormHeadless::LoseCapture() {
  FCaptured = false;
  TFormEvents::CaptureLost(FForm);
}

std::vector<TRect> TFormHeadless::TakeInvalidated() {
  std::lock_guard<std::mutex> guard(FMutex);
  return std::move(FInvalidated);
}

int32_t TFormHeadless::DeliverPosted() {
  int32_t delivered = 0;
  for (;;) {
    // Each message is taken under the lock but delivered outside it, so a handler may Post again,
    // and such a message is delivered in this same call.
    TPosted posted;
    {
      std::lock_guard<std::mutex> guard(FMutex);
      if (FPosted.empty()) break;
      posted = FPosted.front();
      FPosted.pop_front();
    }
    TFormEvents::Message(FForm, posted.Message, posted.WParam, posted.LParam);
    ++delivered;
  }
  // The heartbeat a real window would have within a frame, now: tests do not wait for it.
  TFormEvents::Heartbeat(FForm);
  return delivered;
}

void TFormHeadless::Invalidate(const TRect& rect) {
  std::lock_guard<std::mutex> guard(FMutex);
  FInvalidated.push_back(rect);
  // As a window's update region, clipped to the client area; kept as one bounding rectangle.
  FPending = FPending.Union(rect.Intersection({0, 0, FScreen.Width(), FScreen.Height()}));
}

void TFormHeadless::StartTimer(uint32_t id, uint32_t milliseconds) {
  FTimers[id] = {milliseconds, FNowMs + milliseconds};
}

void TFormHeadless::AdvanceMs(int64_t milliseconds) {
  const int64_t until = FNowMs + milliseconds;
  for (;;) {
    auto due = FTimers.end();
    for (auto it = FTimers.begin(); it != FTimers.end(); ++it)
      if (it->second.Due <= until && (due == FTimers.end() || it->second.Due < due->second.Due)) due = it;
    if (due == FTimers.end()) break;
    FNowMs = due->second.Due;
    // Moved on before the callback, because the callback may erase this entry and leave the
    // iterator dangling.
    due->second.Due += due->second.Period;
    TFormEvents::Timer(FForm, due->first);  // may stop or restart any timer
  }
  // The clock ends exactly at until even when the last timer fell due earlier.
  FNowMs = until;
}

void TFormHeadless::PaintNow() {
  {
    // Taken before painting, as BeginPaint validates: what is invalidated meanwhile waits.
    std::lock_guard<std::mutex> guard(FMutex);
    FPainting = FPending;
    FPending = {};
  }
  if (!FPainting.Empty()) TFormEvents::Paint(FForm, &FScreen);
  // Cleared after the paint, so a BeginClip outside a paint finds no area and draws nothing.
  FPainting = {};
}

bool TFormHeadless::Post(uint32_t message, intptr_t wParam, intptr_t lParam) {
  std::lock_guard<std::mutex> guard(FMutex);
  // Each refused post uses up one of the refusals RefusePosts asked for, and the message is
  // dropped.
  if (FRefusedPosts > 0) {
    --FRefusedPosts;
    return false;
  }
  FPosted.push_back({message, wParam, lParam});
  return true;
}

void TFormHeadless::Place(int32_t left, int32_t top, int32_t, int32_t) {
  // Each refused placement uses up one of the shared count, and the form sees the same error as
  // from a window that cannot be placed.
  if (RefusedPlacements > 0) {
    --RefusedPlacements;
    throw EPluginError("The editor's window cannot be placed.");
  }
  FPlacedAt = {left, top};
}

bool TFormHeadless::BeginClip(TSysDeviceContext dc, const TRect& rect) {
  const TRect clip = rect.Intersection(FPainting);
  // Returns false when rect lies wholly outside the area being painted, so the caller skips
  // drawing it.
  if (clip.Empty()) return false;
  dc->SetClip(-rect.Left, -rect.Top, clip);
  return true;
}

void TFormHeadless::EndClip(TSysDeviceContext dc) { dc->ResetClip(); }
