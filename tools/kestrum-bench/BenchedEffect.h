// One effect instance set up the way a host sets one up to play, and fed block by block.
#pragma once

#include <string>
#include <vector>

#include "host/HostCallback.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "kestrum-bench/BenchSignal.h"

namespace kestrum::bench {

class BenchedEffect {
 public:
  // Creates the instance through the entry, then effOpen, effSetSampleRate, effSetBlockSize,
  // the case's model (nullptr: the program's own) through the program chunk, its settings,
  // effMainsChanged(1). Throws host::HostError (or cli::UsageError for a model name it does not
  // know), also for a setting's parameter the effect does not have.
  BenchedEffect(const host::PluginLibrary& library, host::HostCallback& host, double sampleRate, VstInt32 blockSize,
                const BenchCase& benchCase);
  // effMainsChanged(0); the instance then closes itself.
  ~BenchedEffect();
  BenchedEffect(const BenchedEffect&) = delete;
  BenchedEffect& operator=(const BenchedEffect&) = delete;

  // The model the current program runs with, as the chunk says.
  std::string modelName() const;
  VstInt32 blockSize() const { return blockSize_; }

  // One processReplacing call on the signal's next block, looping at its end. Mono hands the
  // left buffer to both inputs. Nothing here allocates: the loop around it is what gets timed.
  void playBlock(const StereoSignal& signal, bool mono);
  // The case's change, through setParameter as a host plays automation: Drive 6 dB away from
  // the program's value or back to it, the switched parameter to its setting or back.
  void toggleChange();

 private:
  host::PluginInstance plugin_;
  VstInt32 blockSize_;
  struct Toggled {
    VstInt32 index = -1;
    float programValue = 0.0f;
    float movedValue = 0.0f;
  };
  std::vector<Toggled> toggled_;
  bool moved_ = false;
  long long position_ = 0;
  std::vector<float> outLeft_;
  std::vector<float> outRight_;
};

}  // namespace kestrum::bench
