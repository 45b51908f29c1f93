// PluginInstance against the fake plug-in, whose entry and dispatcher keep a log.
#include "host/PluginInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FakeEffect.h"
#include "frame/DAEffectX.h"
#include "host/HostError.h"

namespace kestrum::host {
namespace {

using testing::FakeEffect;

class PluginInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Thirteen names of each kind, so index 12 exists and "Param 12" is longer than "Param 3" for
    // the leftover check.
    for (int i = 0; i < 13; ++i) {
      fake_.parameterNames.push_back("Param " + std::to_string(i));
      fake_.programNames.push_back("Program " + std::to_string(i));
    }
  }
  // Counts how often one opcode reached the dispatcher, over a copy of the fake's opcode log.
  std::size_t count(VstInt32 opcode) const {
    const std::vector<VstInt32> opcodes = fake_.opcodes();
    return std::count(opcodes.begin(), opcodes.end(), opcode);
  }

  FakeEffect fake_;
  HostCallback host_;
};

// The indexed query must answer without any effSetProgram, so the current program is never
// touched.
TEST_F(PluginInstanceTest, AsksForIndexedProgramNamesWithoutSwitchingPrograms) {
  EXPECT_EQ(fake_.create(host_)->programName(4), "Program 4");
  EXPECT_EQ(count(effSetProgram), 0u);
  EXPECT_TRUE(fake_.textBuffersZeroed);
}

// With indexed names refused, the instance selects each asked program and then selects 5 again,
// which leaves fake_.program at 5.
TEST_F(PluginInstanceTest, FallsBackToSelectingTheProgramAndRestoresTheCurrentOne) {
  fake_.answersIndexedNames = false;
  fake_.program = 5;
  auto plugin = fake_.create(host_);
  EXPECT_EQ(plugin->programName(3), "Program 3");
  EXPECT_EQ(plugin->programName(9), "Program 9");
  EXPECT_EQ(fake_.program, 5);
  EXPECT_TRUE(fake_.textBuffersZeroed);
}

TEST_F(PluginInstanceTest, TextQueriesGetAFreshZeroedBufferEachTime) {
  auto plugin = fake_.create(host_);
  EXPECT_EQ(plugin->parameterName(12), "Param 12");
  EXPECT_EQ(plugin->parameterName(3), "Param 3") << "no leftovers from the longer name";
  EXPECT_TRUE(fake_.textBuffersZeroed);
}

// close() returns 1 when it closed the effect and 0 when it was already closed, and a dispatch
// after closing throws.
TEST_F(PluginInstanceTest, ClosesExactlyOnce) {
  {
    auto plugin = fake_.create(host_);
    EXPECT_EQ(plugin->close(), 1);
    EXPECT_TRUE(plugin->closed());
    EXPECT_EQ(plugin->close(), 0);
    EXPECT_THROW(plugin->dispatch(effGetProgram), HostError);
  }
  // A single effClose means leaving the scope did not close a second time.
  EXPECT_EQ(count(effClose), 1u);

  // The returned instance dies at the end of this statement, and its destructor sends the second
  // effClose.
  fake_.create(host_);
  EXPECT_EQ(count(effClose), 2u) << "destruction closes an open effect";
}

TEST_F(PluginInstanceTest, RefusesWhatIsNotAnEffect) {
  // A host answering version 0 gets no effect from the entry, which create reports as a HostError.
  HostCallback oldHost(0);
  try {
    fake_.create(oldHost);
    FAIL() << "created an effect for a host answering version 0";
  } catch (const HostError& error) {
    EXPECT_NE(std::string(error.what()).find("answered no effect"), std::string::npos) << error.what();
  }

  // A record with this magic is refused, and the message shows the magic in hex.
  fake_.record.magic = CCONST('N', 'o', 'p', 'e');
  try {
    fake_.create(host_);
    FAIL() << "accepted a record with the wrong magic";
  } catch (const HostError& error) {
    EXPECT_NE(std::string(error.what()).find("magic 0x4E6F7065"), std::string::npos) << error.what();
  }
  // Neither refused record was sent effClose.
  EXPECT_EQ(count(effClose), 0u) << "a record that is not an effect must not be called";
}

}  // namespace
}  // namespace kestrum::host
