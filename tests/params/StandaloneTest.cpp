// The named parameter registry: hashing, bucket sharing, first registration wins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/Standalone.h"

namespace {

// The engine's 25 names in their registration order.
const std::vector<std::string> kEngineNames = {
    "Drive",     "Out Gain",  "Make-Up Gain", "Buffer Gain", "RMS Time",  "Bias Mix",  "Bias Mix 2",
    "Curve Mix", "Shift",     "Curvature",    "Const Bias",  "Const Bias Polarity",    "EQ 1 Freq",
    "EQ 1 Gain", "EQ 1 Q",    "EQ 2 Freq",    "EQ 2 Gain",   "EQ 2 Q",    "EQ 3 Freq", "EQ 3 Gain",
    "EQ 3 Q",    "EQ 4 Freq", "EQ 4 Gain",    "EQ 4 Q",      "Dry Gain"};

// One setter call as recorded: the name of the setter that ran (shared by a band kind), with the
// index and value it was given.
struct TCall {
  std::string Setter;
  int32_t Index;
  float Value;
};

class StandaloneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& name : kEngineNames) {
      // The band entries share one setter per kind, as the engine's do.
      std::string setter = name;
      // "EQ 3 Gain".substr(5) is "Gain", so the entry records "EQ Gain": all four bands of one
      // kind name the same setter.
      if (name.rfind("EQ ", 0) == 0) setter = "EQ " + name.substr(5);
      registry.RegisterParam(
          name, [](int32_t) { return 0.0f; },
          [this, setter](int32_t index, float value) { calls.push_back({setter, index, value}); });
    }
  }
  // Built with 101 buckets; every bucket number in these tests depends on that count.
  TStandaloneEffect registry{101};
  std::vector<TCall> calls;
};

}  // namespace

TEST(StandaloneHash, ElfHashOfKnownNames) {
  TStandaloneEffect registry(101);
  // The hash comes out modulo the bucket count: 26499 - 101 × 262 = 37, and with 26500 buckets
  // 26499 is returned unchanged.
  EXPECT_EQ(registry.HashName("abc"), 37u);  // h = 26499
  EXPECT_EQ(registry.HashName("Drive"), 29u);
  EXPECT_EQ(registry.HashName("EQ 1 Q"), 29u);
  EXPECT_EQ(registry.HashName("Make-Up Gain"), 72u);
  EXPECT_EQ(registry.HashName("Curve Mix"), 72u);
  EXPECT_EQ(registry.HashName(""), 0u);
  TStandaloneEffect wide(26500);
  EXPECT_EQ(wide.HashName("abc"), 26499u);
}

// "Drive" and "EQ 1 Q" share bucket 29, "Make-Up Gain" and "Curve Mix" bucket 72; this pins that
// no other pair of the 25 names collides and no bucket holds three.
TEST_F(StandaloneTest, OnlyTwoBucketsAreShared) {
  std::vector<int> perBucket(101, 0);
  for (const std::string& name : kEngineNames) ++perBucket[registry.HashName(name)];
  int shared = 0;
  for (int count : perBucket) shared += count == 2;
  EXPECT_EQ(shared, 2);
  EXPECT_EQ(*std::max_element(perBucket.begin(), perBucket.end()), 2);
}

// Each name in a shared bucket still reaches its own setter, in both orders of registration:
// "Drive" before "EQ 1 Q", "Make-Up Gain" before "Curve Mix".
TEST_F(StandaloneTest, EntriesBehindOthersInTheirBucketAreFound) {
  registry.SetParam("EQ 1 Q", 0, 5.0f);
  registry.SetParam("Curve Mix", 0, 0.25f);
  registry.SetParam("Drive", 0, 3.0f);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].Setter, "EQ Q");
  EXPECT_EQ(calls[1].Setter, "Curve Mix");
  EXPECT_EQ(calls[2].Setter, "Drive");
  EXPECT_EQ(registry.FindParam("EQ 1 Q")->Bucket, 29u);
}

// Lookup is case-sensitive, and names never registered ("FR Freq" is not among the engine's names,
// nor is the empty one) call no setter.
TEST_F(StandaloneTest, UnknownNamesAndOtherCasesDoNothing) {
  registry.SetParam("drive", 0, 1.0f);
  registry.SetParam("FR Freq", 0, 1.0f);
  registry.SetParam("", 0, 1.0f);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(registry.FindParam("DRIVE"), nullptr);
}

// A second registration under a taken name leaves the first in place, so the fixture's setter
// records the one call.
TEST_F(StandaloneTest, FirstRegistrationWins) {
  bool secondCalled = false;
  registry.RegisterParam(
      "Drive", [](int32_t) { return 1.0f; }, [&](int32_t, float) { secondCalled = true; });
  registry.SetParam("Drive", 0, 2.0f);
  EXPECT_FALSE(secondCalled);
  ASSERT_EQ(calls.size(), 1u);
}

TEST_F(StandaloneTest, BandEntriesPassTheIndexToTheSharedSetter) {
  registry.SetParam("EQ 3 Gain", 2, -6.0f);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Setter, "EQ Gain");
  EXPECT_EQ(calls[0].Index, 2);
  EXPECT_EQ(calls[0].Value, -6.0f);
}

// After ClearParams a name registered in SetUp no longer reaches its setter.
TEST_F(StandaloneTest, ClearedRegistryFindsNothing) {
  registry.ClearParams();
  registry.SetParam("Drive", 0, 1.0f);
  EXPECT_TRUE(calls.empty());
}
