// The controls in a real window under Wine's X11 driver, turned with real X input: the knob's
// drag with the cursor hidden and put back by the system (whose own move must be ignored), the
// wheel, and the popup list with its arrow rows drawn in the real arrow font.
#include <windows.h>
#undef PostMessage

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/Form.h"
#include "gui/GraphicButton.h"
#include "gui/GraphicCanvas.h"
#include "gui/GraphicKnob.h"
#include "gui/GraphicList.h"
#include "gui/GraphicText.h"
#include "tests/gui/BoundParams.h"
#include "tests/support/PictureFiles.h"
#include "tests/win32/WindowTestSupport.h"

namespace {

using namespace kestrum::window_test;

constexpr int32_t kLeft = 60, kTop = 300, kWidth = 300, kHeight = 280;
constexpr int32_t kKnobX = 20, kKnobY = 20, kKnobSide = 65;
constexpr int32_t kFrames = 11;
constexpr int32_t kButtonX = 150, kButtonY = 250, kRow = 20;
constexpr TColorRef kSilver = RgbColor(192, 192, 192);

// Frame n is a plain grey of 20 * n, so the screen tells which frame the knob shows.
uint32_t FrameGrey(int32_t frame) { return 0x141414u * static_cast<uint32_t>(frame); }

struct ControlsWindowTest : ::testing::Test {
  ControlsWindowTest() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ControlsWindowTestParent";
    RegisterClassW(&windowClass);
    parent = CreateWindowExW(WS_EX_TOPMOST, L"ControlsWindowTestParent", L"controls test", WS_POPUP | WS_VISIBLE, kLeft,
                             kTop, kWidth, kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    form = std::make_unique<TForm>(parent, kWidth, kHeight);
    canvas = std::make_unique<TGraphicCanvas>(form.get());
    canvas->SetBounds(0, 0, kWidth, kHeight);
    canvas->SetColor(RgbColor(255, 255, 255));

    strip.SetPicture(PictureOf(MakeBmp(kKnobSide * kFrames, kKnobSide, 24, false,
                                       [](int32_t x, int32_t) { return FrameGrey(x / kKnobSide); })));
    strip.SetWidth(kKnobSide);
    strip.SetHeight(kKnobSide);
    knob = std::make_unique<TGraphicKnob>(form.get());
    knob->SetBounds(kKnobX, kKnobY, kKnobSide, kKnobSide);
    knob->SetGfxCanvas(canvas.get());
    knob->SetContainer(&strip);
    knob->SetStepFast(1000);
    knob->SetStepScaleV(1);
    knob->SetStepSlow(100);
    knob->SetStepScaleH(1);
    knob->SetParamSrc(&params.Source("Drive"));
    readout = std::make_unique<TGraphicText>(form.get());
    readout->SetBounds(kKnobX, kKnobY + kKnobSide + 2, kKnobSide, 17);
    readout->SetGfxCanvas(canvas.get());
    readout->SetAlignment(TAlignment::Center);
    readout->SetParamSrc(&params.Source("Drive"));
    drive().SetCurValue(500000);

    button = std::make_unique<TGraphicButton>(form.get());
    button->SetBounds(kButtonX, kButtonY, 100, kRow);
    button->SetGfxCanvas(canvas.get());
    button->SetColor(kSilver);
    button->SetAlignment(TAlignment::Center);
    std::vector<std::string> values;
    for (int i = 0; i < 10; ++i) values.push_back("Value " + std::to_string(i));
    button->SetValues(values);
    button->SetShowPopup(true);
    button->SetShowPopupItemCount(9);  // ten values: the popup scrolls, with arrow rows
    button->OnChange = [this](TGraphicButton&) { ++changes; };

    SetForegroundWindow(parent);
    form->Update();
    Pump(300);
  }
  ~ControlsWindowTest() override {
    button.reset();
    readout.reset();
    knob.reset();
    canvas.reset();
    form.reset();
    DestroyWindow(parent);
    UnregisterClassW(L"ControlsWindowTestParent", GetModuleHandleW(nullptr));
  }
  TVSTParameter& drive() { return params.Param("Drive"); }
  static std::string At(int32_t x, int32_t y) { return std::to_string(kLeft + x) + " " + std::to_string(kTop + y); }
  void X(const std::string& arguments) {
    RunXdotool(arguments);
    Pump(120);
  }
  static bool CursorShowing() {
    CURSORINFO info{};
    info.cbSize = sizeof(info);
    GetCursorInfo(&info);
    return (info.flags & CURSOR_SHOWING) != 0;
  }
  static bool CursorAt(int32_t x, int32_t y) {
    POINT at{};
    GetCursorPos(&at);
    return at.x == kLeft + x && at.y == kTop + y;
  }
  uint32_t ScreenAt(int32_t x, int32_t y) { return CaptureScreen(kLeft + x, kTop + y, 1, 1)[0]; }

  HWND parent;
  TBoundParams params{{"Drive"}};
  TGraphicContainer strip;
  std::unique_ptr<TForm> form;
  std::unique_ptr<TGraphicCanvas> canvas;
  std::unique_ptr<TGraphicKnob> knob;
  std::unique_ptr<TGraphicText> readout;
  std::unique_ptr<TGraphicButton> button;
  int changes = 0;
};

TEST_F(ControlsWindowTest, ARealDragTurnsTheKnobByPixelsAndGivesTheCursorBack) {
  const int32_t cx = kKnobX + 32, cy = kKnobY + 32;
  EXPECT_EQ(ScreenAt(cx, cy), FrameGrey(5)) << "half-way shows the middle frame";
  X("mousemove " + At(cx, cy) + " mousedown 1");
  X("mousemove " + At(cx, cy - 10));
  EXPECT_EQ(drive().CurValue(), 510000) << "ten pixels up, 1000 units each";
  EXPECT_TRUE(CursorAt(cx, cy)) << "the cursor is put back where the drag began";
  EXPECT_FALSE(CursorShowing());
  // The system's move to the press point is not a drag of its own.
  X("mousemove " + At(cx, cy + 4));
  EXPECT_EQ(drive().CurValue(), 506000);
  X("mousedown 3");
  X("mousemove " + At(cx, cy - 10));
  EXPECT_EQ(drive().CurValue(), 507000) << "with the right button held a pixel is 100 units";
  X("mouseup 3");
  X("mousemove " + At(cx, cy + 2));
  EXPECT_EQ(drive().CurValue(), 505000) << "and without it 1000 again";
  // Each move is put back, so the drag never runs out of room; the range does.
  for (int i = 0; i < 12; ++i) X("mousemove " + At(cx, cy - 50));
  EXPECT_EQ(drive().CurValue(), 1000000);
  X("mouseup 1");
  EXPECT_TRUE(CursorShowing());
  EXPECT_TRUE(CursorAt(cx, cy));
  EXPECT_EQ(ScreenAt(cx, cy), FrameGrey(kFrames - 1));
}

TEST_F(ControlsWindowTest, TheWheelOverTheKnobMovesItByNotches) {
  const int32_t cx = kKnobX + 32, cy = kKnobY + 32;
  X("mousemove " + At(cx, cy) + " click 1");  // the click gives the window the focus
  X("mousemove " + At(cx, cy) + " click 4");
  X("click 4");
  X("click 5");
  X("click 4");
  EXPECT_EQ(drive().CurValue(), 502000);
}

TEST_F(ControlsWindowTest, ThePopupScrollsWithArrowRowsInTheArrowFont) {
  X("mousemove " + At(kButtonX + 50, kButtonY + 10) + " mousedown 1");
  TGraphicList* popup = button->Popup();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->Scrolling());
  EXPECT_EQ(popup->Top() + popup->Height(), kButtonY) << "above the button, ending at its top";
  const int32_t listTop = popup->Top();
  std::vector<uint32_t> screen = CaptureScreen(kLeft, kTop, kWidth, kHeight);
  SaveBmp(screen, kWidth, kHeight, "controls-window.bmp");
  // An arrow is a triangle: the pixels it changes on the row's flat face widen from tip to
  // base. A missing arrow font would draw a box or a digit instead. (The up arrow is disabled
  // at the top of the list: drawn in the face's dark colour over a light copy.)
  const auto glyphRunWidths = [&](int32_t row) {
    std::vector<int32_t> widths;
    for (int32_t y = listTop + row * kRow + 5; y < listTop + (row + 1) * kRow - 5; ++y) {
      int32_t marked = 0;
      for (int32_t x = kButtonX + 3; x < kButtonX + 97; ++x) marked += screen[y * kWidth + x] != 0xC0C0C0u;
      if (marked > 0) widths.push_back(marked);
    }
    return widths;
  };
  const std::vector<int32_t> up = glyphRunWidths(0), down = glyphRunWidths(10);
  ASSERT_GE(up.size(), 3u);
  ASSERT_GE(down.size(), 3u);
  EXPECT_LT(up.front(), up.back()) << "the up arrow's tip is on top";
  EXPECT_GT(down.front(), down.back()) << "the down arrow's tip is at the bottom";
  // The item rows carry the silver face: its flat middle left of the text.
  EXPECT_EQ(screen[(listTop + kRow + 10) * kWidth + kButtonX + 2], 0xC0C0C0u);

  X("mousemove " + At(kButtonX + 50, listTop + 3 * kRow + 10));  // the third item row
  X("mouseup 1");
  EXPECT_EQ(button->Popup(), nullptr);
  EXPECT_EQ(button->ItemIndex(), 2);
  EXPECT_EQ(changes, 1);

  X("mousemove " + At(kButtonX + 50, kButtonY + 10) + " mousedown 1");
  X("mousemove " + At(kButtonX - 60, kButtonY - 100));  // beside every row
  X("mouseup 1");
  EXPECT_EQ(button->ItemIndex(), 2);
  EXPECT_EQ(changes, 1);
}

}  // namespace
