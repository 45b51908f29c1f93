// TForm: the editor's one real window, a borderless child of the host's window. It holds the
// windowless controls, paints them through its device context and routes the mouse to them;
// the platform sits behind gui/Platform.h (Win32 on Windows; natively the tests' headless one).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/EditorForm.h"
#include "gui/Control.h"

class TPlatformView;

// gui/Form.h: the one real window, a borderless child of the host's window.
class TForm {
 public:
  // parent: the host's window (null for a headless form natively; a Win32 form with a null or
  // invalid parent raises EPluginError). The back end is chosen at build time.
  TForm(TSysWindow parent, int32_t width, int32_t height);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;
  const std::vector<TControl*>& Controls() const;  // child order, window's thread only
  // A control of this form joins the child order on top, later ones lying above (TControl's
  // constructor calls it); a control of another form, or one already held, is left alone.
  void Adopt(TControl& control);
  // The control leaves the child order, giving up the capture and its timer (TControl's
  // destructor calls it); window's thread.
  void Forget(TControl& control);
  bool Holds(const TControl& control) const;
  bool HasHandle() const;
  int32_t Width() const; int32_t Height() const;
  // Any thread: ask for a repaint of a client rectangle (no erase).
  void InvalidateRect(const TRect& rect);
  void Update();  // paint now what is invalid (UpdateWindow); window's thread
  // The host's idle call (effEditIdle, LV2's idle) on its UI thread: a back end that the host
  // drives handles what is pending there (events, timers, posts, painting); the others have
  // nothing to do, their window's messages come from the host's message loop.
  void Idle();
  // Window's thread: a timer of the window that calls control->Timer() on the window's thread
  // about every milliseconds until stopped; starting it again restarts it. One per control;
  // a control that goes stops its own.
  void StartTimer(TControl* control, uint32_t milliseconds);
  void StopTimer(TControl* control);
  // Any thread: a private message, handled on the window's thread by OnMessage.
  // message: the form's own numbering, 0 to kMaxMessage.
  // Answers false when it could not be posted (no window, a full message queue).
  bool PostMessage(uint32_t message, intptr_t wParam, intptr_t lParam);
  std::function<void(uint32_t message, intptr_t wParam, intptr_t lParam)> OnMessage;
  // Runs on the window's thread with every wake-up, after the controls' DeferredWork.
  std::function<void()> OnDeferredWork;
  // Any thread, never waiting and never calling the system: asks the window's thread to run
  // every control's DeferredWork soon. Only a mark is left: the window's own heartbeat, a timer
  // of the window's thread about a screen refresh apart, picks the marks up and runs the work
  // for all of them at once, so the audio thread pays only an atomic store (under Wine every
  // post is a round trip to the server, up to milliseconds).
  void WakeForDeferredWork() { FWakeWanted.store(true, std::memory_order_release); }
  // Whether the caller runs on the window's thread (its events and messages run there): the
  // thread that made the window, or the back end's own thread where it runs one.
  bool OnWindowThread() const { return std::this_thread::get_id() == FThread.load(std::memory_order_acquire); }
  // Stops the window's events (a back end's own event thread ends here); none runs after it
  // returns. Called from the owner's destructor before the controls go; window's thread or the
  // thread that made the window.
  void StopEvents();
  void SetCapture(TControl* control);  // explicit capture (the right-button drag)
  void ReleaseCapture();
  TControl* Captured() const;
  // Cursor services
  void ShowCursor(bool show);  // counted, as Win32 ShowCursor
  TPoint CursorPos() const;    // screen coordinates
  void SetCursorPos(TPoint screen);
  TPoint ClientToScreen(TPoint client) const;
  TPoint ScreenToClient(TPoint screen) const;
  void* Handle() const;        // the HWND (null headless)
  // Window's thread: places the window inside its parent (client coordinates of the parent)
  // with this client size, then shows it. Raises EPluginError when it cannot be placed.
  void PlaceAndShow(int32_t left, int32_t top, int32_t width, int32_t height);
  void SetCaption(const std::string& caption);

  static constexpr uint32_t kMaxMessage = 0x3FFF;
  // The heartbeat's period: about a screen refresh, so what other threads change shows within
  // a frame or two, and an editor nobody changes costs a timer.
  static constexpr uint32_t kHeartbeatMilliseconds = 15;

 private:
  friend class TFormEvents;  // the back end's way in (gui/Platform.h)

  TControl* ControlAt(int32_t x, int32_t y) const;
  // The control that gets a mouse event at (x, y): the captured one, else the one under it.
  TControl* MouseTarget(int32_t x, int32_t y) const;
  // The view's timer ids: the heartbeat, then one per control that asked for a timer.
  static constexpr uint32_t kHeartbeatTimer = 0;
  uint32_t TimerIdOf(TControl* control, bool allocate);

  std::unique_ptr<TPlatformView> FBackend;
  std::vector<TControl*> FControls;
  std::vector<TControl*> FTimerOwners;  // timer id n + 1 belongs to FTimerOwners[n]; null: free
  int32_t FWidth;
  int32_t FHeight;
  std::atomic<std::thread::id> FThread{std::this_thread::get_id()};
  std::atomic<bool> FWakeWanted{false};
  TControl* FCaptured = nullptr;
  bool FCaptureEndsWithLeftUp = false;  // taken by a left press rather than SetCapture
};
