// A host's audio thread for the editor suites: stereo blocks of 512 frames at 44.1 kHz through
// every instance, a few parameters moved before each block as automation does, paced at a few
// times real time so the editors stay busy without starving their windows' threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "frame/DAEffectX.h"
#include "host/PluginInstance.h"

namespace kestrum::suite {

class TPacedAudioThread {
 public:
  static constexpr VstInt32 kBlock = 512;
  static constexpr float kSampleRate = 44100.0f;
  // What moves before every block: Drive, Out Gain, EQ 1 Gain, FR Freq.
  static constexpr VstInt32 kAutomated[] = {0, 1, 3, 14};

  // Sets the instance up (after effOpen) and resumes it, as a host does before playing.
  static void Resume(host::PluginInstance& plugin) {
    plugin.dispatch(effSetSampleRate, 0, 0, nullptr, kSampleRate);
    plugin.dispatch(effSetBlockSize, 0, kBlock);
    plugin.dispatch(effMainsChanged, 0, 1);
  }

  // atEnd runs on the audio thread for each instance once stopped, as its last word.
  explicit TPacedAudioThread(std::vector<host::PluginInstance*> plugins,
                             std::function<void(size_t, host::PluginInstance&)> atEnd = {})
      : FPlugins(std::move(plugins)), FAtEnd(std::move(atEnd)), FThread([this] { Run(); }) {}
  ~TPacedAudioThread() { Stop(); }
  TPacedAudioThread(const TPacedAudioThread&) = delete;
  TPacedAudioThread& operator=(const TPacedAudioThread&) = delete;

  void Stop() {
    FRunning = false;
    if (FThread.joinable()) FThread.join();
  }
  long long Blocks() const { return FBlocks; }
  bool OutputFinite() const { return FFinite; }

 private:
  void Run() {
    constexpr double kTwoPi = 6.283185307179586;
    std::vector<float> in[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
    std::vector<float> out[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
    float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    for (long long block = 0; FRunning; ++block) {
      for (int i = 0; i < kBlock; ++i) {
        const double t = static_cast<double>(block * kBlock + i) / kSampleRate;
        in[0][i] = static_cast<float>(0.5 * std::sin(kTwoPi * 220 * t));
        in[1][i] = static_cast<float>(0.5 * std::sin(kTwoPi * 330 * t));
      }
      for (size_t p = 0; p < FPlugins.size(); ++p) {
        for (const VstInt32 index : kAutomated)
          FPlugins[p]->setParameter(index, static_cast<float>(0.5 + 0.5 * std::sin(0.05 * block + p + index)));
        FPlugins[p]->processReplacing(inputs, outputs, kBlock);
        for (const std::vector<float>& channel : out)
          for (const float sample : channel) FFinite = FFinite && std::isfinite(sample);
      }
      ++FBlocks;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (FAtEnd)
      for (size_t p = 0; p < FPlugins.size(); ++p) FAtEnd(p, *FPlugins[p]);
  }

  std::vector<host::PluginInstance*> FPlugins;
  std::function<void(size_t, host::PluginInstance&)> FAtEnd;
  std::atomic<bool> FRunning{true};
  std::atomic<long long> FBlocks{0};
  std::atomic<bool> FFinite{true};
  std::thread FThread;
};

}  // namespace kestrum::suite
