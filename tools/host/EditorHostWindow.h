// A host's window around a plug-in's editor: a top-level window whose client area is exactly
// the rectangle the editor asks for, handed to effEditOpen as its parent. It runs the message
// loop with the editor's idle calls, gives the editor real mouse input and captures what the
// screen shows of it. Everything runs on the thread that made the window, the thread a host
// keeps for its user interface. A Win32 window on Windows, an X11 one ($DISPLAY) on Linux.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/PluginInstance.h"

namespace kestrum::host {

struct WindowPoint {
  int x = 0;
  int y = 0;
};

class EditorHostWindow {
 public:
  // How often a host calls effEditIdle while the editor is open.
  static constexpr int kDefaultIdleHz = 30;

  // Asks the plug-in (already opened, effOpen sent) for its editor's rectangle, makes the window,
  // titled with the effect's name (or unnamedTitle when it gives none, as hosts then show the
  // file's name), opens the editor in it and shows it. idleHz 0 never calls effEditIdle, as some
  // hosts do. Throws HostError when the plug-in has no editor, gives no rectangle or does not
  // open; no window is left behind. The plug-in must outlive the window.
  explicit EditorHostWindow(PluginInstance& plugin, int idleHz = kDefaultIdleHz,
                            const std::string& unnamedTitle = "Plug-in editor");
  // Closes as Close does.
  ~EditorHostWindow();
  EditorHostWindow(const EditorHostWindow&) = delete;
  EditorHostWindow& operator=(const EditorHostWindow&) = delete;

  // The window handed to effEditOpen (an HWND, or an X11 Window id); null once closed.
  void* Handle() const { return window_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::string& Title() const { return title_; }
  // Whether the point lies in the client area.
  bool Contains(WindowPoint point) const {
    return point.x >= 0 && point.y >= 0 && point.x < width_ && point.y < height_;
  }
  // The client area's top-left corner in screen coordinates.
  WindowPoint ClientOrigin() const;

  // Changes the idle rate from now on (0: no more idle calls); a negative rate is refused.
  void SetIdleHz(int idleHz);

  // Handles the window's messages and calls effEditIdle at the idle rate for this long, or
  // until the user closes the window; answers whether it is still open.
  bool Pump(int milliseconds);
  // Whether the user asked to close the window (its close box, Alt+F4).
  bool CloseRequested() const { return closeRequested_; }

  // Real input as a mouse makes it, at a point of the client area: Click moves there, presses
  // and releases the left button; Press moves and presses only, leaving the button held.
  // The window's messages are handled between the steps, as they would be between a user's.
  // Throws HostError for a point outside the client area.
  void Click(WindowPoint point);
  void Press(WindowPoint point);

  // The client area as the screen shows it, 0x00RRGGBB row by row from the top: what a user
  // sees, including any window that covers it.
  std::vector<std::uint32_t> CaptureClient() const;

  // effEditClose (unless the plug-in has been closed already), then the window goes.
  // Later calls do nothing.
  void Close() noexcept;

 private:
  // Shared by the platforms (EditorHostWindow.cpp). A steady clock's milliseconds.
  static std::uint64_t nowMs();
  // Checks the idle rate and that the plug-in has an editor, asks for its rectangle and takes
  // its size and the title; throws HostError.
  void askEditor(const std::string& unnamedTitle);
  // When the next effEditIdle is due, in nowMs; only with a rate above 0.
  std::uint64_t nextIdleMs() const;
  void callIdleWhenDue();
  // Pump's turn once the window's events are handled: calls effEditIdle when due and sets wait
  // to how long to wait for more events; answers false once end (in nowMs) has come.
  bool idleAndWait(std::uint64_t end, std::uint64_t& wait);
  // Throws HostError for a point outside the client area.
  void requireInside(WindowPoint point) const;
  // effEditClose once, unless the plug-in has been closed already.
  void closeEditor() noexcept;
  void sendMouse(WindowPoint point, bool release);

  PluginInstance& plugin_;
  void* window_ = nullptr;
  void* display_ = nullptr;  // X11: the window's own connection (a Display*)
  bool editorOpen_ = false;
  bool closeRequested_ = false;
  int width_ = 0;
  int height_ = 0;
  std::string title_;
  int idleHz_ = kDefaultIdleHz;
  // Idle calls are counted from a start time so their rate does not drift with late wake-ups.
  std::uint64_t idleStartMs_ = 0;
  std::uint64_t idleCalls_ = 0;

  // The window's message handler tells the object what the user and the system did to it.
  friend struct EditorHostWindowEvents;
};

}  // namespace kestrum::host
