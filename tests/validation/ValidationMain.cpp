// validation_tests <plugin> [gtest options]: the plug-in file comes first and is loaded as a host
// loads it. Hosts' habits, hostile input and long runs against the built plug-in; a summary of
// what was done is printed at the end.
//
// Environment: KESTRUM_LONG_RUN_SECONDS (audio seconds of the long run, default 600) and
// KESTRUM_THREAD_RUN_SECONDS (wall-clock seconds of the threads test, default 3) shorten the
// run for sanitizer builds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "Validation.h"

namespace kestrum::suite {
namespace {

class SummaryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { started_ = std::chrono::steady_clock::now(); }

  void TearDown() override {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const Tally& t = tally();
    const auto row = [](const char* what, unsigned long long count) {
      std::printf("| %-22s | %14llu |\n", what, count);
    };
    std::printf("\nValidation summary (%s, %.1f s)\n", pluginPath().c_str(), seconds);
    std::printf("| %-22s | %14s |\n", "what", "count");
    std::printf("|------------------------|----------------|\n");
    row("checks run", t.checks.load());
    row("instances created", t.instances.load());
    row("blocks processed", t.blocks.load());
    row("frames processed", t.frames.load());
    row("chunks tried", t.chunks.load());
    row("parameter changes", t.parameterChanges.load());
    row("dispatcher calls", t.dispatches.load());
    std::printf("long run: %.0f s of audio; threads: %.1f s\n", longRunSeconds(), threadRunSeconds());
    std::fflush(stdout);
  }

 private:
  std::chrono::steady_clock::time_point started_;
};

}  // namespace
}  // namespace kestrum::suite

int main(int argc, char** argv) {
  return kestrum::suite::runPluginSuite(argc, argv, "validation_tests", [] {
    ::testing::AddGlobalTestEnvironment(new kestrum::suite::SummaryEnvironment);
  });
}
