// The native suites run without a display, so there is never a parent window to give the
// editor (tests/x11 makes real X windows under Xvfb).
#include "tests/support/ParentWindow.h"

namespace kestrum::suite {

ParentWindow::ParentWindow() = default;
ParentWindow::~ParentWindow() = default;

}  // namespace kestrum::suite
