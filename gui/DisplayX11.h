// TDisplayX11: one editor's own connection to the X server, with the errors that happen on it.
//
// Xlib's error handlers are process-wide and the host has its own: an X error nobody catches
// ends the host (Xlib's default handler exits). While any of our connections is open, handlers
// of ours are installed that keep every error and broken connection of our displays to
// themselves (recorded here) and pass every other display's on to the handler installed before,
// so the host's errors still reach the host and ours never do. A broken connection (the server
// gone, the client killed) no longer ends the process either: the connection is marked and the
// editor stops using it.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <cstdint>
#include <string>

class TDisplayX11 {
 public:
  // Connects to the display named by $DISPLAY. Raises EPluginError with the reason when it
  // cannot (no DISPLAY, no server, too many editors open at once).
  TDisplayX11();
  // Closes the connection unless Close did; the thread that uses it.
  ~TDisplayX11();
  TDisplayX11(const TDisplayX11&) = delete;
  TDisplayX11& operator=(const TDisplayX11&) = delete;

  Display* Get() const { return FDisplay; }
  // Errors the server reported on this connection so far. Any thread.
  uint32_t ErrorCount() const { return FErrorCount.load(std::memory_order_acquire); }
  // The latest of them as a sentence ("BadWindow (request 3)"); the thread that uses the
  // connection. Empty when there was none.
  std::string LastErrorText() const;
  // Whether the connection broke: from then on no X call may be made on it. Any thread.
  bool Broken() const { return FBroken.load(std::memory_order_acquire); }
  // Sends what is queued, waits until the server has handled it and answers whether it caused
  // no error (and the connection holds).
  bool SyncClean();
  // Closes the connection now (later calls do nothing). A broken connection must be closed by
  // the thread that saw it break: Xlib leaves it locked to that thread, so any other would wait
  // for ever.
  void Close();

 private:
  friend struct TDisplayRegistry;

  Display* FDisplay = nullptr;
  std::atomic<uint32_t> FErrorCount{0};
  std::atomic<int32_t> FLastErrorCode{0};
  std::atomic<int32_t> FLastRequestCode{0};
  std::atomic<bool> FBroken{false};
};
