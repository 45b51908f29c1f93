// The host's editor window on Win32: one window class of ours, a message loop that also keeps
// the editor's idle calls, mouse input through SendInput and captures from the screen.
#include <windows.h>

#include <algorithm>

#include "frame/DAEffectX.h"
#include "host/EditorHostWindow.h"
#include "host/HostError.h"

namespace kestrum::host {
namespace {

// Registered once by frameClass; the same name is passed to CreateWindowExA.
constexpr char kClassName[] = "KestrumHostEditorFrame";
// A fixed-size frame: the editor has one size. Children are clipped so the frame's background
// never paints over the editor.
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = 0;
// Time the editor gets for each step of a click, as a user's hand gives it.
constexpr int kInputStepMs = 30;

HWND asWindow(void* handle) { return static_cast<HWND>(handle); }

std::string lastError() { return "Windows error " + std::to_string(GetLastError()); }

}  // namespace

struct EditorHostWindowEvents {
  // The window procedure of the class. Until the constructor stores the object in GWLP_USERDATA,
  // owner is null and messages sent during CreateWindowExA go straight to DefWindowProcA.
  static LRESULT CALLBACK handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* owner = reinterpret_cast<EditorHostWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (owner != nullptr) {
      switch (message) {
        case WM_CLOSE:
          // Not destroyed here: the editor is told first (effEditClose) while its parent is still
          // there, so the loop only ends and Close does both in that order.
          owner->closeRequested_ = true;
          return 0;
        case WM_DESTROY:
          // Cleared however the window is destroyed, so Pump and Close see it gone and later
          // messages no longer reach the object.
          owner->window_ = nullptr;
          SetWindowLongPtrA(window, GWLP_USERDATA, 0);
          break;
        default:
          break;
      }
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }
};

namespace {

const char* frameClass() {
  // A function-local static: the lambda runs once per process. A class already registered counts
  // as success; a failed registration stays failed and every later call throws.
  static const bool registered = [] {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &EditorHostWindowEvents::handle;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // COLOR_3DFACE + 1 is how Win32 names a system colour brush in a window class.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_3DFACE + 1);
    windowClass.lpszClassName = kClassName;
    return RegisterClassExA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  if (!registered) {
    throw HostError("cannot register the editor window's class: " + lastError());
  }
  return kClassName;
}

// Absolute positions are in 65536ths of the primary screen; rounded up so they land on the pixel.
LONG absoluteCoordinate(int pixel, int screenSize) {
  // Computed in long long so pixel * 65536 cannot overflow. On a 1920-pixel-wide screen, pixel 1
  // is 65536 / 1920 = 34.13, rounded up to 35.
  return static_cast<LONG>((static_cast<long long>(pixel) * 65536 + screenSize - 1) / screenSize);
}

void sendMouseInput(DWORD flags, int screenX, int screenY) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = absoluteCoordinate(screenX, GetSystemMetrics(SM_CXSCREEN));
  input.mi.dy = absoluteCoordinate(screenY, GetSystemMetrics(SM_CYSCREEN));
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  if (SendInput(1, &input, sizeof(input)) != 1) {
    throw HostError("the system refused the mouse input: " + lastError());
  }
}

}  // namespace

EditorHostWindow::EditorHostWindow(PluginInstance& plugin, int idleHz, const std::string& unnamedTitle)
    : plugin_(plugin), idleHz_(idleHz) {
  askEditor(unnamedTitle);
  RECT frame{0, 0, width_, height_};
  // Grows the rectangle by caption and borders, so the client area comes out exactly width_ x
  // height_; FALSE because the frame has no menu.
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  HWND window = CreateWindowExA(kExStyle, frameClass(), title_.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  if (window == nullptr) {
    throw HostError("cannot create the editor's window: " + lastError());
  }
  // Set before effEditOpen so the handler reaches this object, and WM_DESTROY clears window_ when
  // the failure paths below destroy the window.
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  window_ = window;

  // A throwing constructor runs no destructor, so each failure path destroys the window itself
  // before leaving.
  VstIntPtr opened = 0;
  try {
    opened = plugin.dispatch(effEditOpen, 0, 0, window);
  } catch (...) {
    DestroyWindow(window);
    throw;
  }
  if (opened == 0) {
    DestroyWindow(window);
    throw HostError("the plug-in did not open its editor (effEditOpen answered 0)");
  }
  editorOpen_ = true;
  ShowWindow(window, SW_SHOWNORMAL);
  SetForegroundWindow(window);
  UpdateWindow(window);
  // With idleCalls_ at 0 the first effEditIdle is due at once.
  idleStartMs_ = nowMs();
}

EditorHostWindow::~EditorHostWindow() { Close(); }

WindowPoint EditorHostWindow::ClientOrigin() const {
  POINT origin{0, 0};
  if (window_ != nullptr) {
    ClientToScreen(asWindow(window_), &origin);
  }
  return {origin.x, origin.y};
}

bool EditorHostWindow::Pump(int milliseconds) {
  // A negative length counts as 0: the queue is still drained and idle still checked once.
  const std::uint64_t end = nowMs() + static_cast<std::uint64_t>(std::max(milliseconds, 0));
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      // A WM_QUIT for this thread ends the loop like the close box; the rest of the queue is still
      // drained.
      if (message.message == WM_QUIT) {
        closeRequested_ = true;
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (closeRequested_ || window_ == nullptr) {
      return false;
    }
    std::uint64_t wait = 0;
    // False once end has come while the window is still open, so Pump answers true.
    if (!idleAndWait(end, wait)) {
      return true;
    }
    // Sleeps until input arrives or the next idle call or end is due; MWMO_INPUTAVAILABLE also
    // wakes for input already queued but not yet removed.
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(wait), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

void EditorHostWindow::sendMouse(WindowPoint point, bool release) {
  requireInside(point);
  // Client coordinates turned into screen ones, since the input here places the pointer on the
  // screen.
  const WindowPoint origin = ClientOrigin();
  const int x = origin.x + point.x, y = origin.y + point.y;
  sendMouseInput(MOUSEEVENTF_MOVE, x, y);
  Pump(kInputStepMs);
  sendMouseInput(MOUSEEVENTF_LEFTDOWN, x, y);
  Pump(kInputStepMs);
  if (release) {
    sendMouseInput(MOUSEEVENTF_LEFTUP, x, y);
    Pump(kInputStepMs);
  }
}

void EditorHostWindow::Click(WindowPoint point) { sendMouse(point, true); }

void EditorHostWindow::Press(WindowPoint point) { sendMouse(point, false); }

std::vector<std::uint32_t> EditorHostWindow::CaptureClient() const {
  const WindowPoint origin = ClientOrigin();
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width_;
  info.bmiHeader.biHeight = -height_;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<std::uint32_t> pixels;
  if (bitmap != nullptr) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // Copying from the screen's device context takes what is shown at the client area's place,
    // covering windows included.
    const bool copied = BitBlt(memory, 0, 0, width_, height_, screen, origin.x, origin.y, SRCCOPY) != 0;
    // Lets GDI finish writing into the section before its bits are read.
    GdiFlush();
    if (copied) {
      const auto* first = static_cast<const std::uint32_t*>(bits);
      pixels.assign(first, first + static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
      for (std::uint32_t& pixel : pixels) {
        // The top byte of a 32-bit BI_RGB pixel carries no colour and is cleared, giving
        // 0x00RRGGBB.
        pixel &= 0x00FFFFFFu;
      }
    }
    // The previous bitmap goes back into the DC before the section is deleted, as a bitmap still
    // selected into a DC cannot be deleted.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  if (pixels.empty()) {
    // Wine's default display driver draws off-screen: there is no screen to copy from.
    throw HostError("cannot capture the editor from the screen (no display? under Wine run with "
                    "scripts/wine-run --x11)");
  }
  return pixels;
}

void EditorHostWindow::Close() noexcept {
  // The editor is told first, while its parent window still exists.
  closeEditor();
  if (window_ != nullptr) {
    DestroyWindow(asWindow(window_));
    // A second Close finds editorOpen_ false and window_ null and does nothing.
    window_ = nullptr;
  }
}

}  // namespace kestrum::host
