#include <algorithm>

#include "tests/support/FormHeadless.h"

#include "common/PluginError.h"
#include "gui/SystemObjectCount.h"

namespace {

bool IsEmpty(const TFormRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

TFormRect Intersection(const TFormRect& a, const TFormRect& b) {
  return {std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
}

}  // namespace

std::unique_ptr<TFormBackend> CreateFormBackend(TForm& form, TSysWindow, int32_t width, int32_t height) {
  return std::make_unique<TFormHeadless>(form, width, height);
}

TFormHeadless::TFormHeadless(TForm& form, int32_t width, int32_t height) : FForm(form), FScreen(width, height) {
  if (TPixel* bits = FScreen.GetBits()) std::fill(bits, bits + int64_t(width) * height, TPixel(0));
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

std::vector<TFormRect> TFormHeadless::TakeInvalidated() {
  std::lock_guard<std::mutex> guard(FMutex);
  return std::move(FInvalidated);
}

int32_t TFormHeadless::DeliverPosted() {
  int32_t delivered = 0;
  for (;;) {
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

void TFormHeadless::Invalidate(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  std::lock_guard<std::mutex> guard(FMutex);
  FInvalidated.push_back({left, top, right, bottom});
  // As a window's update region, clipped to the client area; kept as one bounding rectangle.
  TFormRect area = Intersection({left, top, right, bottom}, {0, 0, FScreen.Width(), FScreen.Height()});
  if (IsEmpty(area)) return;
  if (!IsEmpty(FPending))
    area = {std::min(area.Left, FPending.Left), std::min(area.Top, FPending.Top), std::max(area.Right, FPending.Right),
            std::max(area.Bottom, FPending.Bottom)};
  FPending = area;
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
    due->second.Due += due->second.Period;
    TFormEvents::Timer(FForm, due->first);  // may stop or restart any timer
  }
  FNowMs = until;
}

void TFormHeadless::PaintNow() {
  {
    // Taken before painting, as BeginPaint validates: what is invalidated meanwhile waits.
    std::lock_guard<std::mutex> guard(FMutex);
    FPainting = FPending;
    FPending = {0, 0, 0, 0};
  }
  if (!IsEmpty(FPainting)) TFormEvents::Paint(FForm, &FScreen);
  FPainting = {0, 0, 0, 0};
}

bool TFormHeadless::Post(uint32_t message, intptr_t wParam, intptr_t lParam) {
  std::lock_guard<std::mutex> guard(FMutex);
  if (FRefusedPosts > 0) {
    --FRefusedPosts;
    return false;
  }
  FPosted.push_back({message, wParam, lParam});
  return true;
}

void TFormHeadless::Place(int32_t left, int32_t top, int32_t, int32_t) {
  if (RefusedPlacements > 0) {
    --RefusedPlacements;
    throw EPluginError("The editor's window cannot be placed.");
  }
  FPlacedAt = {left, top};
}

bool TFormHeadless::BeginClip(TSysDeviceContext dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const TFormRect clip = Intersection({left, top, right, bottom}, FPainting);
  if (IsEmpty(clip)) return false;
  dc->SetClip(-left, -top, clip.Left, clip.Top, clip.Right - 1, clip.Bottom - 1);
  return true;
}

void TFormHeadless::EndClip(TSysDeviceContext dc) { dc->ResetClip(); }
