// What the host's editor window does the same on every platform: asking the plug-in for its
// editor's rectangle, the pace of the idle calls, checking input points and telling the editor
// that it closes. The windows themselves are in EditorHostWindowWin32.cpp and ...X11.cpp.
#include "host/EditorHostWindow.h"

#include <algorithm>
#include <chrono>

#include "frame/DAEffectX.h"
#include "host/HostError.h"

namespace kestrum::host {
namespace {

// A side longer than this is a broken rectangle, not an editor.
constexpr int kLongestSide = 8192;

std::string rectText(const ERect& rect) {
  return "top " + std::to_string(rect.top) + ", left " + std::to_string(rect.left) + ", bottom " +
         std::to_string(rect.bottom) + ", right " + std::to_string(rect.right);
}

}  // namespace

std::uint64_t EditorHostWindow::nowMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

void EditorHostWindow::askEditor(const std::string& unnamedTitle) {
  if (idleHz_ < 0) {
    throw HostError("the editor's idle rate cannot be negative (" + std::to_string(idleHz_) + " Hz)");
  }
  if ((plugin_.effect()->flags & effFlagsHasEditor) == 0) {
    throw HostError("the plug-in has no editor (its record does not set effFlagsHasEditor)");
  }
  ERect* rect = nullptr;
  plugin_.dispatch(effEditGetRect, 0, 0, &rect);
  if (rect == nullptr) {
    throw HostError("the plug-in gave no editor rectangle (effEditGetRect left the pointer null)");
  }
  width_ = rect->right - rect->left;
  height_ = rect->bottom - rect->top;
  if (width_ <= 0 || height_ <= 0 || width_ > kLongestSide || height_ > kLongestSide) {
    throw HostError("the plug-in's editor rectangle has no usable size (" + rectText(*rect) + ")");
  }
  title_ = plugin_.text(effGetEffectName);
  if (title_.empty()) {
    title_ = unnamedTitle;
  }
}

void EditorHostWindow::SetIdleHz(int idleHz) {
  if (idleHz < 0) throw HostError("the editor's idle rate cannot be negative (" + std::to_string(idleHz) + " Hz)");
  idleHz_ = idleHz;
  idleStartMs_ = nowMs();
  idleCalls_ = 0;
}

std::uint64_t EditorHostWindow::nextIdleMs() const { return idleStartMs_ + idleCalls_ * 1000 / idleHz_; }

void EditorHostWindow::callIdleWhenDue() {
  if (idleHz_ == 0 || !editorOpen_ || plugin_.closed()) {
    return;
  }
  const std::uint64_t now = nowMs();
  const std::uint64_t due = nextIdleMs();
  if (now < due) {
    return;
  }
  plugin_.dispatch(effEditIdle);
  ++idleCalls_;
  // After a long stall (a modal dialog, a slow editor) carry on at the rate instead of catching up.
  if (now - due > 1000u / idleHz_ + 1) {
    idleStartMs_ = now;
    idleCalls_ = 1;
  }
}

bool EditorHostWindow::idleAndWait(std::uint64_t end, std::uint64_t& wait) {
  callIdleWhenDue();
  const std::uint64_t now = nowMs();
  if (now >= end) {
    return false;
  }
  wait = end - now;
  if (idleHz_ > 0) {
    const std::uint64_t due = nextIdleMs();
    wait = std::min<std::uint64_t>(wait, due > now ? due - now : 0);
  }
  return true;
}

void EditorHostWindow::requireInside(WindowPoint point) const {
  if (!Contains(point)) {
    throw HostError("(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ") lies outside the editor's " +
                    std::to_string(width_) + " x " + std::to_string(height_) + " client area");
  }
}

void EditorHostWindow::closeEditor() noexcept {
  if (!editorOpen_) {
    return;
  }
  editorOpen_ = false;
  if (!plugin_.closed()) {
    try {
      plugin_.dispatch(effEditClose);
    } catch (...) {
      // Closing goes on whatever the plug-in did: the window must not outlive this object.
    }
  }
}

}  // namespace kestrum::host
