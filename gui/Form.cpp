/*
 * Keeps the windowless controls in child order plus one timer slot per control, and forwards
 * painting, timers, capture, cursor and posting to a platform view made by CreatePlatformView. The
 * back end calls in through TFormEvents, which paints each held visible control clipped to its
 * bounds, sends mouse events to the captured control or the topmost one under the point in the
 * control's own coordinates, and dispatches timers by id. Timer id 0 is the heartbeat, started in
 * the constructor; a beat runs the deferred work only when WakeForDeferredWork left a mark. The
 * destructor stops events before telling the remaining controls their parent is gone.
 */
#include "gui/Form.h"

#include <algorithm>
#include <utility>

#include "common/PluginError.h"
#include "gui/Platform.h"

TForm::TForm(TSysWindow parent, int32_t width, int32_t height)
    : FWidth(std::max(width, 0)), FHeight(std::max(height, 0)) {
  FBackend = CreatePlatformView(*this, parent, FWidth, FHeight);
  // The heartbeat runs for the form's whole life; each beat costs only an atomic exchange when
  // nobody asked for work.
  FBackend->StartTimer(kHeartbeatTimer, kHeartbeatMilliseconds);
}

TForm::~TForm() {
  StopEvents();
  if (FBackend) FBackend->StopTimer(kHeartbeatTimer);
  // Controls that outlive their form must not reach back into it.
  const std::vector<TControl*> orphans = std::move(FControls);
  FControls.clear();
  for (TControl* control : orphans) control->ParentGone(*this);
  // The view goes last, after its events and the heartbeat have stopped.
  FBackend.reset();
}

const std::vector<TControl*>& TForm::Controls() const { return FControls; }
bool TForm::HasHandle() const { return FBackend != nullptr; }
int32_t TForm::Width() const { return FWidth; }
int32_t TForm::Height() const { return FHeight; }
void* TForm::Handle() const { return FBackend ? FBackend->Handle() : nullptr; }

void TForm::Adopt(TControl& control) {
  if (control.Parent() == this && !Holds(control)) FControls.push_back(&control);
}

void TForm::Forget(TControl& control) {
  if (FCaptured == &control) ReleaseCapture();
  StopTimer(&control);
  FControls.erase(std::remove(FControls.begin(), FControls.end(), &control), FControls.end());
}

bool TForm::Holds(const TControl& control) const {
  return std::find(FControls.begin(), FControls.end(), &control) != FControls.end();
}

void TForm::InvalidateRect(const TRect& rect) {
  if (FBackend && !rect.Empty()) FBackend->Invalidate(rect);
}

void TForm::Update() {
  if (FBackend) FBackend->PaintNow();
}

void TForm::Idle() {
  if (FBackend) FBackend->Update(0);
}

// Timer id n + 1 is slot n, and 0 means "no timer" to callers. With slots {A, null}, allocating
// for B reuses index 1 and answers 2; then C finds no free slot, is appended at index 2 and gets
// 3. A control without a slot, asked for with allocate false, answers 0.
uint32_t TForm::TimerIdOf(TControl* control, bool allocate) {
  auto found = std::find(FTimerOwners.begin(), FTimerOwners.end(), control);
  if (found == FTimerOwners.end() && allocate) {
    found = std::find(FTimerOwners.begin(), FTimerOwners.end(), nullptr);
    if (found == FTimerOwners.end()) found = FTimerOwners.insert(FTimerOwners.end(), nullptr);
    *found = control;
  }
  if (found == FTimerOwners.end()) return kHeartbeatTimer;
  return static_cast<uint32_t>(found - FTimerOwners.begin()) + 1;
}

void TForm::StartTimer(TControl* control, uint32_t milliseconds) {
  if (!FBackend || !control) return;
  // A zero period is raised to 1 ms.
  FBackend->StartTimer(TimerIdOf(control, true), std::max<uint32_t>(milliseconds, 1));
}

void TForm::StopTimer(TControl* control) {
  const uint32_t id = TimerIdOf(control, false);
  // 0 here means the control holds no timer, so there is nothing to stop.
  if (id == kHeartbeatTimer) return;
  FTimerOwners[id - 1] = nullptr;
  if (FBackend) FBackend->StopTimer(id);
}

bool TForm::PostMessage(uint32_t message, intptr_t wParam, intptr_t lParam) {
  // Numbers above kMaxMessage are refused before they reach the back end.
  return FBackend && message <= kMaxMessage && FBackend->Post(message, wParam, lParam);
}

void TForm::StopEvents() {
  if (FBackend) FBackend->StopEvents();
}

void TForm::SetCapture(TControl* control) {
  if (!control) {
    ReleaseCapture();
    return;
  }
  FCaptured = control;
  // A capture taken here outlasts a left release; only ReleaseCapture or a capture loss ends it.
  FCaptureEndsWithLeftUp = false;
  FBackend->SetMouseCapture(true);
}

void TForm::ReleaseCapture() {
  if (!FCaptured) return;
  FCaptured = nullptr;
  FCaptureEndsWithLeftUp = false;
  FBackend->SetMouseCapture(false);
}

TControl* TForm::Captured() const { return FCaptured; }

void TForm::PlaceAndShow(int32_t left, int32_t top, int32_t width, int32_t height) {
  // If Place raises, the stored size stays as it was.
  FBackend->Place(left, top, width, height);
  FWidth = width;
  FHeight = height;
  FBackend->Show();
}

void TForm::SetCaption(const std::string& caption) { FBackend->SetCaption(caption); }

void TForm::ShowCursor(bool show) { FBackend->ShowCursor(show); }
TPoint TForm::CursorPos() const { return FBackend->CursorPos(); }
void TForm::SetCursorPos(TPoint screen) { FBackend->SetCursorPos(screen); }

TPoint TForm::ClientToScreen(TPoint client) const {
  const TPoint origin = FBackend->ClientOrigin();
  return {client.X + origin.X, client.Y + origin.Y};
}

TPoint TForm::ScreenToClient(TPoint screen) const {
  const TPoint origin = FBackend->ClientOrigin();
  return {screen.X - origin.X, screen.Y - origin.Y};
}

TControl* TForm::ControlAt(int32_t x, int32_t y) const {
  // Walked from the end because later controls lie above, so the last added one wins where
  // controls overlap; hidden or disabled ones are passed over.
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    const TControl& c = **it;
    if (c.Visible() && c.Enabled() && c.BoundsRect().Contains(x, y)) return *it;
  }
  return nullptr;
}

TControl* TForm::MouseTarget(int32_t x, int32_t y) const { return FCaptured ? FCaptured : ControlAt(x, y); }

void TFormEvents::Paint(TForm& form, TSysDeviceContext dc) {
  // A control may add or remove controls while it paints; walk by index over a stable copy.
  const std::vector<TControl*> controls = form.FControls;
  for (TControl* control : controls) {
    // Skips a control that an earlier control removed during this paint.
    if (!form.Holds(*control) || !control->Visible()) continue;
    const TRect bounds = control->BoundsRect();
    if (bounds.Empty() || !form.FBackend->BeginClip(dc, bounds)) continue;
    struct TRestore {
      TPlatformView& Backend;
      TSysDeviceContext Dc;
      ~TRestore() { Backend.EndClip(Dc); }
    } restore{*form.FBackend, dc};
    control->Paint(dc);
  }
}

void TFormEvents::MouseDown(TForm& form, TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TControl* target = form.MouseTarget(x, y);
  if (!target) return;
  // The left button drags: moves and the release follow the control that took the press.
  if (button == TMouseButton::Left && !form.FCaptured) {
    form.FCaptured = target;
    form.FCaptureEndsWithLeftUp = true;
    form.FBackend->SetMouseCapture(true);
  }
  // Coordinates become the control's own: a press at (50, 30) on a control at Left 40, Top 10
  // arrives as (10, 20).
  target->MouseDown(button, shift, x - target->Left(), y - target->Top());
}

void TFormEvents::MouseMove(TForm& form, TShiftState shift, int32_t x, int32_t y) {
  if (TControl* target = form.MouseTarget(x, y)) target->MouseMove(shift, x - target->Left(), y - target->Top());
}

void TFormEvents::MouseUp(TForm& form, TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  // The target is taken before the release, so the control that had the capture still gets its own
  // button-up.
  TControl* target = form.MouseTarget(x, y);
  if (button == TMouseButton::Left && form.FCaptureEndsWithLeftUp) form.ReleaseCapture();
  if (target) target->MouseUp(button, shift, x - target->Left(), y - target->Top());
}

void TFormEvents::MouseWheel(TForm& form, TShiftState shift, int32_t delta, int32_t x, int32_t y) {
  if (TControl* target = form.MouseTarget(x, y)) target->MouseWheel(shift, delta, x - target->Left(), y - target->Top());
}

void TFormEvents::CaptureLost(TForm& form) {
  TControl* loser = form.FCaptured;
  // Cleared before the loser is told, so it already sees no capture when MouseCaptureLost runs.
  form.FCaptured = nullptr;
  form.FCaptureEndsWithLeftUp = false;
  if (loser) loser->MouseCaptureLost();
}

void TFormEvents::Message(TForm& form, uint32_t message, intptr_t wParam, intptr_t lParam) {
  if (form.OnMessage) form.OnMessage(message, wParam, lParam);
}

void TFormEvents::AdoptWindowThread(TForm& form) {
  form.FThread.store(std::this_thread::get_id(), std::memory_order_release);
}

void TFormEvents::LeaveWindowThread(TForm& form) { form.FThread.store(std::thread::id(), std::memory_order_release); }

void TFormEvents::Timer(TForm& form, uint32_t id) {
  if (id == TForm::kHeartbeatTimer) return Heartbeat(form);
  // Ids with no slot are ignored; id 0 never gets here.
  if (id - 1 >= form.FTimerOwners.size()) return;
  if (TControl* owner = form.FTimerOwners[id - 1]) owner->Timer();
}

void TFormEvents::Heartbeat(TForm& form) {
  // Cleared first: a request made while the work runs is served on the next beat.
  if (!form.FWakeWanted.exchange(false, std::memory_order_acq_rel)) return;
  // A copy, as in Paint, with Holds skipping controls that an earlier one's work removed.
  const std::vector<TControl*> controls = form.FControls;
  for (TControl* control : controls)
    if (form.Holds(*control)) control->DeferredWork();
  if (form.OnDeferredWork) form.OnDeferredWork();
}
