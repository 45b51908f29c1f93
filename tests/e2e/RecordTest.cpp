// The effect record main hands back, read before anything else is asked.
#include <algorithm>
#include <iterator>

#include "tests/support/Expectations.h"
#include "tests/support/PluginUnderTest.h"

namespace kestrum::suite {
namespace {

using RecordTest = CreatedPluginTest;

// Read straight after creation; this fixture never sends effOpen.
TEST_F(RecordTest, IdentifiesTheEffect) {
  EXPECT_EQ(record().magic, 0x56737450);
  EXPECT_EQ(record().uniqueID, kUniqueId);
  EXPECT_EQ(record().version, kVersion);
}

TEST_F(RecordTest, DescribesAStereoEffectWithPrograms) {
  EXPECT_EQ(record().numPrograms, kProgramCount);
  // Any parameter count is accepted here as long as it is not negative.
  EXPECT_GE(record().numParams, 0);
  EXPECT_EQ(record().numInputs, kChannels);
  EXPECT_EQ(record().numOutputs, kChannels);
  EXPECT_EQ(record().flags, kFlags) << "flags 0x" << std::hex << record().flags;
  EXPECT_EQ(record().initialDelay, 0);
  EXPECT_EQ(record().ioRatio, 1.0f);
}

TEST_F(RecordTest, LeavesReservedFieldsZero) {
  EXPECT_EQ(record().realQualities, 0);
  EXPECT_EQ(record().offQualities, 0);
  EXPECT_EQ(record().resvd1, 0);
  EXPECT_EQ(record().resvd2, 0);
  const char* future = record().future;
  // The search returns the end only when every byte is zero; otherwise the message gives the
  // offset of the first set byte.
  const auto firstSet = std::find_if(future, future + sizeof record().future, [](char c) { return c != 0; });
  EXPECT_EQ(firstSet, future + sizeof record().future) << "future[" << (firstSet - future) << "] is set";
}

TEST_F(RecordTest, CarriesItsObjectAndEveryEntryPoint) {
  EXPECT_NE(record().object, nullptr);
  EXPECT_EQ(record().user, nullptr) << "user belongs to the host";
  EXPECT_NE(record().dispatcher, nullptr);
  EXPECT_NE(record().process, nullptr);
  EXPECT_NE(record().processReplacing, nullptr);
  EXPECT_NE(record().setParameter, nullptr);
  EXPECT_NE(record().getParameter, nullptr);
}

TEST_F(RecordTest, OpenAnswersZeroAndKeepsTheRecord) {
  // A full copy taken before open, so each field can be compared with its value afterwards.
  const AEffect before = record();
  ASSERT_EQ(plugin().open(), 0);
  EXPECT_EQ(record().numPrograms, before.numPrograms);
  EXPECT_EQ(record().numParams, before.numParams);
  EXPECT_EQ(record().flags, before.flags);
  EXPECT_EQ(record().uniqueID, before.uniqueID);
  EXPECT_EQ(record().object, before.object);
}

}  // namespace
}  // namespace kestrum::suite
