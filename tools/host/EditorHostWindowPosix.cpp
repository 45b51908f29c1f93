// Plug-in editors are Windows windows: here there is nothing to put them in.
#include "host/EditorHostWindow.h"

#include "host/HostError.h"

namespace kestrum::host {

EditorHostWindow::EditorHostWindow(PluginInstance& plugin, int idleHz, const std::string&)
    : plugin_(plugin), idleHz_(idleHz) {
  throw HostError("the editor needs Windows (run the win32 build under Wine)");
}

EditorHostWindow::~EditorHostWindow() = default;
WindowPoint EditorHostWindow::ClientOrigin() const { return {}; }
bool EditorHostWindow::Pump(int) { return false; }
void EditorHostWindow::Click(WindowPoint) {}
void EditorHostWindow::Press(WindowPoint) {}
std::vector<std::uint32_t> EditorHostWindow::CaptureClient() const { return {}; }
void EditorHostWindow::Close() noexcept {}

}  // namespace kestrum::host
