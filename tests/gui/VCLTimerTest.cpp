// TVCLTimer: periodic calls, and stopping that never leaves a handler running on a destroyed
// timer, from another thread or from inside the handler.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gui/VCLTimer.h"

namespace {

using std::chrono::milliseconds;

// Waits (a generous while) for flag; false if it never came.
bool Eventually(const std::atomic<bool>& flag) {
  for (int i = 0; i < 5000 && !flag.load(); ++i) std::this_thread::sleep_for(milliseconds(1));
  return flag.load();
}

}  // namespace

TEST(VCLTimer, FiresOnlyWithHandlerAndIntervalAndRestartsFromItsHandler) {
  std::atomic<int> calls{0};
  std::atomic<bool> slowedDown{false};
  TVCLTimer timer;
  timer.SetInterval(0);
  timer.SetOnTimer([&](TVCLTimer* sender) {
    EXPECT_EQ(sender, &timer);
    // Restarting from inside the handler must not wait for this very call.
    if (++calls == 3) sender->SetInterval(2);
    if (calls == 6) slowedDown = true;
  });
  std::this_thread::sleep_for(milliseconds(30));
  EXPECT_EQ(calls.load(), 0);
  timer.SetInterval(1);
  EXPECT_TRUE(Eventually(slowedDown));
  EXPECT_EQ(timer.Interval(), 2u);
}

TEST(VCLTimer, DestructionWaitsForTheHandlerThatIsRunning) {
  std::atomic<bool> started{false}, finished{false};
  auto* timer = new TVCLTimer;
  timer->SetInterval(1);
  timer->SetOnTimer([&](TVCLTimer* sender) {
    started = true;
    std::this_thread::sleep_for(milliseconds(50));
    // Still a whole timer: the destructor has not run yet.
    EXPECT_EQ(sender->Interval(), 1u);
    finished = true;
  });
  ASSERT_TRUE(Eventually(started));
  delete timer;
  EXPECT_TRUE(finished.load());
}

TEST(VCLTimer, HandlerMayDestroyItsOwnTimer) {
  std::atomic<int> calls{0};
  std::atomic<bool> destroyed{false};
  auto* timer = new TVCLTimer;
  timer->SetInterval(1);
  timer->SetOnTimer([&](TVCLTimer* sender) {
    ++calls;
    delete sender;
    destroyed = true;
  });
  ASSERT_TRUE(Eventually(destroyed));
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_EQ(calls.load(), 1);
}
