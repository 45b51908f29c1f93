// The scenarios' driver on Windows (the DLL's editor in our host's Win32 window under Wine's X11
// driver on a private Xvfb): xdotool through tests/win32's window support, the pointer as the
// system reports it; and the suite's main.
//
//   editor_mouse_tests KestrumArdentwerker.dll, run by scripts/wine-run --x11 from the build dir.
#include "tests/editor_scenarios/EditorScenarios.h"
#include "tests/win32/WindowTestSupport.h"

namespace kestrum::suite {
namespace {

class EditorDriverWin32 final : public EditorDriver {
 public:
  void Place(EditorHostWindow& editor, WindowPoint frame) override {
    SetWindowPos(static_cast<HWND>(editor.Handle()), HWND_TOP, frame.x, frame.y, 0, 0, SWP_NOSIZE);
  }
  // Wine's first window on a fresh display takes its time to appear at all.
  int PaintMs() const override { return 300; }
  void Xdotool(EditorHostWindow& editor, const std::string& actions) override {
    window_test::RunXdotool(actions, [&editor] { editor.Pump(10); });
  }
  bool CursorHidden() const override {
    CURSORINFO info{};
    info.cbSize = sizeof(info);
    GetCursorInfo(&info);
    return (info.flags & CURSOR_SHOWING) == 0;
  }
  WindowPoint Pointer() const override {
    POINT cursor{};
    GetCursorPos(&cursor);
    return {cursor.x, cursor.y};
  }
};

}  // namespace

EditorDriver& Driver() {
  static EditorDriverWin32 driver;
  return driver;
}

}  // namespace kestrum::suite

int main(int argc, char** argv) { return kestrum::suite::runPluginSuite(argc, argv, "editor_mouse_tests"); }
