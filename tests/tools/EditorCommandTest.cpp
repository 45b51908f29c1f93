// The editor command's portable parts: its audio thread against a fake effect (a host's call
// order around real blocks, the parameter sweep) and command lines refused before anything loads.
#include "kestrum-host/LiveAudio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "FakeEffect.h"
#include "kestrum-host/Commands.h"

namespace kestrum::cli {
namespace {

using testing::FakeEffect;

TEST(LiveAudio, PlaysBlocksOnItsOwnThreadBetweenMainsOnAndOff) {
  FakeEffect fake;
  fake.parameterNames = {"A", "B", "C", "D"};
  host::HostCallback host;
  auto plugin = fake.create(host);
  LivePlan plan;
  plan.blockSize = 64;
  plan.sweepSeconds = 0.02;
  {
    LiveAudio audio(*plugin, plan);
    // Bounded, so a thread that never runs fails instead of hanging the suite.
    for (int wait = 0; wait < 5000 && audio.blocksDone() < 12; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    audio.stop();
    audio.stop();
    EXPECT_EQ(static_cast<long long>(fake.processCalls.size()), audio.blocksDone());
  }
  ASSERT_GE(fake.processCalls.size(), 12u);
  const std::vector<VstInt32> opcodes = fake.opcodes();
  EXPECT_EQ(std::vector<VstInt32>(opcodes.begin(), opcodes.begin() + 3),
            (std::vector<VstInt32>{effSetSampleRate, effSetBlockSize, effMainsChanged}));
  EXPECT_EQ(fake.calls[2].value, 1);
  EXPECT_EQ(opcodes.back(), effMainsChanged);
  EXPECT_EQ(fake.calls.back().value, 0);
  EXPECT_EQ(fake.calls.size(), fake.processCalls.size() + 4) << "nothing else, and mains off only once";
  for (const auto& call : fake.processCalls) {
    EXPECT_EQ(call.frames, 64);
    EXPECT_FALSE(call.sameInputBuffer);
  }
  // Spread along the sweep: parameters half a sweep apart mirror each other.
  const std::vector<float>& values = fake.parameterValues;
  EXPECT_NEAR(values[0] + values[2], 1.0f, 1e-5f);
  EXPECT_NEAR(values[1] + values[3], 1.0f, 1e-5f);
}

TEST(LiveAudio, SweepRisesAndFallsThroughTheWholeRange) {
  const double seconds[] = {0.0, 2.5, 5.0, 7.5, 30.0};
  const float expected[] = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f};
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(sweptValue(0, 4, seconds[i], 10.0), expected[i]) << seconds[i];
}

TEST(EditorCommand, WrongCommandLinesExitWithUsageBeforeLoadingAnything) {
  const std::vector<std::vector<std::string>> wrong = {
      {"--screenshot", "shot.png"},               {"--screenshot", "shot.bmp", "--after", "10"},
      {"--click", "10"},                          {"--click", "-1,5"},
      {"--press", "4,y"},                         {"--idle-hz", "2000"},
      {"--after", "soon"},
  };
  for (const auto& options : wrong) {
    std::vector<std::string> args = {"editor", "no-such-plugin.dll"};
    args.insert(args.end(), options.begin(), options.end());
    std::ostringstream out, err;
    EXPECT_EQ(runCommandLine("kestrum-host", allCommands(), args, out, err), kExitUsage) << options.front();
    EXPECT_NE(err.str().find(options.front()), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("no-such-plugin"), std::string::npos) << err.str();
  }
}

}  // namespace
}  // namespace kestrum::cli
