// PluginInstance against a fake plug-in whose entry and dispatcher keep a log.
#include "host/PluginInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/DAEffectX.h"
#include "host/HostError.h"

namespace kestrum::host {
namespace {

struct Fake {
  AEffect record{};
  bool answersIndexedNames = true;
  VstInt32 program = 0;
  std::vector<VstInt32> log;       // every opcode, in order
  bool buffersWereZeroed = true;   // every text buffer arrived 256 zero bytes long
};
Fake fake;

void writeName(void* ptr, const std::string& name) {
  auto* buffer = static_cast<char*>(ptr);
  fake.buffersWereZeroed = fake.buffersWereZeroed &&
                           std::all_of(buffer, buffer + PluginInstance::kTextBufferSize, [](char c) { return c == 0; });
  name.copy(buffer, name.size());
}

VstIntPtr VSTCALLBACK fakeDispatcher(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float) {
  fake.log.push_back(opcode);
  switch (opcode) {
    case effClose:
      return 1;
    case effSetProgram:
      fake.program = static_cast<VstInt32>(value);
      return 0;
    case effGetProgram:
      return fake.program;
    case effGetProgramName:
      writeName(ptr, "Program " + std::to_string(fake.program));
      return 0;
    case effGetProgramNameIndexed:
      if (!fake.answersIndexedNames) {
        return 0;
      }
      writeName(ptr, "Indexed " + std::to_string(index));
      return 1;
    case effGetParamName:
      writeName(ptr, "Param " + std::to_string(index));
      return 0;
    default:
      return 0;
  }
}

AEffect* VSTCALLBACK fakeEntry(audioMasterCallback host) {
  if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) {
    return nullptr;
  }
  return &fake.record;
}

class PluginInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake = Fake{};
    fake.record.magic = kEffectMagic;
    fake.record.dispatcher = &fakeDispatcher;
  }
  std::size_t count(VstInt32 opcode) const { return std::count(fake.log.begin(), fake.log.end(), opcode); }

  HostCallback host_;
};

TEST_F(PluginInstanceTest, AsksForIndexedProgramNamesWithoutSwitchingPrograms) {
  PluginInstance plugin(&fakeEntry, "fake", host_);
  EXPECT_EQ(plugin.programName(4), "Indexed 4");
  EXPECT_EQ(count(effSetProgram), 0u);
  EXPECT_TRUE(fake.buffersWereZeroed);
}

TEST_F(PluginInstanceTest, FallsBackToSelectingTheProgramAndRestoresTheCurrentOne) {
  fake.answersIndexedNames = false;
  fake.program = 5;
  PluginInstance plugin(&fakeEntry, "fake", host_);
  EXPECT_EQ(plugin.programName(3), "Program 3");
  EXPECT_EQ(plugin.programName(9), "Program 9");
  EXPECT_EQ(fake.program, 5);
  EXPECT_TRUE(fake.buffersWereZeroed);
}

TEST_F(PluginInstanceTest, TextQueriesGetAFreshZeroedBufferEachTime) {
  PluginInstance plugin(&fakeEntry, "fake", host_);
  EXPECT_EQ(plugin.parameterName(12), "Param 12");
  EXPECT_EQ(plugin.parameterName(3), "Param 3") << "no leftovers from the longer name";
  EXPECT_TRUE(fake.buffersWereZeroed);
}

TEST_F(PluginInstanceTest, ClosesExactlyOnce) {
  {
    PluginInstance plugin(&fakeEntry, "fake", host_);
    EXPECT_EQ(plugin.close(), 1);
    EXPECT_TRUE(plugin.closed());
    EXPECT_EQ(plugin.close(), 0);
    EXPECT_THROW(plugin.dispatch(effGetProgram), HostError);
  }
  EXPECT_EQ(count(effClose), 1u);

  { PluginInstance plugin(&fakeEntry, "fake", host_); }
  EXPECT_EQ(count(effClose), 2u) << "destruction closes an open effect";
}

TEST_F(PluginInstanceTest, RefusesWhatIsNotAnEffect) {
  HostCallback oldHost(0);
  try {
    PluginInstance plugin(&fakeEntry, "fake", oldHost);
    FAIL() << "created an effect for a host answering version 0";
  } catch (const HostError& error) {
    EXPECT_NE(std::string(error.what()).find("answered no effect"), std::string::npos) << error.what();
  }

  fake.record.magic = CCONST('N', 'o', 'p', 'e');
  try {
    PluginInstance plugin(&fakeEntry, "fake", host_);
    FAIL() << "accepted a record with the wrong magic";
  } catch (const HostError& error) {
    EXPECT_NE(std::string(error.what()).find("magic 0x4E6F7065"), std::string::npos) << error.what();
  }
  EXPECT_EQ(count(effClose), 0u) << "a record that is not an effect must not be called";
}

}  // namespace
}  // namespace kestrum::host
