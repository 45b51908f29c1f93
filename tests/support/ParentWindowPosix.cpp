// The native build has no editor, so there is never a parent window to give it.
#include "tests/support/ParentWindow.h"

namespace kestrum::suite {

ParentWindow::ParentWindow() = default;
ParentWindow::~ParentWindow() = default;

}  // namespace kestrum::suite
