// The native build has no editor, so there is never a parent window to give it.
#include "ParentWindow.h"

namespace kestrum::e2e {

ParentWindow::ParentWindow() = default;
ParentWindow::~ParentWindow() = default;

}  // namespace kestrum::e2e
