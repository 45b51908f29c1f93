// The form's Win32 back end: a borderless child window of the host's window. It paints the
// controls from WM_PAINT, turns mouse messages into the form's events, and carries the form's
// private messages as WM_USER + n (the window class is ours, so its WM_USER range is too).
#include <windows.h>
#include <windowsx.h>
#undef PostMessage  // TForm has its own

#include <mutex>
#include <set>

#include "common/PluginError.h"
#include "common/StackAlign.h"
#include "gui/FormBackend.h"
#include "gui/SystemObjectCount.h"

namespace {

const wchar_t kClassName[] = L"KestrumForm";
// WM_TIMER's id for the view's timer n: n + 1 (a window's timer id 0 reads as "none" to some
// calls).
constexpr UINT_PTR SystemTimerId(uint32_t id) { return UINT_PTR{id} + 1; }

LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

HINSTANCE OwnModule() {
  // The class belongs to this module (the plug-in DLL), not to the host's executable.
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&FormWindowProc), &module);
  return module;
}

// The class lives while a form does: a DLL's classes outlive its unloading, and a class left
// behind would point at a procedure that is gone when the host loads the plug-in again.
std::mutex ClassMutex;
int32_t ClassUsers = 0;

void AcquireClass() {
  std::lock_guard<std::mutex> guard(ClassMutex);
  if (ClassUsers == 0) {
    WNDCLASSW windowClass{};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = FormWindowProc;
    windowClass.hInstance = OwnModule();
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassW(&windowClass)) throw EPluginError("The editor's window class cannot be registered.");
  }
  ++ClassUsers;
}

void ReleaseClass() {
  std::lock_guard<std::mutex> guard(ClassMutex);
  if (--ClassUsers == 0) UnregisterClassW(kClassName, OwnModule());
}

TShiftState ShiftOf(WPARAM keys, bool isDouble) {
  TShiftState shift;
  shift.Shift = (keys & MK_SHIFT) != 0;
  shift.Ctrl = (keys & MK_CONTROL) != 0;
  shift.Alt = GetKeyState(VK_MENU) < 0;
  shift.Left = (keys & MK_LBUTTON) != 0;
  shift.Right = (keys & MK_RBUTTON) != 0;
  shift.Middle = (keys & MK_MBUTTON) != 0;
  shift.Double = isDouble;
  return shift;
}

class TFormBackendWin32 : public TFormBackend {
 public:
  TFormBackendWin32(TForm& form, TSysWindow parent, int32_t width, int32_t height) {
    if (!parent || !IsWindow(static_cast<HWND>(parent)))
      throw EPluginError("The editor needs a valid parent window.");
    AcquireClass();
    FWindow = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                              width, height, static_cast<HWND>(parent), nullptr, OwnModule(), &form);
    if (!FWindow) {
      ReleaseClass();
      throw EPluginError("The editor's window cannot be created.");
    }
    TSystemObjectCount::Made(TSystemObjectKind::Window);
  }

  // On the window's thread.
  ~TFormBackendWin32() override {
    // Messages that still arrive while the window goes must not reach the dying form.
    SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
    // Destroying the window ends its timers.
    for (size_t running = FTimers.size(); running > 0; --running) TSystemObjectCount::Deleted(TSystemObjectKind::Timer);
    // The host may have destroyed its window, and ours with it, already.
    if (DestroyWindow(FWindow) || !IsWindow(FWindow)) TSystemObjectCount::Deleted(TSystemObjectKind::Window);
    ReleaseClass();
  }

  void* Handle() const override { return FWindow; }
  void Place(int32_t left, int32_t top, int32_t width, int32_t height) override {
    if (!SetWindowPos(FWindow, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE))
      throw EPluginError("The editor's window cannot be placed.");
  }
  void Show() override { ShowWindow(FWindow, SW_SHOWNA); }
  void SetCaption(const std::string& caption) override { SetWindowTextA(FWindow, caption.c_str()); }
  void Invalidate(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
    const RECT rect{left, top, right, bottom};
    ::InvalidateRect(FWindow, &rect, FALSE);
  }
  void PaintNow() override { UpdateWindow(FWindow); }
  void StartTimer(uint32_t id, uint32_t milliseconds) override {
    if (!SetTimer(FWindow, SystemTimerId(id), milliseconds, nullptr))
      throw EPluginError("The editor's window cannot start its timer.");
    if (FTimers.insert(id).second) TSystemObjectCount::Made(TSystemObjectKind::Timer);
  }
  void StopTimer(uint32_t id) override {
    KillTimer(FWindow, SystemTimerId(id));
    if (FTimers.erase(id)) TSystemObjectCount::Deleted(TSystemObjectKind::Timer);
  }
  bool Post(uint32_t message, intptr_t wParam, intptr_t lParam) override {
    return PostMessageW(FWindow, WM_USER + message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)) != 0;
  }
  void SetMouseCapture(bool captured) override {
    if (captured)
      ::SetCapture(FWindow);
    else if (GetCapture() == FWindow)
      ::ReleaseCapture();
  }
  void ShowCursor(bool show) override { ::ShowCursor(show ? TRUE : FALSE); }
  TPoint CursorPos() const override {
    POINT point{0, 0};
    GetCursorPos(&point);
    return {point.x, point.y};
  }
  void SetCursorPos(TPoint screen) override { ::SetCursorPos(screen.X, screen.Y); }
  TPoint ClientOrigin() const override {
    POINT point{0, 0};
    ::ClientToScreen(FWindow, &point);
    return {point.x, point.y};
  }
  bool BeginClip(TSysDeviceContext dc, int32_t left, int32_t top, int32_t right, int32_t bottom) override {
    HDC hdc = static_cast<HDC>(dc);
    const RECT rect{left, top, right, bottom};
    // Only what meets the update region is painted.
    if (!RectVisible(hdc, &rect) || !SaveDC(hdc)) return false;
    OffsetViewportOrgEx(hdc, left, top, nullptr);
    IntersectClipRect(hdc, 0, 0, right - left, bottom - top);
    return true;
  }
  void EndClip(TSysDeviceContext dc) override { RestoreDC(static_cast<HDC>(dc), -1); }

  // The editor has no keyboard use of its own: the host's shortcuts (transport, undo) keep
  // working while it has the focus. Hosts that hand keys to their focused child send the key
  // straight back; it has reached the host once then, so it stops here instead of going round.
  void PassKeyToHost(UINT message, WPARAM wParam, LPARAM lParam) {
    HWND parent = GetParent(FWindow);
    if (!parent || FPassingKey) return;
    FPassingKey = true;
    SendMessageW(parent, message, wParam, lParam);
    FPassingKey = false;
  }

 private:
  HWND FWindow = nullptr;
  std::set<uint32_t> FTimers;  // the view's timers running, counted as the system's objects
  bool FPassingKey = false;  // a key is on its way to the host (window's thread)
};

void Paint(HWND window, TForm& form) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return;
  try {
    TFormEvents::Paint(form, dc);
  } catch (...) {
    // Nothing may unwind through the system's frames; the area is painted again next time.
  }
  EndPaint(window, &paint);
}

// The button messages: which button, pressed or released, and whether as a double-click.
struct TButtonMessage {
  UINT Message;
  TMouseButton Button;
  bool Down, Double;
};
const TButtonMessage kButtonMessages[] = {
    {WM_LBUTTONDOWN, TMouseButton::Left, true, false},   {WM_LBUTTONDBLCLK, TMouseButton::Left, true, true},
    {WM_LBUTTONUP, TMouseButton::Left, false, false},    {WM_RBUTTONDOWN, TMouseButton::Right, true, false},
    {WM_RBUTTONDBLCLK, TMouseButton::Right, true, true}, {WM_RBUTTONUP, TMouseButton::Right, false, false},
    {WM_MBUTTONDOWN, TMouseButton::Middle, true, false}, {WM_MBUTTONDBLCLK, TMouseButton::Middle, true, true},
    {WM_MBUTTONUP, TMouseButton::Middle, false, false},
};

bool Dispatch(HWND window, TForm& form, UINT message, WPARAM wParam, LPARAM lParam) {
  const int32_t x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  for (const TButtonMessage& button : kButtonMessages) {
    if (button.Message != message) continue;
    if (button.Down) {
      // The wheel goes to the window with the focus: a click into the editor gives it the
      // focus, as a click into any other window would.
      if (GetFocus() != window) SetFocus(window);
      TFormEvents::MouseDown(form, button.Button, ShiftOf(wParam, button.Double), x, y);
    } else {
      TFormEvents::MouseUp(form, button.Button, ShiftOf(wParam, false), x, y);
    }
    return true;
  }
  switch (message) {
    case WM_PAINT:
      Paint(window, form);
      return true;
    case WM_MOUSEMOVE:
      TFormEvents::MouseMove(form, ShiftOf(wParam, false), x, y);
      return true;
    case WM_MOUSEWHEEL: {
      // Its position comes in screen coordinates.
      POINT at{x, y};
      ScreenToClient(window, &at);
      TFormEvents::MouseWheel(form, ShiftOf(GET_KEYSTATE_WPARAM(wParam), false), GET_WHEEL_DELTA_WPARAM(wParam),
                              at.x, at.y);
      return true;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
      static_cast<TFormBackendWin32&>(TFormEvents::Backend(form)).PassKeyToHost(message, wParam, lParam);
      return true;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != window) TFormEvents::CaptureLost(form);
      return true;
    case WM_TIMER:
      if (wParam == 0) return false;
      TFormEvents::Timer(form, static_cast<uint32_t>(wParam - 1));
      return true;
    default:
      if (message >= WM_USER && message <= WM_USER + TForm::kMaxMessage) {
        TFormEvents::Message(form, message - WM_USER, static_cast<intptr_t>(wParam), static_cast<intptr_t>(lParam));
        return true;
      }
      return false;
  }
}

// Entered from the system on the window's thread, with the host's stack alignment.
KESTRUM_REALIGN_STACK LRESULT CALLBACK FormWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) return 1;  // the controls cover what they show; erasing would only flicker
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  if (auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
    try {
      if (Dispatch(window, *form, message, wParam, lParam)) return 0;
    } catch (...) {
      // A control's failure stays inside this message; the window goes on.
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

std::unique_ptr<TFormBackend> CreateFormBackend(TForm& form, TSysWindow parent, int32_t width, int32_t height) {
  return std::make_unique<TFormBackendWin32>(form, parent, width, height);
}
