// The host's editor window on X11: a top-level window on a connection of its own, whose id goes
// to effEditOpen, an event loop that keeps the editor's idle calls, real mouse input through the
// XTest extension (as xdotool makes it) and captures from the screen.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>

#include "frame/DAEffectX.h"
#include "host/EditorHostWindow.h"
#include "host/HostError.h"

namespace kestrum::host {
namespace {

// Time the editor gets for each step of a click, as a user's hand gives it.
constexpr int kInputStepMs = 30;

Display* asDisplay(void* display) { return static_cast<Display*>(display); }
Window asWindow(void* window) { return static_cast<Window>(reinterpret_cast<std::uintptr_t>(window)); }

// 0x00RRGGBB from a pixel of a TrueColor image, whatever its masks.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long top = mask >> shift;
  return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / top);
}

}  // namespace

struct EditorHostWindowEvents {
  // The window's events: a close asked for by the window manager, the window gone.
  static void handle(EditorHostWindow& owner, const XEvent& event, Atom deleteWindow) {
    if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
      // Not destroyed here: the editor is told first (effEditClose) while its parent is still
      // there, so the loop only ends and Close does both in that order.
      owner.closeRequested_ = true;
    } else if (event.type == DestroyNotify && event.xdestroywindow.window == asWindow(owner.window_)) {
      owner.window_ = nullptr;
    }
  }
};

EditorHostWindow::EditorHostWindow(PluginInstance& plugin, int idleHz, const std::string& unnamedTitle)
    : plugin_(plugin), idleHz_(idleHz) {
  askEditor(unnamedTitle);
  const char* name = std::getenv("DISPLAY");
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    throw HostError(std::string("cannot connect to the X display ") + (name != nullptr ? name : "(DISPLAY is not set)"));
  }
  display_ = display;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, width_, height_, 0, 0,
                                            0xD4D0C8);  // a dialog's grey until the editor paints
  window_ = reinterpret_cast<void*>(static_cast<std::uintptr_t>(window));
  XStoreName(display, window, title_.c_str());
  // A fixed-size frame: the editor has one size.
  XSizeHints* hints = XAllocSizeHints();
  hints->flags = PMinSize | PMaxSize;
  hints->min_width = hints->max_width = width_;
  hints->min_height = hints->max_height = height_;
  XSetWMNormalHints(display, window, hints);
  XFree(hints);
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(display, window, &deleteWindow, 1);
  XSelectInput(display, window, StructureNotifyMask);

  VstIntPtr opened = 0;
  try {
    opened = plugin.dispatch(effEditOpen, 0, 0, window_);
  } catch (...) {
    Close();
    throw;
  }
  if (opened == 0) {
    Close();
    throw HostError("the plug-in did not open its editor (effEditOpen answered 0)");
  }
  editorOpen_ = true;
  XMapRaised(display, window);
  // Shown before anything else happens, as a host's window is once it has opened.
  XEvent event;
  do {
    XWindowEvent(display, window, StructureNotifyMask, &event);
  } while (event.type != MapNotify);
  idleStartMs_ = nowMs();
}

EditorHostWindow::~EditorHostWindow() { Close(); }

WindowPoint EditorHostWindow::ClientOrigin() const {
  int x = 0, y = 0;
  Window child;
  if (window_ != nullptr) {
    Display* display = asDisplay(display_);
    XTranslateCoordinates(display, asWindow(window_), DefaultRootWindow(display), 0, 0, &x, &y, &child);
  }
  return {x, y};
}

bool EditorHostWindow::Pump(int milliseconds) {
  if (display_ == nullptr) {
    return false;
  }
  Display* display = asDisplay(display_);
  const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  const std::uint64_t end = nowMs() + static_cast<std::uint64_t>(std::max(milliseconds, 0));
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      EditorHostWindowEvents::handle(*this, event, deleteWindow);
    }
    if (closeRequested_ || window_ == nullptr) {
      return false;
    }
    std::uint64_t wait = 0;
    if (!idleAndWait(end, wait)) {
      return true;
    }
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(wait));
  }
}

void EditorHostWindow::sendMouse(WindowPoint point, bool release) {
  requireInside(point);
  Display* display = asDisplay(display_);
  int major = 0, minor = 0, event = 0, error = 0;
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    throw HostError("the X server has no XTest extension for mouse input");
  }
  const WindowPoint origin = ClientOrigin();
  XTestFakeMotionEvent(display, DefaultScreen(display), origin.x + point.x, origin.y + point.y, CurrentTime);
  XFlush(display);
  Pump(kInputStepMs);
  XTestFakeButtonEvent(display, Button1, True, CurrentTime);
  XFlush(display);
  Pump(kInputStepMs);
  if (release) {
    XTestFakeButtonEvent(display, Button1, False, CurrentTime);
    XFlush(display);
    Pump(kInputStepMs);
  }
}

void EditorHostWindow::Click(WindowPoint point) { sendMouse(point, true); }

void EditorHostWindow::Press(WindowPoint point) { sendMouse(point, false); }

std::vector<std::uint32_t> EditorHostWindow::CaptureClient() const {
  if (window_ == nullptr) {
    throw HostError("cannot capture the editor: its window is gone");
  }
  Display* display = asDisplay(display_);
  const Window root = DefaultRootWindow(display);
  const WindowPoint origin = ClientOrigin();
  if (origin.x < 0 || origin.y < 0 || origin.x + width_ > DisplayWidth(display, DefaultScreen(display)) ||
      origin.y + height_ > DisplayHeight(display, DefaultScreen(display))) {
    throw HostError("cannot capture the editor: part of it lies off the screen");
  }
  // From the screen (the root window), so what covers the editor shows as a user sees it.
  XImage* image = XGetImage(display, root, origin.x, origin.y, width_, height_, AllPlanes, ZPixmap);
  if (image == nullptr) {
    throw HostError("cannot capture the editor from the screen (XGetImage failed)");
  }
  std::vector<std::uint32_t> pixels;
  pixels.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      pixels.push_back(channel(pixel, image->red_mask) << 16 | channel(pixel, image->green_mask) << 8 |
                       channel(pixel, image->blue_mask));
    }
  }
  XDestroyImage(image);
  return pixels;
}

void EditorHostWindow::Close() noexcept {
  closeEditor();
  if (display_ != nullptr) {
    if (window_ != nullptr) {
      XDestroyWindow(asDisplay(display_), asWindow(window_));
      window_ = nullptr;
    }
    XCloseDisplay(asDisplay(display_));
    display_ = nullptr;
  }
}

}  // namespace kestrum::host
