// A hidden top-level window standing in for a host's editor frame.
#include <windows.h>

#include "tests/support/ParentWindow.h"

namespace kestrum::suite {

ParentWindow::ParentWindow() {
  // A predefined class, so nothing needs registering or unregistering.
  HWND window = CreateWindowExA(0, "STATIC", "editor parent", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 640, 480, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  handle_ = window;
}

ParentWindow::~ParentWindow() {
  if (handle_ != nullptr) {
    DestroyWindow(static_cast<HWND>(handle_));
  }
}

}  // namespace kestrum::suite
