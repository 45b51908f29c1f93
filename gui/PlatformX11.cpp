// The form's X11 back end: a child window of the host's X window, on a connection to the server
// of its own (gui/DisplayX11.h). Its work (the window's events, the view's timers, the form's
// posted messages, painting, and so every report to the host) runs in turns on the host's UI
// thread, inside the host's idle calls (effEditIdle, LV2's idle): that thread is the window's
// thread for the turn, and the form adopts it for the turn only. Between turns no thread is, so
// a change from any thread (automation, a host's load) leaves a mark that the next turn paints.
//
// A host that never calls idle (none within kFirstIdleMs of the show, or none for kQuietHostMs
// after that while the fallback still watches) gets the turns from a fallback thread of ours,
// which drives until an idle call arrives. Once the host has idled steadily for kSteadyHostMs
// the fallback thread ends: no thread of ours then runs beside the host's. Turns never overlap
// (FTurnMutex); only the thread in a turn makes X calls on the connection.
//
// The controls paint into a back buffer (a TLinearBitmap, the form's device context natively),
// which XPutImage shows: an exposure only shows the back buffer's pixels again, an invalidated
// area is painted by its controls first.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "common/PluginError.h"
#include "gui/DisplayX11.h"
#include "gui/Platform.h"
#include "gui/LinearBitmap.h"
#include "gui/MouseInputX11.h"
#include "gui/SoftwareText.h"
#include "gui/SystemObjectCount.h"

namespace {

// What the window listens to. No keys: they go on to the host's window, so its shortcuts work
// while the pointer is over the editor.
constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | FocusChangeMask | StructureNotifyMask;
constexpr unsigned int kGrabMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
// Events handled in one go before posted messages, the timers and painting get their turn.
constexpr int kEventsPerTurn = 64;
// When the fallback drives: no idle call within this long of the show, or none for this long
// after the last one while the fallback still watches.
constexpr int64_t kFirstIdleMs = 250;
constexpr int64_t kQuietHostMs = 1000;
// Idle calls for this long without a quiet stretch: the host drives, the fallback thread ends.
constexpr int64_t kSteadyHostMs = 1000;
// How often the fallback looks at the host's idle calls while it does not drive.
constexpr int64_t kWatchMs = 50;
// Its stack: enough for a paint's deepest calls (FreeType's rendering among them).
constexpr size_t kFallbackStackBytes = 1024 * 1024;

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
// A full queue refuses a post, as Windows' does (at 10,000 there).
constexpr size_t kPostCapacity = 1024;

void Complain(const std::string& text) {
  std::fprintf(stderr, "Kestrum Ardentwerker: %s\n", text.c_str());
  std::fflush(stderr);
}

class TViewX11;

// Editors whose fallback threads run, watching the host's idle calls or driving for a host that
// never calls idle. A host that exits (or unloads the plug-in) without closing such an editor
// runs the library's static destructors, and unmaps its code, while the thread may still paint
// with the skin and fonts they free or wake from its watch; a static object made once the skin
// and the text engine exist, at the first editor's show, goes before them and stops every
// fallback thread first. Editors the host has driven steadily need nothing: their fallback
// thread has ended.
class TRunningEditors {
 public:
  static void Add(TViewX11* editor);
  static void Remove(TViewX11* editor);

 private:
  static void StopAll();
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::set<TViewX11*>& Running() {
    static std::set<TViewX11*> running;
    return running;
  }
};

class TViewX11 final : public TPlatformView {
 public:
  TViewX11(TForm& form, Window parent, int32_t width, int32_t height);
  ~TViewX11() override;

  void* Handle() const override { return reinterpret_cast<void*>(static_cast<uintptr_t>(FWindow)); }
  void Place(int32_t left, int32_t top, int32_t width, int32_t height) override;
  void Show() override;
  void SetCaption(const std::string& caption) override;
  void Invalidate(const TRect& rect) override;
  void PaintNow() override;
  void Update(uint32_t timeoutMs) override;
  void StartTimer(uint32_t id, uint32_t milliseconds) override;
  void StopTimer(uint32_t id) override;
  bool Post(uint32_t message, intptr_t wParam, intptr_t lParam) override;
  void SetMouseCapture(bool captured) override;
  void ShowCursor(bool show) override;
  TPoint CursorPos() const override;
  void SetCursorPos(TPoint screen) override;
  TPoint ClientOrigin() const override;
  bool BeginClip(TSysDeviceContext dc, const TRect& rect) override;
  void EndClip(TSysDeviceContext dc) override { dc->ResetClip(); }
  void StopEvents() override;
  // Ends the fallback thread, if it runs, and waits for it; any thread but that one.
  void StopFallback();

 private:
  struct TPosted {
    uint32_t Message;
    intptr_t WParam, LParam;
  };

  void Create(Window parent, int32_t width, int32_t height);
  void ReleaseX();
  void MakeImage(int32_t width, int32_t height);
  // Whether the calling thread may make X calls: the thread that made the window until it is
  // shown and after the events stop, the thread in a turn meanwhile.
  bool OwnsDisplay() const {
    return !FShown.load(std::memory_order_acquire) || std::this_thread::get_id() == FTurnThread.load();
  }
  // Whether the window can still be used: it exists and the connection holds.
  bool Usable() const { return !FWindowGone && !FDisplay->Broken(); }
  // Whether it shows on screen (it and all its ancestors mapped); the window's thread.
  bool Viewable() const {
    XWindowAttributes attributes;
    return Usable() && XGetWindowAttributes(FX, FWindow, &attributes) && attributes.map_state == IsViewable;
  }
  void Wake();

  // A turn: everything pending, on the calling thread (under FTurnMutex).
  void Turn();
  void FireDueTimers();
  // The earliest due time of a running timer, in SteadyMs; far ahead when none runs. Under
  // FTurnMutex once shown.
  int64_t NextTimerDue() const;
  // The fallback thread and the host's idle calls.
  void StartFallback();
  static void* FallbackEntry(void* view) {
    static_cast<TViewX11*>(view)->RunFallback();
    return nullptr;
  }
  void RunFallback();
  bool HostDrives(int64_t now) const;
  void HandleEvents();
  void HandleEvent(XEvent& event);
  void HandleButton(const XButtonEvent& event, bool pressed);
  void HandleMotion(XEvent& event);
  void LoseCapture();
  void DeliverPosts();
  void PaintInvalid();
  void ShowExposed();
  // withConnection: also wake for the X connection (while driving; a watcher leaves the host's
  // events to the host's next idle call).
  void WaitForWork(int64_t untilMs, bool withConnection);
  void ReportErrors();
  template <typename TWork>
  void Guarded(const char* what, TWork work);

  TForm& FForm;
  std::unique_ptr<TDisplayX11> FDisplay;
  Display* FX = nullptr;
  Window FRoot = 0;
  Window FWindow = 0;
  Visual* FVisual = nullptr;
  Colormap FColormap = 0;
  GC FGc = nullptr;
  Cursor FBlankCursor = 0;
  XImage* FImage = nullptr;  // a header over the back buffer's pixels while they go out
  TLinearBitmap FScreen;     // the back buffer
  int FWake = -1;            // eventfd: other threads' nudge

  std::atomic<bool> FShown{false};
  std::atomic<bool> FStopping{false};  // the events stop: no turn starts any more
  std::mutex FTurnMutex;               // held for a turn
  std::atomic<std::thread::id> FTurnThread{};
  // A POSIX thread rather than std::thread: started without handing it heap state, it never
  // touches the allocator while it only watches, so it leaves no allocator arena of its own in
  // the host's process.
  pthread_t FFallback{};
  bool FFallbackRunning = false;  // the host's thread (or the library's exit) only
  std::atomic<bool> FFallbackStop{false};
  int64_t FShownAtMs = 0;
  bool FHostOwns = false;
  std::atomic<bool> FInTurn{false};  // the fallback has ended: the host's idle thread is the window's thread
  std::atomic<int64_t> FLastIdleMs{0};   // the host's latest idle call; 0: none yet
  std::atomic<int64_t> FIdleSinceMs{0};  // the first idle call since the last quiet stretch

  std::mutex FMutex;  // guards what other threads reach: the invalid area and the posts
  TRect FInvalid;     // to be painted by the controls
  std::array<TPosted, kPostCapacity> FPosts{};
  size_t FPostFirst = 0, FPostCount = 0;

  // The view's timers by id (the thread in a turn).
  struct TTimer {
    bool Running = false;
    int64_t PeriodMs = 0, DueMs = 0;
  };
  std::vector<TTimer> FTimers;

  // The window's thread only.
  TRect FPainting;  // the area of the paint under way
  TRect FExposed;   // to be shown again from the back buffer
  bool FWindowGone = false;
  bool FGrabbed = false;
  int32_t FCursorCount = 0;  // ShowCursor's counter: hidden below 0
  bool FWarpPending = false;
  unsigned long FWarpSerial = 0;
  MouseInputX11::TDoubleClicks FClicks;
  uint32_t FErrorsSeen = 0;
  bool FBrokenSeen = false;
  mutable TPoint FLastCursor, FLastOrigin;  // answers for threads that may not ask the server
};

TViewX11::TViewX11(TForm& form, Window parent, int32_t width, int32_t height)
    : FForm(form), FDisplay(std::make_unique<TDisplayX11>()), FX(FDisplay->Get()) {
  try {
    Create(parent, width, height);
  } catch (...) {
    ReleaseX();
    throw;
  }
  TSystemObjectCount::Made(TSystemObjectKind::Window);
}

void TViewX11::Create(Window parent, int32_t width, int32_t height) {
  XWindowAttributes parentAttributes;
  if (!XGetWindowAttributes(FX, parent, &parentAttributes) || !FDisplay->SyncClean())
    throw EPluginError("The editor needs a valid parent window.");
  FRoot = parentAttributes.root;
  // The back buffer's pixels are 0x00RRGGBB words: a 24-bit TrueColor visual of that layout
  // takes them as they are, whatever visual the host's window has.
  XVisualInfo visual;
  if (!XMatchVisualInfo(FX, XScreenNumberOfScreen(parentAttributes.screen), 24, TrueColor, &visual) ||
      visual.red_mask != 0xFF0000 || visual.green_mask != 0xFF00 || visual.blue_mask != 0xFF)
    throw EPluginError("The X display offers no 24-bit colour visual for the editor.");
  FVisual = visual.visual;
  FColormap = XCreateColormap(FX, FRoot, FVisual, AllocNone);
  XSetWindowAttributes attributes{};
  attributes.colormap = FColormap;
  attributes.border_pixel = 0;
  attributes.background_pixmap = None;  // the controls cover what they show; erasing would only flicker
  attributes.event_mask = kEventMask;
  FWindow = XCreateWindow(FX, parent, 0, 0, std::max(width, 1), std::max(height, 1), 0, 24, InputOutput, FVisual,
                          CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attributes);
  FGc = XCreateGC(FX, FWindow, 0, nullptr);
  // The pointer hidden during a knob's drag: a cursor of one transparent pixel.
  const Pixmap empty = XCreatePixmap(FX, FWindow, 1, 1, 1);
  XColor black{};
  FBlankCursor = XCreatePixmapCursor(FX, empty, empty, &black, &black, 0, 0);
  XFreePixmap(FX, empty);
  MakeImage(width, height);
  if (!FDisplay->SyncClean())
    throw EPluginError("The editor's window cannot be created: " + FDisplay->LastErrorText() + ".");
  FWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (FWake < 0) throw EPluginError("The editor's window cannot make its wake-up event.");
}

void TViewX11::MakeImage(int32_t width, int32_t height) {
  FScreen.SetSize(width, height);
  if (FImage) {
    FImage->data = nullptr;  // the pixels are the back buffer's
    XDestroyImage(FImage);
    FImage = nullptr;
  }
  if (width <= 0 || height <= 0) return;
  FImage = XCreateImage(FX, FVisual, 24, ZPixmap, 0, nullptr, width, height, 32, width * 4);
  if (!FImage || FImage->bits_per_pixel != 32)
    throw EPluginError("The X display does not take the editor's 32-bit pixels.");
  FImage->byte_order = LSBFirst;  // as the words lie in memory; Xlib converts for the server
}

void TViewX11::ReleaseX() {
  if (!FDisplay->Broken()) {
    if (FGrabbed) XUngrabPointer(FX, CurrentTime);
    // The host may have destroyed its window, and ours with it, already: that error stays ours.
    if (FWindow && !FWindowGone) XDestroyWindow(FX, FWindow);
    if (FBlankCursor) XFreeCursor(FX, FBlankCursor);
    if (FGc) XFreeGC(FX, FGc);
    if (FColormap) XFreeColormap(FX, FColormap);
    XSync(FX, False);
  } else if (FGc && FDisplay->Get()) {
    XFreeGC(FX, FGc);  // broke on this thread, before the event thread ran: only the memory goes
  }
  if (FImage) {
    FImage->data = nullptr;
    XDestroyImage(FImage);
  }
  if (FWake >= 0) close(FWake);
}

// The host's thread (effEditClose, or the effect's closing).
TViewX11::~TViewX11() {
  StopEvents();
  ReleaseX();
  TSystemObjectCount::Deleted(TSystemObjectKind::Window);
}

void TViewX11::Place(int32_t left, int32_t top, int32_t width, int32_t height) {
  if (!OwnsDisplay()) throw EPluginError("The editor's window is placed from its own thread only.");
  if (!Usable()) throw EPluginError("The editor's window cannot be placed: it is gone.");
  XMoveResizeWindow(FX, FWindow, left, top, std::max(width, 1), std::max(height, 1));
  MakeImage(width, height);
  if (!FDisplay->SyncClean())
    throw EPluginError("The editor's window cannot be placed: " + FDisplay->LastErrorText() + ".");
  Invalidate({0, 0, width, height});
}

// The thread that made the window (effEditOpen). From here on the window's work runs in turns.
void TViewX11::Show() {
  if (FShown.load()) return;
  XMapWindow(FX, FWindow);
  XFlush(FX);
  Invalidate({0, 0, FScreen.Width(), FScreen.Height()});
  FShownAtMs = SteadyMs();
  FShown.store(true, std::memory_order_release);
  // Until a turn adopts it, no thread is the window's: what the opening thread changes next is
  // painted by the first turn.
  TFormEvents::LeaveWindowThread(FForm);
  // Watching or driving, the thread is stopped before the library's statics go.
  TRunningEditors::Add(this);
  StartFallback();
  if (!FFallbackRunning) TRunningEditors::Remove(this);
}

void TRunningEditors::Add(TViewX11* editor) {
  // The set, its mutex and the text engine first: made before the stopper, they outlive its
  // run. A static object's destructor is registered with this library (it runs at unload as at
  // exit), where atexit's handler may not be (sanitizers' interceptors keep it to the process's
  // exit).
  struct TStopper {
    ~TStopper() { StopAll(); }
  };
  Mutex();
  Running();
  SoftwareTextEngine();
  static TStopper stopper;
  std::lock_guard<std::mutex> guard(Mutex());
  Running().insert(editor);
}

void TRunningEditors::Remove(TViewX11* editor) {
  std::lock_guard<std::mutex> guard(Mutex());
  Running().erase(editor);
}

void TRunningEditors::StopAll() {
  std::set<TViewX11*> running;
  {
    std::lock_guard<std::mutex> guard(Mutex());
    running.swap(Running());
  }
  for (TViewX11* editor : running) editor->StopFallback();
}

void TViewX11::SetCaption(const std::string& caption) {
  // A child window shows no caption; the name only helps tools that list windows.
  if (OwnsDisplay() && Usable()) XStoreName(FX, FWindow, caption.c_str());
}

void TViewX11::Wake() {
  const uint64_t one = 1;
  // A full counter (never in practice) has woken the thread already.
  if (write(FWake, &one, sizeof one) < 0) return;
}

void TViewX11::Invalidate(const TRect& rect) {
  const TRect area = rect.Intersection({0, 0, FScreen.Width(), FScreen.Height()});
  if (area.Empty()) return;
  {
    std::lock_guard<std::mutex> guard(FMutex);
    FInvalid = FInvalid.Union(area);
  }
  // A fallback thread paints what is invalid before it waits again.
  if (FShown.load(std::memory_order_acquire) && std::this_thread::get_id() != FTurnThread.load()) Wake();
}

void TViewX11::PaintNow() {
  if (!FShown.load(std::memory_order_acquire)) return;  // the first turn paints everything
  if (std::this_thread::get_id() != FTurnThread.load()) return Wake();
  PaintInvalid();
  ShowExposed();
}

// The host's idle call, on its UI thread.
void TViewX11::Update(uint32_t timeoutMs) {
  // An idle call from inside a turn (a host idling in its callback) waits for nothing.
  if (!FShown.load(std::memory_order_acquire) || FStopping.load() ||
      (FInTurn.load() && std::this_thread::get_id() == FTurnThread.load()))
    return;
  const int64_t now = SteadyMs();
  const int64_t last = FLastIdleMs.exchange(now);
  if (last == 0 || now - last >= kQuietHostMs) FIdleSinceMs.store(now);
  // The host drives steadily: the fallback's watch ends (its thread only waits, never long), and
  // the host's thread stays the window's between its idle calls too, so what it changes there
  // is marked at once rather than left for the next turn.
  if (FFallbackRunning && now - FIdleSinceMs.load() >= kSteadyHostMs) {
    StopFallback();
    FHostOwns = true;
  }
  int64_t due;
  {
    std::lock_guard<std::mutex> turn(FTurnMutex);  // a fallback turn under way ends first
    Turn();
    due = NextTimerDue();  // the timers are the turn's: read under its lock
  }
  if (timeoutMs == 0) return;
  WaitForWork(std::min(now + int64_t{timeoutMs}, due), true);
  std::lock_guard<std::mutex> turn(FTurnMutex);
  Turn();
}

void TViewX11::StartTimer(uint32_t id, uint32_t milliseconds) {
  if (id >= FTimers.size()) FTimers.resize(id + 1);
  TTimer& timer = FTimers[id];
  if (!timer.Running) TSystemObjectCount::Made(TSystemObjectKind::Timer);
  timer = {true, std::max<int64_t>(milliseconds, 1), SteadyMs() + std::max<int64_t>(milliseconds, 1)};
  Wake();  // a fallback thread waits for the nearest timer
}

void TViewX11::StopTimer(uint32_t id) {
  if (id >= FTimers.size() || !FTimers[id].Running) return;
  FTimers[id].Running = false;
  TSystemObjectCount::Deleted(TSystemObjectKind::Timer);
}

int64_t TViewX11::NextTimerDue() const {
  int64_t due = std::numeric_limits<int64_t>::max();
  for (const TTimer& timer : FTimers)
    if (timer.Running) due = std::min(due, timer.DueMs);
  return due;
}

void TViewX11::FireDueTimers() {
  const int64_t now = SteadyMs();
  // By id, each at most once a turn: a host idling slower than a timer's period does not get a
  // burst of calls. A handler may start or stop timers, so the table is read afresh each time.
  for (uint32_t id = 0; id < FTimers.size() && !FStopping.load(); ++id) {
    TTimer& timer = FTimers[id];
    if (!timer.Running || timer.DueMs > now) continue;
    // After a stall the timer goes on from now rather than catching up.
    timer.DueMs = std::max(timer.DueMs + timer.PeriodMs, now + 1);
    Guarded("in a timer", [&] { TFormEvents::Timer(FForm, id); });
  }
}

bool TViewX11::Post(uint32_t message, intptr_t wParam, intptr_t lParam) {
  {
    std::lock_guard<std::mutex> guard(FMutex);
    if (FStopping.load() || FPostCount == kPostCapacity) return false;
    FPosts[(FPostFirst + FPostCount++) % kPostCapacity] = {message, wParam, lParam};
  }
  if (std::this_thread::get_id() != FTurnThread.load()) Wake();
  return true;
}

bool TViewX11::BeginClip(TSysDeviceContext dc, const TRect& rect) {
  const TRect clip = rect.Intersection(FPainting);
  if (clip.Empty()) return false;
  dc->SetClip(-rect.Left, -rect.Top, clip);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The pointer (window's thread)

void TViewX11::SetMouseCapture(bool captured) {
  if (!OwnsDisplay() || !Usable()) return;
  if (captured) {
    // The press's own (implicit) grab becomes an explicit one, held until the form lets go.
    FGrabbed = XGrabPointer(FX, FWindow, False, kGrabMask, GrabModeAsync, GrabModeAsync, None,
                            FCursorCount < 0 ? FBlankCursor : None, CurrentTime) == GrabSuccess;
  } else if (FGrabbed) {
    FGrabbed = false;
    XUngrabPointer(FX, CurrentTime);
  }
}

void TViewX11::ShowCursor(bool show) {
  const bool hidden = FCursorCount < 0;
  FCursorCount += show ? 1 : -1;
  if ((FCursorCount < 0) == hidden || !OwnsDisplay() || !Usable()) return;
  const Cursor cursor = FCursorCount < 0 ? FBlankCursor : None;
  XDefineCursor(FX, FWindow, cursor);
  if (FGrabbed) XChangeActivePointerGrab(FX, kGrabMask, cursor, CurrentTime);
}

TPoint TViewX11::CursorPos() const {
  if (!OwnsDisplay() || !Usable()) return FLastCursor;
  Window root, child;
  int rootX, rootY, x, y;
  unsigned int mask;
  if (XQueryPointer(FX, FWindow, &root, &child, &rootX, &rootY, &x, &y, &mask) && root == FRoot)
    FLastCursor = {rootX, rootY};
  return FLastCursor;
}

void TViewX11::SetCursorPos(TPoint screen) {
  if (!OwnsDisplay() || !Usable()) return;
  // The warp's own motion event must not count as a move of the user's: it is the first one
  // the server makes after this request (HandleMotion).
  FWarpSerial = NextRequest(FX);
  FWarpPending = true;
  XWarpPointer(FX, None, FRoot, 0, 0, 0, 0, screen.X, screen.Y);
  XFlush(FX);
}

TPoint TViewX11::ClientOrigin() const {
  if (!OwnsDisplay() || !Usable()) return FLastOrigin;
  int x = 0, y = 0;
  Window child;
  if (XTranslateCoordinates(FX, FWindow, FRoot, 0, 0, &x, &y, &child)) FLastOrigin = {x, y};
  return FLastOrigin;
}

// ---------------------------------------------------------------------------------------------
// The event thread

// The host's thread (effEditClose, the effect's closing), or a handler inside a turn.
void TViewX11::StopEvents() {
  if (!FShown.load()) return;
  FStopping.store(true);
  // Called from a handler inside a turn, the turn ends when the handler returns; the fallback
  // thread, if that is the caller, ends after it.
  if (std::this_thread::get_id() == FTurnThread.load()) return;
  StopFallback();
  // A turn of the host's own idle call cannot run now (the same thread closes); what is left
  // runs on this thread.
  std::lock_guard<std::mutex> turn(FTurnMutex);
  FShown.store(false, std::memory_order_release);
  TFormEvents::AdoptWindowThread(FForm);
}

void TViewX11::StopFallback() {
  if (!FFallbackRunning || pthread_equal(pthread_self(), FFallback)) return;
  TRunningEditors::Remove(this);
  FFallbackStop.store(true);
  Wake();
  pthread_join(FFallback, nullptr);
  FFallbackRunning = false;
}

template <typename TWork>
void TViewX11::Guarded(const char* what, TWork work) {
  try {
    work();
  } catch (...) {
    // A control's failure stays inside this event; the window goes on.
    Complain(std::string("the editor failed ") + what + ": " + HandledErrorText());
  }
}

// Under FTurnMutex, on the host's idle call or the fallback thread.
void TViewX11::Turn() {
  if (FStopping.load()) return;
  FTurnThread.store(std::this_thread::get_id());
  TFormEvents::AdoptWindowThread(FForm);
  FInTurn.store(true);
  HandleEvents();
  DeliverPosts();
  FireDueTimers();
  PaintInvalid();
  ShowExposed();
  ReportErrors();
  if (!FDisplay->Broken()) XFlush(FX);
  FInTurn.store(false);
  if (FHostOwns) return;
  TFormEvents::LeaveWindowThread(FForm);
  FTurnThread.store(std::thread::id());
}

void TViewX11::StartFallback() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kFallbackStackBytes);
  FFallbackRunning = pthread_create(&FFallback, &attributes, &TViewX11::FallbackEntry, this) == 0;
  pthread_attr_destroy(&attributes);
  // Not fatal: a host that calls idle drives the editor without it.
  if (!FFallbackRunning) Complain("the editor has no thread left to watch for a host that never calls idle.");
}

bool TViewX11::HostDrives(int64_t now) const {
  const int64_t last = FLastIdleMs.load();
  if (last == 0) return now - FShownAtMs < kFirstIdleMs;  // the host may still begin
  return now - last < kQuietHostMs;
}

// The fallback thread: watches the host's idle calls and drives the editor while there are none.
void TViewX11::RunFallback() {
  bool told = false;
  int64_t due = 0;
  while (!FFallbackStop.load()) {
    const int64_t now = SteadyMs();
    if (HostDrives(now)) {
      WaitForWork(now + kWatchMs, false);
      continue;
    }
    if (!told) {
      told = true;
      Complain("the host sends no effEditIdle; the editor runs on a thread of its own until it does.");
    }
    {
      std::lock_guard<std::mutex> turn(FTurnMutex);
      // An idle call may have come while this thread waited for the lock.
      if (FFallbackStop.load() || HostDrives(SteadyMs())) continue;
      Turn();
      due = NextTimerDue();  // the timers are the turn's: read under its lock
    }
    WaitForWork(std::min(due, SteadyMs() + kWatchMs), true);
  }
}

void TViewX11::HandleEvents() {
  for (int handled = 0; handled < kEventsPerTurn && !FStopping.load() && !FDisplay->Broken(); ++handled) {
    if (XPending(FX) <= 0) return;
    XEvent event;
    XNextEvent(FX, &event);
    Guarded("handling a window event", [&] { HandleEvent(event); });
  }
}

void TViewX11::HandleEvent(XEvent& event) {
  if (event.xany.window != FWindow) return;
  switch (event.type) {
    case Expose:
      FExposed = FExposed.Union(
          TRect::OfSize(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height));
      break;
    case ButtonPress:
    case ButtonRelease:
      HandleButton(event.xbutton, event.type == ButtonPress);
      break;
    case MotionNotify:
      HandleMotion(event);
      break;
    case EnterNotify:
    case LeaveNotify:
      // Our grab ended without us, or another one began. The server ends it when the window
      // becomes unviewable (the host hid its window): the pointer then only "leaves" it.
      if (FGrabbed && (event.xcrossing.mode != NotifyNormal || !Viewable())) LoseCapture();
      break;
    case FocusOut:
      // Another client grabbed the keyboard (a menu, a window switcher): the drag ends, as on
      // Windows when another window takes the capture.
      if (FGrabbed && event.xfocus.mode == NotifyGrab) LoseCapture();
      break;
    case UnmapNotify:
      if (FGrabbed) LoseCapture();
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window != FWindow) break;
      // The host destroyed its window, and ours with it, before effEditClose: nothing is left
      // to draw on; the form lives on until the host closes the editor.
      FWindowGone = true;
      if (FGrabbed) {
        FGrabbed = false;
        TFormEvents::CaptureLost(FForm);
      }
      break;
    default:
      break;
  }
}

void TViewX11::HandleButton(const XButtonEvent& event, bool pressed) {
  if (const int32_t delta = MouseInputX11::WheelDelta(event.button)) {
    if (pressed) TFormEvents::MouseWheel(FForm, MouseInputX11::Shift(event.state), delta, event.x, event.y);
    return;
  }
  TMouseButton button;
  if (!MouseInputX11::FormButton(event.button, button)) return;
  TShiftState shift = MouseInputX11::Shift(event.state, event.button, pressed);
  if (pressed) {
    shift.Double = FClicks.Press(event.button, event.time, event.x, event.y);
    TFormEvents::MouseDown(FForm, button, shift, event.x, event.y);
  } else {
    TFormEvents::MouseUp(FForm, button, shift, event.x, event.y);
  }
}

void TViewX11::HandleMotion(XEvent& event) {
  // Only the latest position of a run of moves counts, as Windows keeps one WM_MOUSEMOVE; but
  // after a warp its own move is delivered alone, where the knob expects it.
  const auto afterWarp = [this](const XEvent& e) { return static_cast<long>(e.xmotion.serial - FWarpSerial) >= 0; };
  while (!(FWarpPending && afterWarp(event)) && XEventsQueued(FX, QueuedAlready) > 0) {
    XEvent next;
    XPeekEvent(FX, &next);
    if (next.type != MotionNotify || next.xmotion.window != FWindow) break;
    XNextEvent(FX, &event);
  }
  if (FWarpPending) {
    if (!afterWarp(event)) return;  // from before the warp: the pointer is no longer there
    FWarpPending = false;
  }
  TFormEvents::MouseMove(FForm, MouseInputX11::Shift(event.xmotion.state), event.xmotion.x, event.xmotion.y);
}

void TViewX11::LoseCapture() {
  FGrabbed = false;
  if (Usable()) XUngrabPointer(FX, CurrentTime);
  TFormEvents::CaptureLost(FForm);
}

void TViewX11::DeliverPosts() {
  for (;;) {
    TPosted posted;
    {
      std::lock_guard<std::mutex> guard(FMutex);
      if (FPostCount == 0 || FStopping.load()) return;
      posted = FPosts[FPostFirst];
      FPostFirst = (FPostFirst + 1) % kPostCapacity;
      --FPostCount;
    }
    Guarded("handling a message", [&] { TFormEvents::Message(FForm, posted.Message, posted.WParam, posted.LParam); });
  }
}

void TViewX11::PaintInvalid() {
  {
    // Taken before painting: what is invalidated meanwhile waits for the next paint.
    std::lock_guard<std::mutex> guard(FMutex);
    FPainting = FInvalid;
    FInvalid = {};
  }
  if (FPainting.Empty() || !Usable()) return;
  Guarded("painting", [this] { TFormEvents::Paint(FForm, &FScreen); });
  FExposed = FExposed.Union(FPainting);
  FPainting = {};
}

void TViewX11::ShowExposed() {
  const TRect area = FExposed.Intersection({0, 0, FScreen.Width(), FScreen.Height()});
  FExposed = {};
  if (area.Empty() || !FImage || !Usable()) return;
  FImage->data = reinterpret_cast<char*>(FScreen.GetBits());
  XPutImage(FX, FWindow, FGc, FImage, area.Left, area.Top, area.Left, area.Top, area.Width(), area.Height());
  FImage->data = nullptr;  // XPutImage has copied the pixels into its request
}

// Waits, without a turn, for the wake event, the connection or the time. The connection's
// descriptor is only polled, never read: events already read into Xlib's queue are the next
// turn's (XEventsQueued is an X call, so only the thread in a turn may ask).
void TViewX11::WaitForWork(int64_t untilMs, bool withConnection) {
  const bool connected = withConnection && !FDisplay->Broken();
  const int64_t left = untilMs - SteadyMs();
  const int timeout = static_cast<int>(std::clamp<int64_t>(left, 0, kWatchMs));
  pollfd fds[2] = {{FWake, POLLIN, 0}, {connected ? ConnectionNumber(FX) : -1, POLLIN, 0}};
  if (poll(fds, 2, timeout) > 0 && (fds[0].revents & POLLIN)) {
    uint64_t count;
    if (read(FWake, &count, sizeof count) < 0) return;  // taken by an earlier read
  }
}

void TViewX11::ReportErrors() {
  if (FDisplay->Broken()) {
    if (FBrokenSeen) return;
    FBrokenSeen = true;
    // Closed here, by the thread that saw it break (see TDisplayX11::Close); the GC's memory is
    // the client's and goes first.
    XFreeGC(FX, FGc);
    FGc = nullptr;
    FDisplay->Close();
    Complain("the editor lost its connection to the X server; it shows nothing until it is opened again.");
    if (FGrabbed) {
      FGrabbed = false;
      TFormEvents::CaptureLost(FForm);
    }
    return;
  }
  const uint32_t errors = FDisplay->ErrorCount();
  if (errors == FErrorsSeen) return;
  FErrorsSeen = errors;
  // Once the host has destroyed the window, the requests still on their way fail as expected.
  if (!FWindowGone) Complain("the editor's window met an X error: " + FDisplay->LastErrorText() + ".");
}

}  // namespace

std::unique_ptr<TPlatformView> CreatePlatformView(TForm& form, TSysWindow parent, int32_t width, int32_t height) {
  // The host hands its X window's id in the pointer.
  if (!parent) throw EPluginError("The editor needs a valid parent window.");
  return std::make_unique<TViewX11>(form, static_cast<Window>(reinterpret_cast<uintptr_t>(parent)), width,
                                           height);
}
