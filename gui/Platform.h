// What a platform gives the editor toolkit, in one place. Everything above it (form, canvas,
// controls) is the same on every platform. A back end provides:
//
// - The world: what it shares per process, made with its first view and released with its last,
//   inside its own file: Win32's window class; X11's error handlers over the editors'
//   connections (gui/DisplayX11.h), which keep our errors from the host's handler.
// - The view: TPlatformView below, a child window of the host's, made by CreatePlatformView; it
//   reports to its form through TFormEvents.
// - The surface: the pixel store of a bitmap (TLinearBitmap::CreateStore and ReleaseStore,
//   gui/LinearBitmap.h) and the drawing surface on it (TBitmapCanvas, gui/BitmapCanvas.h): GDI
//   on Windows; natively the software surface, whose text comes from SoftwareTextEngine()
//   (gui/SoftwareText.h).
//
// The back ends: Win32 (PlatformWin32.cpp with GdiCanvasWin32.cpp and LinearBitmapWin32.cpp),
// X11 (PlatformX11.cpp with DisplayX11, MouseInputX11 and the FreeType text engine), none
// (PlatformNone.cpp: a view asked for is refused, for programs without a display) and the tests'
// headless one (tests/support/FormHeadless). Which one a program gets is chosen by the source
// lists of cmake/KestrumSources.cmake, at link time, and nowhere else.
//
// Timers are the view's: the form starts its heartbeat (id 0, every
// TForm::kHeartbeatMilliseconds) and the controls' timers through StartTimer, and the back end
// calls TFormEvents::Timer on the window's thread when one is due. The heartbeat runs the work
// other threads left a mark for; other threads never post or call the system for it.
//
// The window's thread is the host's UI thread: Win32 gets its messages there from the host's
// message loop; X11 handles its events, timers and painting inside the host's idle calls
// (Update), and only for a host that never calls idle on a fallback thread of its own, one turn
// at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gui/Form.h"

class TPlatformView {
 public:
  virtual ~TPlatformView() = default;
  virtual void* Handle() const = 0;
  // Window's thread. Raises EPluginError when the window cannot be placed.
  virtual void Place(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  virtual void Show() = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // Any thread. No erase.
  virtual void Invalidate(const TRect& rect) = 0;
  // Window's thread: paints now what is invalid (UpdateWindow).
  virtual void PaintNow() = 0;
  // The host's idle call, on its UI thread: handles what is pending (events, due timers,
  // posts, painting), waiting up to timeoutMs for more. A back end whose events come from the
  // host's message loop has nothing to do.
  virtual void Update(uint32_t timeoutMs) { (void)timeoutMs; }
  // Window's thread: TFormEvents::Timer(form, id) about every milliseconds from now on, on the
  // window's thread, until stopped; starting a running id restarts it. Raises EPluginError when
  // the system has no timer left.
  virtual void StartTimer(uint32_t id, uint32_t milliseconds) = 0;
  virtual void StopTimer(uint32_t id) = 0;
  // Any thread; message is the form's own number. Answers false when the system refused it
  // (a full message queue).
  virtual bool Post(uint32_t message, intptr_t wParam, intptr_t lParam) = 0;
  virtual void SetMouseCapture(bool captured) = 0;
  virtual void ShowCursor(bool show) = 0;
  virtual TPoint CursorPos() const = 0;
  virtual void SetCursorPos(TPoint screen) = 0;
  virtual TPoint ClientOrigin() const = 0;  // the client's top-left in screen coordinates
  // Translates dc so that the rectangle's top-left becomes (0,0) and clips it to the rectangle
  // (client coordinates). Answers false, changing nothing, when the rectangle misses the area
  // being painted; otherwise EndClip undoes it.
  virtual bool BeginClip(TSysDeviceContext dc, const TRect& rect) = 0;
  virtual void EndClip(TSysDeviceContext dc) = 0;
  // A back end with an event thread of its own stops it here: no event or heartbeat reaches
  // the form after this returns. The others have nothing to stop (their events come from the
  // host's thread, which is the caller).
  virtual void StopEvents() {}
};

// Made by the back end compiled in. Raises EPluginError when the window cannot be made.
std::unique_ptr<TPlatformView> CreatePlatformView(TForm& form, TSysWindow parent, int32_t width, int32_t height);

// What the window reports to its form, on the window's thread. Coordinates are client ones.
class TFormEvents {
 public:
  static void Paint(TForm& form, TSysDeviceContext dc);
  static void MouseDown(TForm& form, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  static void MouseMove(TForm& form, TShiftState shift, int32_t x, int32_t y);
  static void MouseUp(TForm& form, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  // To the control under (x, y) (or holding the mouse), as the press would go.
  static void MouseWheel(TForm& form, TShiftState shift, int32_t delta, int32_t x, int32_t y);
  static void CaptureLost(TForm& form);  // the system took the mouse away
  static void Message(TForm& form, uint32_t message, intptr_t wParam, intptr_t lParam);
  // A timer started with StartTimer is due.
  static void Timer(TForm& form, uint32_t id);
  // The heartbeat's work: every control's DeferredWork (and the form's) if any thread asked.
  static void Heartbeat(TForm& form);
  // A back end that moves its events between threads (X11: the host's idle call or the
  // fallback thread) calls this before the first event of a turn: that thread is the window's
  // thread until it calls LeaveWindowThread. Between turns no thread is, and changes from any
  // thread are left as marks for the next turn.
  static void AdoptWindowThread(TForm& form);
  static void LeaveWindowThread(TForm& form);
  static TPlatformView& Backend(TForm& form) { return *form.FBackend; }
};
