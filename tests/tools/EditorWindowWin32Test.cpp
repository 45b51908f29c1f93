// The host's editor window on a real display (Wine's X11 driver on Xvfb) around a fake editor
// that paints four known colours and records the mouse: the client area's size and place, what
// the screen shows, real input, idle calls and the order of closing.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "frame/DAEffectX.h"
#include "host/EditorHostWindow.h"
#include "host/HostError.h"
#include "host/PngFile.h"

namespace kestrum::host {
namespace {

constexpr int kWidth = 240, kHeight = 150;
// Top-left, top-right, bottom-left and bottom-right quarters of the fake editor, as 0xRRGGBB.
constexpr std::uint32_t kQuarters[] = {0xC81E1E, 0x1EC81E, 0x1E1EC8, 0xDCC828};

using Button = std::tuple<UINT, int, int>;  // message, client x, y

// A plug-in whose editor is a child window of its own, as real editors are.
struct FakeEditor {
  FakeEditor() {
    record.magic = kEffectMagic;
    record.dispatcher = &Dispatch;
    record.flags = effFlagsHasEditor;
    current = this;
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &ChildProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "FakeEditorChild";
    RegisterClassA(&windowClass);  // fails harmlessly once registered
  }
  ~FakeEditor() { current = nullptr; }

  static AEffect* VSTCALLBACK Entry(audioMasterCallback) { return &current->record; }

  static VstIntPtr VSTCALLBACK Dispatch(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float) {
    FakeEditor& self = *current;
    self.opcodes.push_back(opcode);
    switch (opcode) {
      case effGetEffectName:
        std::strcpy(static_cast<char*>(ptr), self.name.c_str());
        return self.name.empty() ? 0 : 1;
      case effEditGetRect:
        *static_cast<ERect**>(ptr) = self.givesRect ? &self.rect : nullptr;
        return self.givesRect ? 1 : 0;
      case effEditOpen:
        // Made even when refusing, as a broken editor might: the host's window must take it along.
        self.parent = static_cast<HWND>(ptr);
        self.child = CreateWindowExA(0, "FakeEditorChild", "", WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight,
                                     self.parent, nullptr, GetModuleHandleA(nullptr), nullptr);
        return self.openAnswer;
      case effEditIdle:
        ++self.idles;
        return 0;
      case effEditClose:
        ++self.closes;
        self.childAndParentAliveAtClose = IsWindow(self.child) && IsWindow(self.parent);
        DestroyWindow(self.child);
        return 0;
      default:
        return 0;
    }
  }

  static LRESULT CALLBACK ChildProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      for (int q = 0; q < 4; ++q) {
        const RECT area{q % 2 * kWidth / 2, q / 2 * kHeight / 2, (q % 2 + 1) * kWidth / 2, (q / 2 + 1) * kHeight / 2};
        HBRUSH brush = CreateSolidBrush(RGB(kQuarters[q] >> 16, kQuarters[q] >> 8 & 0xFF, kQuarters[q] & 0xFF));
        FillRect(dc, &area, brush);
        DeleteObject(brush);
      }
      EndPaint(window, &paint);
      return 0;
    }
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP) {
      current->buttons.emplace_back(message, static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    }
    return DefWindowProcA(window, message, wParam, lParam);
  }

  static inline FakeEditor* current = nullptr;
  AEffect record{};
  ERect rect{0, 0, kHeight, kWidth};
  std::string name = "Fake Editor";
  bool givesRect = true;
  VstIntPtr openAnswer = 1;
  HWND parent = nullptr, child = nullptr;
  int idles = 0, closes = 0;
  bool childAndParentAliveAtClose = false;
  std::vector<Button> buttons;
  std::vector<VstInt32> opcodes;
};

std::string TitleOf(const EditorHostWindow& window) {
  char title[64] = {};
  GetWindowTextA(static_cast<HWND>(window.Handle()), title, sizeof title);
  return title;
}

struct EditorWindowTest : ::testing::Test {
  std::string FailureOfOpening() {
    try {
      EditorHostWindow window(*plugin);
    } catch (const HostError& error) {
      return error.what();
    }
    return "";
  }

  FakeEditor editor;
  HostCallback host;
  std::unique_ptr<PluginInstance> plugin = std::make_unique<PluginInstance>(&FakeEditor::Entry, "fake editor", host);
};

TEST_F(EditorWindowTest, ShowsTheEditorAtItsSizeWithRealInputAndClosesItFirst) {
  HWND handle = nullptr;
  {
    EditorHostWindow window(*plugin, 50);
    handle = static_cast<HWND>(window.Handle());
    EXPECT_EQ(editor.parent, handle);
    EXPECT_EQ(TitleOf(window), "Fake Editor");
    RECT client;
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);

    ASSERT_TRUE(window.Pump(300));
    EXPECT_GT(editor.idles, 0);
    const std::vector<std::uint32_t> pixels = window.CaptureClient();
    WritePng("editor_window_test.png", kWidth, kHeight, pixels);  // for a person to look at
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight));
    // The corners: a capture off by a pixel (its origin, its size or the window's) shows the frame.
    EXPECT_EQ(pixels.front(), kQuarters[0]);
    EXPECT_EQ(pixels[kWidth - 1], kQuarters[1]);
    EXPECT_EQ(pixels[(kHeight - 1) * kWidth], kQuarters[2]);
    EXPECT_EQ(pixels.back(), kQuarters[3]);

    window.Click({3, 5});
    window.Click({kWidth - 1, kHeight - 1});
    window.Press({120, 70});
    EXPECT_EQ(editor.buttons, (std::vector<Button>{{WM_LBUTTONDOWN, 3, 5},
                                                   {WM_LBUTTONUP, 3, 5},
                                                   {WM_LBUTTONDOWN, kWidth - 1, kHeight - 1},
                                                   {WM_LBUTTONUP, kWidth - 1, kHeight - 1},
                                                   {WM_LBUTTONDOWN, 120, 70}}));
    EXPECT_THROW(window.Click({kWidth, 0}), HostError);
    // Let go of the held button, so nothing after this test starts with it down.
    INPUT release{};
    release.type = INPUT_MOUSE;
    release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &release, sizeof release);
    window.Pump(30);
  }
  EXPECT_EQ(editor.closes, 1);
  EXPECT_TRUE(editor.childAndParentAliveAtClose);
  EXPECT_FALSE(IsWindow(handle));
}

TEST_F(EditorWindowTest, UserClosingEndsTheLoopAndAClosedPluginIsLeftAlone) {
  editor.name.clear();
  EditorHostWindow window(*plugin, 0, "FakeFile");
  EXPECT_EQ(TitleOf(window), "FakeFile") << "an unnamed effect's window is named by the host";
  PostMessageA(static_cast<HWND>(window.Handle()), WM_CLOSE, 0, 0);
  EXPECT_FALSE(window.Pump(1000));
  EXPECT_TRUE(window.CloseRequested());
  EXPECT_TRUE(IsWindow(static_cast<HWND>(window.Handle()))) << "the editor is told before its parent goes";
  EXPECT_EQ(editor.idles, 0) << "idle rate 0";

  plugin->close();
  window.Close();
  window.Close();
  EXPECT_EQ(editor.closes, 0);
  EXPECT_EQ(editor.opcodes.back(), effClose);
  EXPECT_EQ(window.Handle(), nullptr);
}

TEST_F(EditorWindowTest, RefusalsAreNamedAndLeaveNoWindow) {
  editor.openAnswer = 0;
  EXPECT_NE(FailureOfOpening().find("did not open its editor"), std::string::npos);
  EXPECT_FALSE(IsWindow(editor.child)) << "what the editor made went with the host's window";
  EXPECT_EQ(FindWindowA("KestrumHostEditorFrame", nullptr), nullptr);
  EXPECT_EQ(editor.closes, 0);

  editor.givesRect = false;
  EXPECT_NE(FailureOfOpening().find("effEditGetRect"), std::string::npos);
  editor.givesRect = true;
  editor.rect.bottom = 0;
  EXPECT_NE(FailureOfOpening().find("no usable size"), std::string::npos);
  editor.record.flags = 0;
  EXPECT_NE(FailureOfOpening().find("has no editor"), std::string::npos);
}

}  // namespace
}  // namespace kestrum::host
