// Natively a running timer is a detached thread of its own. Like the multimedia timer, stopping
// it does not wait for a call in progress; a call may even begin just after the stop, and finds
// its id no longer running (the thread holds the gate, so that is safe).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/PluginError.h"
#include "gui/SystemObjectCount.h"
#include "gui/VCLTimer.h"

namespace {

struct TSystemTimer {
  std::mutex Mutex;
  std::condition_variable Wake;
  bool Stopped = false;
};

struct TSystemTimers {
  std::mutex Mutex;
  std::map<uintptr_t, std::shared_ptr<TSystemTimer>> Running;
  uintptr_t LastId = 0;
};

TSystemTimers& SystemTimers() {
  static TSystemTimers timers;
  return timers;
}

}  // namespace

uintptr_t TVCLTimer::StartSystemTimer(uint32_t interval, const std::shared_ptr<TGate>& gate) {
  auto timer = std::make_shared<TSystemTimer>();
  TSystemTimers& timers = SystemTimers();
  uintptr_t id;
  {
    std::lock_guard<std::mutex> lock(timers.Mutex);
    id = ++timers.LastId;
  }
  try {
    std::thread([timer, gate, id, interval] {
      using Clock = std::chrono::steady_clock;
      const Clock::duration period = std::chrono::milliseconds(interval);
      Clock::time_point due = Clock::now() + period;
      std::unique_lock<std::mutex> lock(timer->Mutex);
      while (!timer->Wake.wait_until(lock, due, [&] { return timer->Stopped; })) {
        lock.unlock();
        Tick(*gate, id);
        lock.lock();
        // Periodic from the start, not from the end of each call; a call that overran the
        // period is followed at once by one more, not by a burst.
        due = std::max(due + period, Clock::now());
      }
    }).detach();
  } catch (const std::system_error&) {
    throw EPluginError("no thread left for a timer");
  }
  std::lock_guard<std::mutex> lock(timers.Mutex);
  timers.Running.emplace(id, std::move(timer));
  TSystemObjectCount::Made(TSystemObjectKind::Timer);
  return id;
}

void TVCLTimer::StopSystemTimer(uintptr_t timerId) {
  std::shared_ptr<TSystemTimer> timer;
  {
    TSystemTimers& timers = SystemTimers();
    std::lock_guard<std::mutex> lock(timers.Mutex);
    auto found = timers.Running.find(timerId);
    if (found == timers.Running.end()) return;
    timer = std::move(found->second);
    timers.Running.erase(found);
    TSystemObjectCount::Deleted(TSystemObjectKind::Timer);
  }
  {
    std::lock_guard<std::mutex> lock(timer->Mutex);
    timer->Stopped = true;
  }
  timer->Wake.notify_all();
}
