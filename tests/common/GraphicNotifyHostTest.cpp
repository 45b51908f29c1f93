// The notification hub's listener list.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/GraphicNotifyHost.h"

namespace {

// Records each callback as "name:event:par1", so a test checks the order and the arguments of the
// calls with one string comparison.
struct TLog {
  std::vector<std::string> Entries;
  TGraphicNotifyEvent Listener(const std::string& name) {
    return [this, name](void*, TGraphicNotifyEventType ev, int32_t par1) {
      Entries.push_back(name + ":" + std::to_string(ev) + ":" + std::to_string(par1));
    };
  }
};

}  // namespace

TEST(GraphicNotifyHost, SecondRegistrationKeepsTheFirstCallback) {
  TLog log;
  int owner = 0, a = 0;
  TGraphicNotifyHost hub(&owner);
  hub.Register(&a, log.Listener("first"));
  // The same key registered again keeps its first callback and does not add a second entry.
  hub.Register(&a, log.Listener("second"));
  EXPECT_EQ(hub.Count(), 1);
  hub.Notify(gneParamChanged, 5);
  EXPECT_EQ(log.Entries, std::vector<std::string>{"first:5:5"});
}

TEST(GraphicNotifyHost, UnregisteringTheMiddleMovesTheLastIntoItsPlace) {
  TLog log;
  int owner = 0, a = 0, b = 0, c = 0, stranger = 0;
  TGraphicNotifyHost hub(&owner);
  hub.Register(&a, log.Listener("a"));
  hub.Register(&b, log.Listener("b"));
  hub.Register(&c, log.Listener("c"));
  hub.Unregister(&b);
  // A key never registered is ignored. The Notify below has no par1, so the listeners get 0.
  hub.Unregister(&stranger);
  hub.Notify(gneBlockSizeChanged);
  EXPECT_EQ(log.Entries, (std::vector<std::string>{"a:8:0", "c:8:0"}));
}

TEST(GraphicNotifyHost, DestructionTellsEveryListenerOnceInOrderWithTheOwner) {
  TLog log;
  int owner = 0, a = 0, b = 0;
  void* seenSender = nullptr;
  {
    TGraphicNotifyHost hub(&owner);
    hub.Register(&a, log.Listener("a"));
    hub.Register(&b, [&](void* sender, TGraphicNotifyEventType ev, int32_t par1) {
      seenSender = sender;
      log.Entries.push_back("b:" + std::to_string(ev) + ":" + std::to_string(par1));
    });
  }
  EXPECT_EQ(log.Entries, (std::vector<std::string>{"a:0:0", "b:0:0"}));
  // The sender of that last call is the owner given to the constructor, not the hub.
  EXPECT_EQ(seenSender, &owner);
}

// The audio thread broadcasts parameter changes while the window's thread registers controls:
// a broadcast must go through while a writer waits for another broadcast under way, and a
// listener unregistered from inside a callback is not called again, even by the walk it is in.
TEST(GraphicNotifyHost, BroadcastsNeverWaitForWritersAndRemovedListenersStaySilent) {
  int owner = 0, slow = 0, late = 0, quitter = 0, other = 0;
  TGraphicNotifyHost hub(&owner);
  std::promise<void> slowEntered, releaseSlow;
  std::shared_future<void> release = releaseSlow.get_future().share();
  std::atomic<int> otherCalls{0};
  hub.Register(&slow, [&](void*, TGraphicNotifyEventType ev, int32_t) {
    if (ev != gneSizeChanged) return;
    // Lets the main thread know the walk is inside this callback, then holds the walk open until
    // it is released.
    slowEntered.set_value();
    release.wait();
  });
  hub.Register(&other, [&](void*, TGraphicNotifyEventType, int32_t) { ++otherCalls; });
  std::thread slowWalker([&] { hub.Notify(gneSizeChanged); });
  slowEntered.get_future().wait();
  // A writer that arrives while that walk is still running.
  std::thread writer([&] { hub.Register(&late, [](void*, TGraphicNotifyEventType, int32_t) {}); });

  std::future<void> broadcast = std::async(std::launch::async, [&] { hub.Notify(gneParamChanged, 3); });
  // The second broadcast must finish within five seconds, even though the writer may still be
  // waiting.
  EXPECT_EQ(broadcast.wait_for(std::chrono::seconds(5)), std::future_status::ready)
      << "a broadcast waited for a writer";
  releaseSlow.set_value();
  slowWalker.join();
  writer.join();
  // The hub now holds slow, other and late.
  EXPECT_EQ(hub.Count(), 3);

  int quitterCalls = 0;
  // During its first call, this listener unregisters itself and the other listener.
  hub.Register(&quitter, [&](void*, TGraphicNotifyEventType, int32_t) {
    ++quitterCalls;
    hub.Unregister(&quitter);
    hub.Unregister(&other);
  });
  const int otherBefore = otherCalls;
  hub.Notify(gneBlockSizeChanged);
  // The second broadcast reaches neither quitter nor other. Two listeners are left, slow and late,
  // and slow ignores any event but gneSizeChanged.
  hub.Notify(gneBlockSizeChanged);
  EXPECT_EQ(quitterCalls, 1);
  EXPECT_EQ(hub.Count(), 2);
  EXPECT_EQ(otherCalls - otherBefore, 1) << "called once, before it was unregistered";
}
