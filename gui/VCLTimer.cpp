#include "gui/VCLTimer.h"

#include <condition_variable>
#include <mutex>
#include <thread>

struct TVCLTimer::TGate : std::enable_shared_from_this<TGate> {
  explicit TGate(TVCLTimer* owner) : Owner(owner) {}

  TVCLTimer* const Owner;
  std::mutex Mutex;
  std::condition_variable Idle;  // a handler call ended
  uintptr_t TimerId = 0;         // the system timer whose calls count; 0 when none runs
  // Shared with a running call, so replacing the handler from inside it is safe.
  std::shared_ptr<const TTimerEvent> Handler;
  bool Running = false;
  std::thread::id CallingThread;
};

TVCLTimer::TVCLTimer() : FGate(std::make_shared<TGate>(this)) {}

TVCLTimer::~TVCLTimer() {
  FEnabled = false;
  Restart();
}

void TVCLTimer::SetInterval(uint32_t milliseconds) {
  if (milliseconds == FInterval) return;
  FInterval = milliseconds;
  Restart();
}

void TVCLTimer::SetOnTimer(TTimerEvent handler) {
  {
    std::lock_guard<std::mutex> lock(FGate->Mutex);
    FGate->Handler = handler ? std::make_shared<const TTimerEvent>(std::move(handler)) : nullptr;
  }
  Restart();
}

void TVCLTimer::Restart() {
  TGate& gate = *FGate;
  uintptr_t stopping;
  {
    std::lock_guard<std::mutex> lock(gate.Mutex);
    stopping = gate.TimerId;
    gate.TimerId = 0;  // calls of the old timer that arrive from now on do nothing
  }
  // Not under the gate's lock: on Windows this waits for the call in progress, which needs it.
  if (stopping != 0) StopSystemTimer(stopping);
  std::unique_lock<std::mutex> lock(gate.Mutex);
  // A call from inside the handler cannot wait for itself; its call ends when it returns.
  gate.Idle.wait(lock, [&] { return !gate.Running || gate.CallingThread == std::this_thread::get_id(); });
  if (FInterval == 0 || !FEnabled || !gate.Handler) return;
  // Under the lock, so that a first call arriving early finds its id.
  gate.TimerId = StartSystemTimer(FInterval, FGate);
}

void TVCLTimer::Tick(TGate& gate, uintptr_t timerId) {
  std::shared_ptr<TGate> keep;  // the handler may destroy the timer, and with it the timer's hold
  std::shared_ptr<const TTimerEvent> handler;
  {
    std::lock_guard<std::mutex> lock(gate.Mutex);
    if (timerId == 0 || timerId != gate.TimerId || !gate.Handler || gate.Running) return;
    keep = gate.shared_from_this();
    handler = gate.Handler;
    gate.Running = true;
    gate.CallingThread = std::this_thread::get_id();
  }
  // An exception must not end the system's timer thread.
  try {
    (*handler)(gate.Owner);
  } catch (...) {
  }
  {
    std::lock_guard<std::mutex> lock(gate.Mutex);
    gate.Running = false;
    gate.CallingThread = std::thread::id();
  }
  gate.Idle.notify_all();
}
