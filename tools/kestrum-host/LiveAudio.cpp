/*
 * Runs an effect on a thread of its own while the caller's thread goes on. The constructor checks
 * the record, splits the interleaved demo into two channel buffers, sizes the block buffers once,
 * prepares the effect and starts run. run calls processBlock repeatedly, advancing a wrapping
 * position in the demo and sleeping until each block's due time on a steady clock. stop clears
 * running_, joins and switches the effect's mains off. The two atomics are what the threads share:
 * running_ ends the loop and blocks_ counts blocks, for blocksDone and for the sweep's clock.
 */
#include "kestrum-host/LiveAudio.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "host/HostError.h"
#include "kestrum-host/DemoSignal.h"

namespace kestrum::cli {
namespace {

using Clock = std::chrono::steady_clock;

// Falling further behind than this (a busy machine, a debugger) restarts the pacing rather than
// rushing blocks through to catch up.
constexpr int kLateBlocks = 8;

}  // namespace

float sweptValue(VstInt32 index, VstInt32 count, double seconds, double sweepSeconds) {
  const double phase = seconds / sweepSeconds + static_cast<double>(index) / std::max<VstInt32>(count, 1);
  const double within = phase - std::floor(phase);
  return static_cast<float>(within < 0.5 ? 2.0 * within : 2.0 - 2.0 * within);
}

LiveAudio::LiveAudio(const host::PluginInstance& plugin, const LivePlan& plan) : plugin_(plugin), plan_(plan) {
  // Both checks come before anything is dispatched or started, so a throw leaves the effect
  // untouched and no thread running.
  if (plugin.effect()->processReplacing == nullptr) {
    throw host::HostError("the effect cannot play: its record has no processReplacing");
  }
  if (plan.sweepSeconds > 0.0 && plugin.effect()->setParameter == nullptr) {
    throw host::HostError("the effect's parameters cannot be swept: its record has no setParameter");
  }
  // The demo is read as interleaved left/right pairs; the i + 1 < size test drops a lone trailing
  // sample.
  const std::vector<float> demo = makeDemoSignal(plan.sampleRate, kDemoDefaultSeconds);
  for (std::size_t i = 0; i + 1 < demo.size(); i += 2) {
    demoLeft_.push_back(demo[i]);
    demoRight_.push_back(demo[i + 1]);
  }
  // Every buffer is sized here on the calling thread, so the audio thread never has to allocate.
  const auto block = static_cast<std::size_t>(plan.blockSize);
  inLeft_.resize(block);
  inRight_.resize(block);
  outLeft_.resize(block);
  outRight_.resize(block);

  // Rate and block size are given before mains go on, and the thread starts only after that, so
  // the first block reaches a prepared effect.
  plugin.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(plan.sampleRate));
  plugin.dispatch(effSetBlockSize, 0, plan.blockSize);
  plugin.dispatch(effMainsChanged, 0, 1);
  thread_ = std::thread([this] { run(); });
}

LiveAudio::~LiveAudio() { stop(); }

// join leaves thread_ unjoinable, which makes every later call, including the destructor's, return
// here. Mains go off only while the instance is still open.
void LiveAudio::stop() {
  if (!thread_.joinable()) {
    return;
  }
  // The loop tests running_ once per block, so join waits for the current block and its sleep to
  // end.
  running_.store(false);
  thread_.join();
  if (!plugin_.closed()) {
    plugin_.dispatch(effMainsChanged, 0, 0);
  }
}

// Positions wrap with the modulo, so a block straddling the demo's end continues from its start.
// Parameters are set before processReplacing, so each block runs with the values for its start
// time; the outputs are zeroed first so any sample the effect leaves unwritten reads as silence
// rather than the previous block.
void LiveAudio::processBlock(std::size_t position, double seconds) {
  // The demo loops: it fades in and out, so the seam is silent.
  const std::size_t length = demoLeft_.size();
  for (std::size_t i = 0; i < inLeft_.size(); ++i) {
    inLeft_[i] = demoLeft_[(position + i) % length];
    inRight_[i] = demoRight_[(position + i) % length];
  }
  if (plan_.sweepSeconds > 0.0) {
    const VstInt32 count = plugin_.effect()->numParams;
    for (VstInt32 index = 0; index < count; ++index) {
      plugin_.setParameter(index, sweptValue(index, count, seconds, plan_.sweepSeconds));
    }
  }
  std::fill(outLeft_.begin(), outLeft_.end(), 0.0f);
  std::fill(outRight_.begin(), outRight_.end(), 0.0f);
  float* inputs[] = {inLeft_.data(), inRight_.data()};
  float* outputs[] = {outLeft_.data(), outRight_.data()};
  plugin_.processReplacing(inputs, outputs, plan_.blockSize);
}

void LiveAudio::run() {
  // One block's duration in seconds, e.g. 512 / 44100 is about 11.6 ms.
  const std::chrono::duration<double> blockTime(plan_.blockSize / plan_.sampleRate);
  Clock::time_point start = Clock::now();
  long long paced = 0;  // blocks since start
  std::size_t position = 0;
  while (running_.load()) {
    // The sweep's time comes from blocks processed, not the wall clock, so a pacing restart does
    // not make parameters jump.
    const double seconds = static_cast<double>(blocks_.load(std::memory_order_relaxed)) * blockTime.count();
    processBlock(position, seconds);
    position = (position + inLeft_.size()) % demoLeft_.size();
    blocks_.fetch_add(1, std::memory_order_relaxed);
    ++paced;
    // Each due time is measured from start rather than from the last wake-up, so sleep overshoot
    // and processing time do not add up into drift.
    const Clock::time_point due = start + std::chrono::duration_cast<Clock::duration>(blockTime * paced);
    // More than 8 blocks late (about 93 ms at 512 frames and 44100 Hz) rebases start to now and
    // skips the sleep, instead of running the missed blocks back to back.
    if (Clock::now() > due + std::chrono::duration_cast<Clock::duration>(blockTime * kLateBlocks)) {
      start = Clock::now();
      paced = 0;
    } else {
      std::this_thread::sleep_until(due);
    }
  }
}

}  // namespace kestrum::cli
