// The notification hub's listener list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/GraphicNotifyHost.h"

namespace {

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
  EXPECT_EQ(seenSender, &owner);
}
