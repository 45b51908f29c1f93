// The form's Win32 back end in a real window on a real display (Wine's X11 driver on Xvfb):
// what reaches the screen, and mouse routing driven by real X input (xdotool).
#include <windows.h>
#undef PostMessage

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "gui/Form.h"
#include "gui/GraphicCanvas.h"
#include "gui/GraphicElement.h"
#include "tests/win32/WindowTestSupport.h"

namespace {

using kestrum::window_test::Pump;
using kestrum::window_test::RunXdotool;
namespace window_test = kestrum::window_test;

constexpr int kLeft = 40, kTop = 30, kWidth = 320, kHeight = 200;
constexpr COLORREF kParentColour = RGB(0, 0, 0);

class TRecorder : public TControl {
 public:
  struct TEvent {
    char Kind;  // 'd'own, 'm'ove, 'u'p, 'w'heel
    TShiftState Shift;
    int32_t X, Y;
    int32_t Delta;
  };
  TRecorder(TForm* form, TPixel colour, int32_t left, int32_t top, int32_t width, int32_t height)
      : TControl(form), Colour(colour), FFace(width + 20, height + 20) {
    SetBounds(left, top, width, height);
    TPixel* bits = FFace.GetBits();
    for (int32_t i = 0; i < FFace.Width() * FFace.Height(); ++i) bits[i] = colour;
  }
  // Drawn from (-10, -10) and larger than the control: the form's translation and clip decide.
  void Paint(TSysDeviceContext dc) override { FFace.Draw(dc, -10, -10); }
  void MouseDown(TMouseButton, TShiftState s, int32_t x, int32_t y) override { Events.push_back({'d', s, x, y, 0}); }
  void MouseMove(TShiftState s, int32_t x, int32_t y) override { Events.push_back({'m', s, x, y, 0}); }
  void MouseUp(TMouseButton, TShiftState s, int32_t x, int32_t y) override { Events.push_back({'u', s, x, y, 0}); }
  void MouseWheel(TShiftState s, int32_t delta, int32_t x, int32_t y) override { Events.push_back({'w', s, x, y, delta}); }

  const TPixel Colour;
  std::vector<TEvent> Events;
  // The presses and releases, without the moves between them.
  std::vector<TEvent> Clicks() const {
    std::vector<TEvent> clicks;
    for (const TEvent& event : Events)
      if (event.Kind == 'd' || event.Kind == 'u') clicks.push_back(event);
    return clicks;
  }

 private:
  TLinearBitmap FFace;
};

void Send(DWORD flags, int x, int y) {
  std::string arguments = "mousemove " + std::to_string(x) + " " + std::to_string(y);
  if (flags & MOUSEEVENTF_LEFTDOWN) arguments += " mousedown 1";
  if (flags & MOUSEEVENTF_LEFTUP) arguments += " mouseup 1";
  RunXdotool(arguments);
  Pump(60);
}

std::vector<uint32_t> CaptureScreen() { return window_test::CaptureScreen(kLeft, kTop, kWidth, kHeight); }
void SaveBmp(const std::vector<uint32_t>& pixels, const char* path) { window_test::SaveBmp(pixels, kWidth, kHeight, path); }

struct FormWindowTest : ::testing::Test {
  FormWindowTest() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = CreateSolidBrush(kParentColour);
    windowClass.lpszClassName = L"FormWindowTestParent";
    RegisterClassW(&windowClass);
    // A frameless top-level window, so its client area sits exactly where it is placed.
    parent = CreateWindowExW(WS_EX_TOPMOST, L"FormWindowTestParent", L"form test", WS_POPUP | WS_VISIBLE, kLeft, kTop,
                             kWidth, kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    form = new TForm(parent, kWidth, kHeight);
    // The form paints only its controls, so one lies under all, as the canvas will.
    back = new TRecorder(form, 0xFF404040u, 0, 0, kWidth, kHeight);
    below = new TRecorder(form, 0xFFD02020u, 20, 20, 140, 100);
    above = new TRecorder(form, 0xFF20C040u, 100, 60, 120, 100);
    lone = new TRecorder(form, 0xFF3050E0u, 240, 30, 60, 60);
    hidden = new TRecorder(form, 0xFFFFFFFFu, 0, 0, kWidth, kHeight);
    hidden->SetVisible(false);
    SetForegroundWindow(parent);
    Pump(300);
  }
  ~FormWindowTest() override {
    delete hidden;
    delete lone;
    delete above;
    delete below;
    delete back;
    delete form;
    DestroyWindow(parent);
    UnregisterClassW(L"FormWindowTestParent", GetModuleHandleW(nullptr));
  }
  // What the screen should show at a client point: the top-most visible control's colour.
  uint32_t Expected(int32_t x, int32_t y) const {
    uint32_t colour = kParentColour;
    for (const TControl* control : form->Controls()) {
      if (control->Visible() && x >= control->Left() && x < control->Left() + control->Width() &&
          y >= control->Top() && y < control->Top() + control->Height())
        colour = static_cast<const TRecorder*>(control)->Colour & 0xFFFFFF;
    }
    return colour;
  }
  void ExpectScreenAsLaidOut() {
    const std::vector<uint32_t> pixels = CaptureScreen();
    int32_t wrong = 0;
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x)
        if (pixels[y * kWidth + x] != Expected(x, y) && ++wrong <= 5)
          ADD_FAILURE() << "at (" << x << ", " << y << "): " << std::hex << pixels[y * kWidth + x] << " instead of "
                        << Expected(x, y);
    EXPECT_EQ(wrong, 0);
  }
  void Click(int32_t x, int32_t y) {
    Send(MOUSEEVENTF_LEFTDOWN, kLeft + x, kTop + y);
    Send(MOUSEEVENTF_LEFTUP, kLeft + x, kTop + y);
  }

  HWND parent;
  TForm* form;
  TRecorder *back, *below, *above, *lone, *hidden;
};

TEST_F(FormWindowTest, TheScreenShowsWhatTheControlsPainted) {
  ASSERT_TRUE(IsWindowVisible(static_cast<HWND>(form->Handle())));
  SaveBmp(CaptureScreen(), "form-window.bmp");
  ExpectScreenAsLaidOut();
  // A moved control leaves its old place repainted from what lies below.
  lone->SetBounds(250, 120, 50, 50);
  form->Update();
  Pump(100);
  ExpectScreenAsLaidOut();
}

TEST_F(FormWindowTest, RealMouseInputReachesTheRightControl) {
  Click(120, 80);  // where both overlap: the later control takes it
  const auto clicks = above->Clicks();
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_TRUE(below->Events.empty());
  EXPECT_EQ(clicks[0].Kind, 'd');
  EXPECT_EQ(clicks[0].X, 20);
  EXPECT_EQ(clicks[0].Y, 20);
  EXPECT_TRUE(clicks[0].Shift.Left);
  EXPECT_EQ(clicks[1].Kind, 'u');

  // A drag that leaves the control, and the form, stays with it until the release.
  Send(MOUSEEVENTF_LEFTDOWN, kLeft + 30, kTop + 30);
  Send(0, kLeft + 280, kTop + 60);     // over another control
  Send(0, kLeft + 400, kTop + 300);    // outside the parent window
  Send(MOUSEEVENTF_LEFTUP, kLeft + 400, kTop + 300);
  Send(0, kLeft + 260, kTop + 50);     // released: the move goes to what lies under the cursor
  const auto drag = below->Clicks();
  ASSERT_EQ(drag.size(), 2u);
  EXPECT_EQ(drag[0].Kind, 'd');
  EXPECT_EQ(drag[1].Kind, 'u');
  EXPECT_EQ(drag[1].X, 380);
  EXPECT_EQ(drag[1].Y, 280);
  bool reachedOutside = false;
  for (const auto& event : below->Events) reachedOutside |= event.Kind == 'm' && event.X == 260;
  EXPECT_TRUE(reachedOutside);
  EXPECT_EQ(form->Captured(), nullptr);
  EXPECT_FALSE(lone->Events.empty());
  EXPECT_TRUE(lone->Clicks().empty());

  // A double-click arrives as the second press, flagged.
  lone->Events.clear();
  Click(270, 60);
  Click(270, 60);
  std::vector<bool> presses;
  for (const auto& event : lone->Clicks())
    if (event.Kind == 'd') presses.push_back(event.Shift.Double);
  EXPECT_EQ(presses, (std::vector<bool>{false, true}));
}

TEST_F(FormWindowTest, TheRealWheelReachesTheControlUnderTheCursor) {
  Click(270, 60);  // a click gives the editor the focus, which the wheel follows
  lone->Events.clear();
  above->Events.clear();
  // Each notch is let through before the next input, as a hand turning a wheel would.
  const auto wheelAt = [](int32_t x, int32_t y, const char* button) {
    RunXdotool("mousemove " + std::to_string(kLeft + x) + " " + std::to_string(kTop + y) + " click " + button);
    Pump(100);
  };
  wheelAt(265, 50, "4");
  wheelAt(265, 50, "4");
  wheelAt(265, 50, "5");
  wheelAt(150, 100, "5");
  std::vector<int32_t> lonesWheel, abovesWheel;
  for (const auto& event : lone->Events)
    if (event.Kind == 'w') {
      lonesWheel.push_back(event.Delta);
      EXPECT_EQ(event.X, 25);
      EXPECT_EQ(event.Y, 20);
    }
  for (const auto& event : above->Events)
    if (event.Kind == 'w') abovesWheel.push_back(event.Delta);
  EXPECT_EQ(lonesWheel, (std::vector<int32_t>{kWheelNotch, kWheelNotch, -kWheelNotch}));
  EXPECT_EQ(abovesWheel, (std::vector<int32_t>{-kWheelNotch}));
}

// A host window that hands every key to its focused child, as many hosts do, counting what it gets.
struct TForwardingHost {
  static inline int Keys[3] = {};  // WM_KEYDOWN, WM_KEYUP, WM_CHAR received
  static inline WNDPROC Previous = nullptr;
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const UINT kinds[3] = {WM_KEYDOWN, WM_KEYUP, WM_CHAR};
    for (int i = 0; i < 3; ++i) {
      if (message != kinds[i]) continue;
      ++Keys[i];
      HWND focus = GetFocus();
      return focus && focus != window ? SendMessageW(focus, message, wParam, lParam) : 0;
    }
    return CallWindowProcW(Previous, window, message, wParam, lParam);
  }
};

TEST_F(FormWindowTest, AKeyReachesTheHostOnceThoughTheHostHandsItBack) {
  Click(270, 60);  // a click gives the editor the focus
  ASSERT_EQ(GetFocus(), static_cast<HWND>(form->Handle()));
  TForwardingHost::Previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TForwardingHost::Proc)));
  RunXdotool("key a");
  Pump(100);
  SetWindowLongPtrW(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TForwardingHost::Previous));
  EXPECT_EQ(TForwardingHost::Keys[0], 1) << "key presses the host got";
  EXPECT_EQ(TForwardingHost::Keys[1], 1) << "key releases the host got";
  EXPECT_EQ(TForwardingHost::Keys[2], 1) << "characters the host got";
}

// A see-through block: its face is half transparent, so it is blended over what lies below.
class TBlock : public TGraphicElement {
 public:
  TBlock(TForm* form, TGraphicCanvas& canvas, TPixel colour, int32_t left, int32_t top, int32_t side, bool opaque)
      : TGraphicElement(form), FFace(side, side) {
    SetBounds(left, top, side, side);
    SetOpaque(opaque);
    Fill(colour);
    SetGfxCanvas(&canvas);
  }
  void Fill(TPixel colour) {
    TPixel* bits = FFace.GetBits();
    for (int32_t i = 0; i < FFace.Width() * FFace.Height(); ++i) bits[i] = Opaque() ? colour & 0xFFFFFF : colour;
  }
  void DrawTo(TLinearBitmap& bitmap) override { bitmap.BlendFrom(FFace, 0, 0); }

 private:
  TLinearBitmap FFace;
};

// The canvas in a real window: what reaches the screen is its back buffer, after the first
// paint and after an element another thread marked stale.
TEST_F(FormWindowTest, TheScreenShowsTheCanvasBackBuffer) {
  for (TRecorder* recorder : {back, below, above, lone}) recorder->SetVisible(false);
  TGraphicCanvas canvas(form);
  canvas.SetBounds(0, 0, kWidth, kHeight);
  canvas.SetColor(RgbColor(30, 60, 90));
  TBlock solid(form, canvas, 0x00C08020u, 30, 20, 120, true);
  TBlock glass(form, canvas, 0x80FFFFFFu, 90, 60, 100, false);
  form->Update();
  Pump(200);
  const auto expectScreenIsBackBuffer = [&] {
    const std::vector<uint32_t> pixels = CaptureScreen();
    const TPixel* buffer = canvas.BackBuffer().GetBits();
    ASSERT_NE(buffer, nullptr);
    int32_t wrong = 0;
    for (int32_t i = 0; i < kWidth * kHeight; ++i)
      if (pixels[i] != (buffer[i] & 0xFFFFFF) && ++wrong <= 5)
        ADD_FAILURE() << "at (" << i % kWidth << ", " << i / kWidth << "): " << std::hex << pixels[i]
                      << " on screen, " << (buffer[i] & 0xFFFFFF) << " in the back buffer";
    EXPECT_EQ(wrong, 0);
  };
  expectScreenIsBackBuffer();
  EXPECT_EQ(canvas.BackBuffer().GetBits()[100 * kWidth + 120] & 0xFFFFFF, 0xDFBF8Fu)
      << "the glass block blends over the solid one";

  std::thread([&] {
    solid.Fill(0x0020A040u);
    solid.Redraw();
  }).join();
  Pump(200);
  expectScreenIsBackBuffer();
  SaveBmp(CaptureScreen(), "canvas-window.bmp");
}

}  // namespace
