// Library attach/detach and instance creation through main's body, with every failure path.
#include <gtest/gtest.h>

#include <new>

#include "common/PluginError.h"
#include "effect/EffDataModule.h"
#include "effect/EffParams.h"
#include "frame/PluginEntry.h"
#include "frame/VSTWrapper.h"
#include "tests/support/TestHost.h"

namespace {

class PluginEntryTest : public ::testing::Test {
 protected:
  void SetUp() override { LibraryAttach(); }
  void TearDown() override { LibraryAttach(); }  // leave a working library for other tests
  TTestHost host;
};

void Close(AEffect* effect) { effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f); }

std::unique_ptr<TLibraryDataModule> FailingSkin() { throw EPluginError("no skin"); }
std::unique_ptr<TVSTDataModule> FailingDataModule() { throw EPluginError("no params"); }
std::unique_ptr<TVSTDataModule> DataModuleOutOfMemory() { throw std::bad_alloc(); }

bool DataModuleWasTaken = false;
AudioEffect* FailingEffect(audioMasterCallback, std::unique_ptr<TVSTDataModule>& dataModule) {
  // Takes the data module as the real effect object does, then fails.
  std::unique_ptr<TVSTDataModule> taken = std::move(dataModule);
  DataModuleWasTaken = taken != nullptr;
  throw EPluginError("construction failed");
}

// A data module that has lost its processing component.
struct TWithoutProcessor : TVSTDataModule {
  std::unique_ptr<TVSTDataModule> Inner;
  TVSTParameterHost* ParamHost() override { return Inner->ParamHost(); }
  TVSTEffect* EffectProcessor() override { return nullptr; }
};

AudioEffect* EffectWithoutProcessor(audioMasterCallback audioMaster, std::unique_ptr<TVSTDataModule>& dataModule) {
  auto without = std::make_unique<TWithoutProcessor>();
  without->Inner = std::move(dataModule);
  std::unique_ptr<TVSTDataModule> broken = std::move(without);
  return new TVSTEffectBase(audioMaster, broken);
}

}  // namespace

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
  LibraryAttach(FailingSkin);
  ASSERT_EQ(host.Messages.size(), 1u);
  EXPECT_EQ(host.Messages[0], "Exception during creation of plug-in data module: no skin");
  EXPECT_EQ(EffectDataModule(), nullptr);

  for (int attempt = 0; attempt < 2; ++attempt) EXPECT_EQ(CreateEffectInstance(TTestHost::Callback), nullptr);
  ASSERT_EQ(host.Messages.size(), 3u);
  EXPECT_EQ(host.Messages[2], "Cannot initialize plug-in because its data module was not created");
}

TEST_F(PluginEntryTest, DetachReleasesTheSkinDataModule) {
  EXPECT_NE(EffectDataModule(), nullptr);
  LibraryDetach();
  EXPECT_EQ(EffectDataModule(), nullptr);
  EXPECT_EQ(CreateEffectInstance(TTestHost::Callback), nullptr);
}

TEST_F(PluginEntryTest, DataModuleFailureIsShownWithItsText) {
  const TInstanceFactory factory{FailingDataModule, DefaultInstanceFactory().CreateEffect};
  EXPECT_EQ(CreateEffectInstance(TTestHost::Callback, factory), nullptr);
  ASSERT_EQ(host.Messages.size(), 1u);
  EXPECT_EQ(host.Messages[0], "Exception during plug-in's params creation: no params");

  const TInstanceFactory outOfMemory{DataModuleOutOfMemory, DefaultInstanceFactory().CreateEffect};
  EXPECT_EQ(CreateEffectInstance(TTestHost::Callback, outOfMemory), nullptr);
  EXPECT_EQ(host.Messages.back(), "Exception during plug-in's params creation: std::bad_alloc");
}

TEST_F(PluginEntryTest, EffectFailureReleasesTheDataModuleAndLeavesTheLibraryUsable) {
  DataModuleWasTaken = false;
  const TInstanceFactory failing{DefaultInstanceFactory().CreateDataModule, FailingEffect};
  EXPECT_EQ(CreateEffectInstance(TTestHost::Callback, failing), nullptr);
  EXPECT_TRUE(DataModuleWasTaken);
  ASSERT_EQ(host.Messages.size(), 1u);
  EXPECT_EQ(host.Messages[0], "Exception during plug-in creation: construction failed");

  // The real effect object fails after taking the data module (sanitizer runs catch a double release).
  const TInstanceFactory broken{DefaultInstanceFactory().CreateDataModule, EffectWithoutProcessor};
  EXPECT_EQ(CreateEffectInstance(TTestHost::Callback, broken), nullptr);
  EXPECT_EQ(host.Messages.back(), "Exception during plug-in creation: the data module has no processing component");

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

  first->dispatcher(first, effSetProgram, 0, 5, nullptr, 0.0f);
  EXPECT_EQ(first->dispatcher(first, effGetProgram, 0, 0, nullptr, 0.0f), 5);
  EXPECT_EQ(second->dispatcher(second, effGetProgram, 0, 0, nullptr, 0.0f), 0);

  EXPECT_EQ(first->dispatcher(first, effClose, 0, 0, nullptr, 0.0f), 1);
  EXPECT_NE(EffectDataModule(), nullptr);
  EXPECT_EQ(second->dispatcher(second, effIdentify, 0, 0, nullptr, 0.0f), CCONST('N', 'v', 'E', 'f'));
  Close(second);
}
