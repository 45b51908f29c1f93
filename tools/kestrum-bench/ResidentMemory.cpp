/*
 * Measures what each further effect instance adds to resident memory. It reads resident memory
 * before and after creating a batch of instances, each built from the default case and played for
 * one block. All instances are freed together when the function returns, after the second reading.
 */
#include "kestrum-bench/ResidentMemory.h"

#include <memory>
#include <vector>

#include "kestrum-bench/BenchOptions.h"
#include "kestrum-bench/BenchSignal.h"
#include "kestrum-bench/BenchedEffect.h"

namespace kestrum::bench {
namespace {

std::unique_ptr<BenchedEffect> playingInstance(const host::PluginLibrary& library, host::HostCallback& host,
                                               double sampleRate, VstInt32 blockSize, const StereoSignal& signal) {
  auto effect = std::make_unique<BenchedEffect>(library, host, sampleRate, blockSize, findCase("default"));
  effect->playBlock(signal, false);
  return effect;
}

}  // namespace

std::optional<double> InstanceMemory::perInstance() const {
  if (!before || !after || instances <= 0) {
    return std::nullopt;
  }
  // E.g. 10240 KiB before and 13536 KiB after, with 8 instances, gives 412 KiB each.
  return static_cast<double>(*after - *before) / instances;
}

InstanceMemory measureInstanceMemory(const host::PluginLibrary& library, host::HostCallback& host, int instances,
                                     double sampleRate, VstInt32 blockSize) {
  const StereoSignal signal = makeStimulus(Stimulus::Music, sampleRate, blockSize);
  std::vector<std::unique_ptr<BenchedEffect>> effects;
  // Reserved for the first instance and all the measured ones, so the vector never grows between
  // the two readings.
  effects.reserve(static_cast<std::size_t>(instances) + 1);
  effects.push_back(playingInstance(library, host, sampleRate, blockSize, signal));

  InstanceMemory memory;
  memory.instances = instances;
  memory.before = residentBytes();
  for (int i = 0; i < instances; ++i) {
    effects.push_back(playingInstance(library, host, sampleRate, blockSize, signal));
  }
  memory.after = residentBytes();
  return memory;
}

}  // namespace kestrum::bench
