// The scenarios' driver on X11 (the .so's editor in our host's window on a private Xvfb): xdotool
// as a child process, and a connection of the test's own, as another client on the desktop, that
// moves the host's windows, looks at the pointer and, for the X11-only cases, destroys windows
// and kills clients. X errors that reach the handler the host installed before any editor
// opened fail the scenario: the editor's own must never arrive there (the default handler would
// end the host).
#pragma once

#include "tests/editor_scenarios/EditorScenarios.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <X11/Xlib.h>

namespace kestrum::suite {

class EditorDriverX11 final : public EditorDriver {
 public:
  EditorDriverX11();
  ~EditorDriverX11() override;

  void Before() override;
  void After() override;
  void Place(EditorHostWindow& editor, WindowPoint frame) override;
  int PaintMs() const override { return 100; }
  void Xdotool(EditorHostWindow& editor, const std::string& actions) override;
  bool CursorHidden() const override;
  WindowPoint Pointer() const override;

  Display* Probe() const { return display_; }
  static Window Id(const EditorHostWindow& editor) {
    return static_cast<Window>(reinterpret_cast<uintptr_t>(editor.Handle()));
  }
  // The editor's window: the one child of the host's.
  Window EditorOf(const EditorHostWindow& editor) const;

 private:
  Display* display_;
};

EditorDriverX11& DriverX11();

}  // namespace kestrum::suite
