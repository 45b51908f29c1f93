// Parameters as a host sees them: texts, values, range checks and automation.
#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/Expectations.h"
#include "tests/support/PluginUnderTest.h"

namespace kestrum::suite {
namespace {

// Adds the parameter count, a snapshot of every host value, and indices outside the parameter
// range.
class ParameterTest : public PluginTest {
 protected:
  VstInt32 count() { return record().numParams; }

  std::vector<float> values() {
    std::vector<float> all;
    for (VstInt32 index = 0; index < count(); ++index) {
      all.push_back(plugin().parameter(index));
    }
    return all;
  }

  // One index below the first, one just past the last, and one far past it.
  std::vector<VstInt32> outOfRange() { return {-1, count(), 1000}; }
};

TEST_F(ParameterTest, EveryParameterHasANameAndADisplay) {
  for (VstInt32 index = 0; index < count(); ++index) {
    const TextReply name = queryText(plugin(), effGetParamName, index);
    const TextReply label = queryText(plugin(), effGetParamLabel, index);
    const TextReply display = queryText(plugin(), effGetParamDisplay, index);
    EXPECT_FALSE(name.text.empty()) << "parameter " << index;
    EXPECT_FALSE(display.text.empty()) << "parameter " << index << " (" << name.text << ")";
    for (const TextReply* reply : {&name, &label, &display}) {
      // Each text must be terminated within the buffer and leave the rest of it clean.
      EXPECT_TRUE(reply->terminated && reply->tailClean)
          << "parameter " << index << " text '" << reply->text << "' overran the buffer";
    }
    const float value = plugin().parameter(index);
    // Host values stay within the unit range.
    EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << "parameter " << index << " is " << value;
  }
}

TEST_F(ParameterTest, DeclaredParametersWithTheirUnitsAndDefaults) {
  // The count must equal kParameters' 18 entries; then name, label and default display must match
  // in index order.
  ASSERT_EQ(count(), kParameterCount);
  for (VstInt32 index = 0; index < count(); ++index) {
    SCOPED_TRACE(kParameters[index].name);
    EXPECT_EQ(queryText(plugin(), effGetParamName, index).text, kParameters[index].name);
    EXPECT_EQ(queryText(plugin(), effGetParamLabel, index).text, kParameters[index].label);
    EXPECT_EQ(queryText(plugin(), effGetParamDisplay, index).text, kParameters[index].defaultDisplay);
  }
}

TEST_F(ParameterTest, DisplaysFollowTheHostValue) {
  struct Case {
    VstInt32 index;
    float value;
    const char* display;
  };
  // Drive maps 0 to 1 linearly onto -36 to +36 dB: 0.515625 gives -36 + 72 × 0.515625 = 1.125,
  // shown as "1.13". Dry Gain shows "Off" at 0, 0.00 at 0.5 and 48.00 at 1.
  const Case cases[] = {
      {0, 0.75f, "18.00"},   {0, 0.25f, "-18.00"},  {0, 0.0f, "-36.00"}, {1, 1.0f, "36.00"},
      {14, 0.9f, "10681"},   {14, 0.0f, "16"},      {14, 1.0f, "22000"}, {7, 1.0f, "5.00"},
      {4, 1.0f, "25.00"},    {15, 1.0f, "100.00"},  {17, 0.5f, "0.00"},  {17, 1.0f, "48.00"},
      {17, 0.0f, "Off"},     {0, 0.515625f, "1.13"},
  };
  for (const Case& c : cases) {
    plugin().setParameter(c.index, c.value);
    EXPECT_EQ(queryText(plugin(), effGetParamDisplay, c.index).text, c.display)
        << kParameters[c.index].name << " at " << c.value;
  }
}

TEST_F(ParameterTest, EveryIntegerStepSurvivesTheHostValue) {
  // A host that reads a value and writes it back must not move the parameter.
  for (VstInt32 index : {0, 4, 17}) {
    // 1001 steps of 0.001 each, for Drive, EQ 1 Q and Dry Gain.
    for (int step = 0; step <= 1000; ++step) {
      plugin().setParameter(index, static_cast<float>(step) / 1000.0f);
      const float read = plugin().parameter(index);
      const std::string display = queryText(plugin(), effGetParamDisplay, index).text;
      // Writing back the value just read must leave both the value and its display unchanged.
      plugin().setParameter(index, read);
      EXPECT_EQ(plugin().parameter(index), read);
      EXPECT_EQ(queryText(plugin(), effGetParamDisplay, index).text, display);
    }
  }
}

TEST_F(ParameterTest, ParametersOutOfRangeHaveNoText) {
  for (VstInt32 index : outOfRange()) {
    for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay}) {
      const TextReply reply = queryText(plugin(), opcode, index);
      // An index out of range gives an empty text and writes nothing past it.
      EXPECT_EQ(reply.text, "") << "opcode " << opcode << " for parameter " << index;
      EXPECT_TRUE(reply.tailClean) << "opcode " << opcode << " for parameter " << index;
    }
  }
}

TEST_F(ParameterTest, ParametersOutOfRangeReadAsZero) {
  for (VstInt32 index : outOfRange()) {
    EXPECT_EQ(plugin().parameter(index), 0.0f) << "parameter " << index;
  }
}

TEST_F(ParameterTest, SettingParametersOutOfRangeChangesNothing) {
  const std::vector<float> before = values();
  for (VstInt32 index : outOfRange()) {
    plugin().setParameter(index, 0.7f);
  }
  EXPECT_EQ(values(), before);
  // Out-of-range writes must not switch the program either.
  EXPECT_EQ(dispatch(effGetProgram), 0);
}

TEST_F(ParameterTest, StoresValuesClampedToTheUnitRange) {
  if (count() == 0) {
    GTEST_SKIP() << "the effect has no parameters";
  }
  struct Case {
    float set;
    float read;
  };
  // NaN is stored as 0, values above 1 as 1, and values below 0 as 0.
  const Case cases[] = {
      {0.5f, 0.5f},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f},
      {1.5f, 1.0f},
      {-0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    plugin().setParameter(0, c.set);
    EXPECT_NEAR(plugin().parameter(0), c.read, 1e-6f) << "after setting " << c.set;
  }
}

TEST_F(ParameterTest, HostChangesAreNotAutomatedBack) {
  // Loading program 0 at creation reports the one value it changes ("EQ 1 Q").
  const auto atCreation = host_.automation(&record());
  ASSERT_EQ(atCreation.size(), 1u);
  EXPECT_EQ(atCreation[0].index, 4);
  // Setting every parameter twice, and then the out-of-range indices, must add no automation
  // report: the count stays at the one from creation.
  for (VstInt32 index = 0; index < count(); ++index) {
    plugin().setParameter(index, 0.25f);
    plugin().setParameter(index, 0.75f);
  }
  for (VstInt32 index : outOfRange()) {
    plugin().setParameter(index, 0.5f);
  }
  EXPECT_EQ(host_.automation(&record()).size(), atCreation.size());
}

}  // namespace
}  // namespace kestrum::suite
