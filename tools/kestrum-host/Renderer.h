// Runs a sound through an effect the way a host plays a track: one set-up, then blocks.
#pragma once

#include <functional>

#include "frame/DAEffect.h"
#include "host/PluginInstance.h"
#include "kestrum-host/Signal.h"

namespace kestrum::cli {

struct RenderPlan {
  double sampleRate = 44100.0;
  VstInt32 blockSize = 512;
  // Silence run through after the input, so what the effect still holds (its latency of a few
  // samples, its filters' ringing) reaches the output instead of being cut off.
  long long tailFrames = 512;
};

struct RenderResult {
  long long inputFrames = 0;
  long long outputFrames = 0;  // inputFrames + the tail
  float inputPeak = 0.0f;
  float outputPeak = 0.0f;
};

// Called after each block with the input frames done so far.
using ProgressReport = std::function<void(long long inputFramesDone)>;

// A host's order, in two calls so the caller can set the effect up in between:
//   prepareEffect:  effOpen, effSetSampleRate, effSetBlockSize
//   (the caller: programs, parameters)
//   renderBlocks:   effMainsChanged(1), the input and then the tail through processReplacing
//                   block by block, effMainsChanged(0), effClose
void prepareEffect(const host::PluginInstance& plugin, const RenderPlan& plan);

// Each block goes in as two inputs; a mono source feeds the same buffer to both, which is how
// a host asks for the effect's mono path. Blocks are full (blockSize frames) but for the last:
// the tail's silence follows the input's last frame within a block. Output buffers are zeroed
// before every call, so what an effect fails to write comes out as silence. The output is
// always stereo; dry, if given, receives the input as it went in, stereo too.
RenderResult renderBlocks(host::PluginInstance& plugin, const RenderPlan& plan, SignalSource& source,
                          SignalSink& output, SignalSink* dry = nullptr, const ProgressReport& progress = {});

}  // namespace kestrum::cli
