// What the frame's editor object needs of an editor window: a child window of the host's
// window that can be placed, shown and asked to repaint. The editor subsystem implements it.
#pragma once

using TSysWindow = void*;  // HWND on Windows

class TEditorForm {
 public:
  virtual ~TEditorForm() = default;
  // Places the window inside its parent and shows it; raises EPluginError when it cannot.
  virtual void PlaceAndShow(int left, int top, int width, int height) = 0;
  // Asks the window to repaint itself.
  virtual void Invalidate() = 0;
  // The host's idle call on its UI thread: the window does what is pending there (a back end
  // the host drives handles its events, timers and painting).
  virtual void Idle() = 0;
};
