#include "gui/DisplayX11.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "common/PluginError.h"
#include "gui/SystemObjectCount.h"

// Every open connection of ours in a fixed table the handlers scan without locking: Xlib calls
// them with its own locks held, on whichever thread made the failing call.
struct TDisplayRegistry {
  static constexpr int kSlots = 256;  // editors open at once, process-wide
  static inline std::atomic<Display*> Displays[kSlots] = {};
  static inline std::atomic<TDisplayX11*> Owners[kSlots] = {};
  // Installing and removing the handlers, never taken by the handlers themselves.
  static inline std::mutex Mutex;
  static inline int32_t Registered = 0;
  static inline std::atomic<XErrorHandler> PreviousError{nullptr};
  static inline std::atomic<XIOErrorHandler> PreviousIOError{nullptr};

  static TDisplayX11* Find(Display* display) {
    for (int i = 0; i < kSlots; ++i)
      if (Displays[i].load(std::memory_order_acquire) == display) return Owners[i].load(std::memory_order_acquire);
    return nullptr;
  }

  static int OnError(Display* display, XErrorEvent* error) {
    if (TDisplayX11* owner = Find(display)) {
      owner->FLastErrorCode.store(error->error_code, std::memory_order_relaxed);
      owner->FLastRequestCode.store(error->request_code, std::memory_order_relaxed);
      owner->FErrorCount.fetch_add(1, std::memory_order_acq_rel);
      return 0;
    }
    const XErrorHandler previous = PreviousError.load(std::memory_order_acquire);
    return previous ? previous(display, error) : 0;
  }

  static int OnIOError(Display* display) {
    if (TDisplayX11* owner = Find(display)) {
      owner->FBroken.store(true, std::memory_order_release);
      return 0;  // then OnExit, instead of Xlib's exit()
    }
    const XIOErrorHandler previous = PreviousIOError.load(std::memory_order_acquire);
    return previous ? previous(display) : 0;
  }

  static void OnExit(Display*, void*) {}

  // Raises EPluginError when the table is full.
  static void Add(TDisplayX11& owner) {
    std::lock_guard<std::mutex> guard(Mutex);
    int free = -1;
    for (int i = 0; i < kSlots && free < 0; ++i)
      if (!Displays[i].load(std::memory_order_acquire)) free = i;
    if (free < 0) throw EPluginError("Too many editors are open at once (" + std::to_string(kSlots) + ").");
    Owners[free].store(&owner, std::memory_order_release);
    Displays[free].store(owner.FDisplay, std::memory_order_release);
    if (Registered++ == 0) {
      PreviousError.store(XSetErrorHandler(&OnError), std::memory_order_release);
      PreviousIOError.store(XSetIOErrorHandler(&OnIOError), std::memory_order_release);
    }
  }

  // Closes the connection and forgets it. Under the lock, so a new connection that gets the
  // same address is registered only once this one's slot is free again; the handlers stay ours
  // while it closes (its last errors, a broken connection's end).
  static void Close(Display* display) {
    std::lock_guard<std::mutex> guard(Mutex);
    XCloseDisplay(display);
    for (int i = 0; i < kSlots; ++i) {
      if (Displays[i].load(std::memory_order_acquire) != display) continue;
      Displays[i].store(nullptr, std::memory_order_release);
      Owners[i].store(nullptr, std::memory_order_release);
    }
    if (--Registered > 0) return;
    // Handing the host its handlers back only works while ours are on top; a host that set
    // others meanwhile keeps them (and ours, which they may call, stay harmless).
    const XErrorHandler top = XSetErrorHandler(PreviousError.load());
    if (top != &OnError) XSetErrorHandler(top);
    const XIOErrorHandler ioTop = XSetIOErrorHandler(PreviousIOError.load());
    if (ioTop != &OnIOError) XSetIOErrorHandler(ioTop);
  }
};

TDisplayX11::TDisplayX11() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) throw EPluginError("The editor needs an X display, and DISPLAY is not set.");
  FDisplay = XOpenDisplay(nullptr);
  if (!FDisplay) throw EPluginError(std::string("The editor cannot connect to the X display ") + name + ".");
  try {
    TDisplayRegistry::Add(*this);
  } catch (...) {
    XCloseDisplay(FDisplay);
    throw;
  }
  XSetIOErrorExitHandler(FDisplay, &TDisplayRegistry::OnExit, nullptr);
  TSystemObjectCount::Made(TSystemObjectKind::Display);
}

TDisplayX11::~TDisplayX11() { Close(); }

void TDisplayX11::Close() {
  if (!FDisplay) return;
  TDisplayRegistry::Close(FDisplay);
  FDisplay = nullptr;
  FBroken.store(true, std::memory_order_release);  // nothing may use it any more
  TSystemObjectCount::Deleted(TSystemObjectKind::Display);
}

std::string TDisplayX11::LastErrorText() const {
  if (ErrorCount() == 0) return {};
  char text[160] = {};
  const int32_t code = FLastErrorCode.load(std::memory_order_relaxed);
  if (Broken())
    std::snprintf(text, sizeof text, "error %d", static_cast<int>(code));
  else
    XGetErrorText(FDisplay, code, text, sizeof text);
  return std::string(text) + " (request " + std::to_string(FLastRequestCode.load(std::memory_order_relaxed)) + ")";
}

bool TDisplayX11::SyncClean() {
  if (Broken()) return false;
  const uint32_t before = ErrorCount();
  XSync(FDisplay, False);
  return !Broken() && ErrorCount() == before;
}
