// The audio a host plays while its editor is open: a thread of its own runs the demo through the
// effect block by block, paced to the sample rate as a sound card would pace it, and on request
// sweeps every parameter so the editor's controls follow values that change under them.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "frame/DAEffect.h"
#include "host/PluginInstance.h"

namespace kestrum::cli {

struct LivePlan {
  double sampleRate = 44100.0;
  VstInt32 blockSize = 512;
  // Every parameter through its whole range and back once in this time (0: no sweep).
  double sweepSeconds = 0.0;
};

// Where the sweep puts a parameter after this many seconds: 0 up to 1 and back down once per
// sweep, the parameters spread along it so neighbouring controls do not move in step.
float sweptValue(VstInt32 index, VstInt32 count, double seconds, double sweepSeconds);

class LiveAudio {
 public:
  // On the calling thread, the host's user-interface thread: effSetSampleRate, effSetBlockSize
  // and effMainsChanged(1); then the audio thread starts. Throws HostError when the effect
  // cannot process in place. The plug-in must outlive the object.
  LiveAudio(const host::PluginInstance& plugin, const LivePlan& plan);
  ~LiveAudio();
  LiveAudio(const LiveAudio&) = delete;
  LiveAudio& operator=(const LiveAudio&) = delete;

  // Ends the audio thread after its current block, waits for it and sends effMainsChanged(0).
  // Later calls do nothing.
  void stop();
  // Blocks processed so far; any thread may ask.
  long long blocksDone() const { return blocks_.load(std::memory_order_relaxed); }

 private:
  // The audio thread: it must not allocate, lock or log between blocks.
  void run();
  void processBlock(std::size_t position, double seconds);

  const host::PluginInstance& plugin_;
  LivePlan plan_;
  std::vector<float> demoLeft_, demoRight_;
  std::vector<float> inLeft_, inRight_, outLeft_, outRight_;
  std::atomic<bool> running_{true};
  std::atomic<long long> blocks_{0};
  std::thread thread_;
};

}  // namespace kestrum::cli
