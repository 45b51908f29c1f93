// Creating, running side by side, closing and unloading, as hosts do.
#include <memory>

#include "host/HostError.h"
#include "tests/support/Expectations.h"
#include "tests/support/PluginUnderTest.h"

namespace kestrum::suite {
namespace {

TEST(LifecycleTest, RefusesAHostOlderThanVersion2) {
  // A host built with version 0, below 2: createEffect must give back no effect.
  host::HostCallback oldHost(0);
  AEffect* effect = oldHost.createEffect(library().entry());
  EXPECT_EQ(effect, nullptr);
  // If an effect is created anyway, it is closed and detached so it does not outlive the test.
  if (effect != nullptr) {
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    oldHost.detach(effect);
  }
}

TEST(LifecycleTest, CloseAnswersOne) {
  host::HostCallback host;
  auto plugin = createInstance(host);
  ASSERT_NE(plugin, nullptr);
  plugin->open();
  EXPECT_EQ(plugin->close(), 1);
}

TEST(LifecycleTest, InstancesAreIndependent) {
  host::HostCallback host;
  auto first = createInstance(host);
  auto second = createInstance(host);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first->effect(), second->effect());
  // Distinct AEffect records with distinct objects behind them, so the two instances share state
  // through neither.
  EXPECT_NE(first->effect()->object, second->effect()->object);
  first->open();
  second->open();

  first->setProgram(7);
  EXPECT_EQ(first->program(), 7);
  // Switching the first instance to program 7 must leave the second at program 0.
  EXPECT_EQ(second->program(), 0);

  if (first->effect()->numParams > 0) {
    const float before = second->parameter(0);
    // Picks a value on the other side of 0.5 from the current one, so the change always shows.
    first->setParameter(0, before < 0.5f ? 0.9f : 0.1f);
    EXPECT_NE(first->parameter(0), before);
    EXPECT_EQ(second->parameter(0), before);
  }

  // Once the first instance is closed, the second must still report its program and name, answer
  // effIdentify and switch to the last program.
  EXPECT_EQ(first->close(), 1);
  EXPECT_EQ(second->program(), 0);
  EXPECT_EQ(second->currentProgramName(), programName(0));
  EXPECT_EQ(second->dispatch(effIdentify), CCONST('N', 'v', 'E', 'f'));
  second->setProgram(kProgramCount - 1);
  EXPECT_EQ(second->program(), kProgramCount - 1);
  EXPECT_EQ(second->close(), 1);
}

TEST(LifecycleTest, CreatesAgainAfterTheLibraryIsUnloaded) {
  for (int round = 0; round < 2; ++round) {
    // The library is unloaded at the start of each round, so the second round creates an instance
    // from a reloaded library after one was created and closed.
    unloadLibrary();
    host::HostCallback host;
    auto plugin = createInstance(host);
    ASSERT_NE(plugin, nullptr) << "round " << round;
    plugin->open();
    EXPECT_EQ(plugin->effect()->uniqueID, kUniqueId) << "round " << round;
    EXPECT_EQ(plugin->close(), 1) << "round " << round;
  }
}

}  // namespace
}  // namespace kestrum::suite
