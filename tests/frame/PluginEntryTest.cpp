// Library attach/detach and instance creation through main's body, with every failure path.
#include <gtest/gtest.h>

#include "frame/PluginEntry.h"
#include "tests/frame/DataModuleFaults.h"
#include "tests/support/TestHost.h"

namespace {

using TFault = TDataModuleFaults::TInstanceFault;

class PluginEntryTest : public ::testing::Test {
 protected:
  // Each test starts from a fresh attach, undoing any detach or failed attach left behind by the
  // test before.
  void SetUp() override { LibraryAttach(); }
  void TearDown() override { LibraryAttach(); }  // leave a working library for other tests
  TTestHost host;
};

// Ends an instance through its own dispatcher, as a host would.
void Close(AEffect* effect) { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); }

}  // namespace

// When the host answers 0 to audioMasterVersion, creation stops there: that query, made with no
// record yet, is the only host call, and no message is shown.
TEST_F(PluginEntryTest, HostRefusingTheVersionGetsNoRecordAndNoMessage) {
  host.setVersionAnswer(0);
  EXPECT_EQ(CreateEffectInstance(TTestHost::Callback), nullptr);
  EXPECT_TRUE(host.Messages.empty());
  ASSERT_EQ(host.calls().size(), 1u);
  EXPECT_EQ(host.calls()[0].effect, nullptr);
  EXPECT_EQ(host.calls()[0].opcode, audioMasterVersion);
}

TEST_F(PluginEntryTest, NullCallbackGetsNoRecord) { EXPECT_EQ(CreateEffectInstance(nullptr), nullptr); }

TEST_F(PluginEntryTest, FailedSkinCreationIsShownAndEveryMainFails) {
  // The next library creation throws: attach reports it once and leaves no library data module.
  TDataModuleFaults::NextLibraryThrows = true;
  LibraryAttach();
  ASSERT_EQ(host.Messages.size(), 1u);
  EXPECT_EQ(host.Messages[0], "Exception during creation of plug-in data module: no skin");
  EXPECT_EQ(EffectDataModule(), nullptr);

  // Each failed creation adds one message, so two attempts after the attach message make three.
  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(CreateEffectInstance(TTestHost::Callback), nullptr);
  ASSERT_EQ(host.Messages.size(), 3u);
  EXPECT_EQ(host.Messages[2], "Cannot initialize plug-in because its data module was not created");
}

TEST_F(PluginEntryTest, DetachReleasesTheSkinDataModule) {
  EXPECT_NE(EffectDataModule(), nullptr);
  // Detach releases the library data module, after which creation gives no record.
  LibraryDetach();
  EXPECT_EQ(EffectDataModule(), nullptr);
  EXPECT_EQ(CreateEffectInstance(TTestHost::Callback), nullptr);
}

TEST_F(PluginEntryTest, DataModuleFailureIsShownWithItsText) {
  // Both an EPluginError and a std::bad_alloc from the data module factory are shown with their
  // text, and creation returns null.
  TDataModuleFaults::NextInstance = TFault::Throws;
  EXPECT_EQ(CreateEffectInstance(TTestHost::Callback), nullptr);
  ASSERT_EQ(host.Messages.size(), 1u);
  EXPECT_EQ(host.Messages[0], "Exception during plug-in's params creation: no params");

  TDataModuleFaults::NextInstance = TFault::OutOfMemory;
  EXPECT_EQ(CreateEffectInstance(TTestHost::Callback), nullptr);
  EXPECT_EQ(host.Messages.back(), "Exception during plug-in's params creation: std::bad_alloc");
}

TEST_F(PluginEntryTest, EffectFailureReleasesTheDataModuleAndLeavesTheLibraryUsable) {
  // The effect object fails after taking the data module: released once (sanitizer runs catch a
  // double release).
  const int released = TDataModuleFaults::ReleasedWithoutProcessor;
  TDataModuleFaults::NextInstance = TFault::NoProcessor;
  EXPECT_EQ(CreateEffectInstance(TTestHost::Callback), nullptr);
  EXPECT_EQ(TDataModuleFaults::ReleasedWithoutProcessor, released + 1);
  ASSERT_EQ(host.Messages.size(), 1u);
  EXPECT_EQ(host.Messages[0], "Exception during plug-in creation: the data module has no processing component");

  // The fault flag was consumed by the failed creation, so this one builds the real module.
  AEffect* effect = CreateEffectInstance(TTestHost::Callback);
  ASSERT_NE(effect, nullptr);
  Close(effect);
}

TEST_F(PluginEntryTest, TwoInstancesAreIndependent) {
  AEffect* first = CreateEffectInstance(TTestHost::Callback);
  AEffect* second = CreateEffectInstance(TTestHost::Callback);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_NE(first->object, second->object);

  // Program 5 on the first instance leaves the second one at 0.
  first->dispatcher(first, effSetProgram, 0, 5, nullptr, 0.0f);
  EXPECT_EQ(first->dispatcher(first, effGetProgram, 0, 0, nullptr, 0.0f), 5);
  EXPECT_EQ(second->dispatcher(second, effGetProgram, 0, 0, nullptr, 0.0f), 0);

  EXPECT_EQ(first->dispatcher(first, effClose, 0, 0, nullptr, 0.0f), 1);
  // Closing one instance leaves the library data module and the other instance working.
  EXPECT_NE(EffectDataModule(), nullptr);
  EXPECT_EQ(second->dispatcher(second, effIdentify, 0, 0, nullptr, 0.0f), CCONST('N', 'v', 'E', 'f'));
  Close(second);
}
