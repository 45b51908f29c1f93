// TVCLTimer: a periodic timer whose handler runs on a system timer thread, not on the window's
// thread (on Windows the multimedia timer; natively a thread per running timer, with the same
// contract). Handler calls never overlap.
//
// Stopping waits until no call of the old timer runs any more, so a handler never runs on a
// destroyed timer. Stopping from inside the handler (changing the interval or handler, or
// destroying the timer) does not wait for that call, which is the caller itself: the timer
// stops or restarts at once, and a handler that destroys its timer must not touch it again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TVCLTimer {
 public:
  using TTimerEvent = std::function<void(TVCLTimer* sender)>;
  // What the system timer thread reaches: the handler and the bookkeeping of its calls. It
  // outlives the timer while a call is still running.
  struct TGate;

  // Interval 1000 ms; nothing runs until a handler is set.
  TVCLTimer();
  ~TVCLTimer();
  TVCLTimer(const TVCLTimer&) = delete;
  TVCLTimer& operator=(const TVCLTimer&) = delete;

  // The setters restart the timer. Call them from one thread at a time (the window's thread,
  // or the handler itself); they may wait for a running handler call to end.
  uint32_t Interval() const { return FInterval; }
  // 0 stops the timer; an unchanged interval changes nothing.
  void SetInterval(uint32_t milliseconds);
  // An empty handler stops the timer. The handler must do only thread-safe work; exceptions
  // it raises are dropped.
  void SetOnTimer(TTimerEvent handler);

  // The system timer's entry (its own thread): runs the handler unless the timer id is no
  // longer the running one or a call is still going on.
  static void Tick(TGate& gate, uintptr_t timerId);

 private:
  // Platform halves (VCLTimerWin32.cpp, VCLTimerPosix.cpp). Start calls Tick(gate, id) every
  // interval ms until stopped and answers the id (never 0); it raises EPluginError if the
  // system has no timer left. Stop may return while a call is still running (natively one may
  // even begin just after); Tick finds its id stopped and leaves the handler alone.
  static uintptr_t StartSystemTimer(uint32_t interval, const std::shared_ptr<TGate>& gate);
  static void StopSystemTimer(uintptr_t timerId);

  void Restart();

  uint32_t FInterval = 1000;
  bool FEnabled = true;  // cleared only by destruction
  std::shared_ptr<TGate> FGate;
};
