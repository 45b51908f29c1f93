/*
 * Drives a VST 2 effect through a render the way a host does. prepareEffect checks the plan, opens
 * the effect and sets its rate and block size. renderBlocks then resumes the effect through
 * ResumedEffect and moves the source through one BlockBuffers, block by block. Each block is
 * processed and delivered to the sinks while RenderResult gathers frame counts and peaks. The
 * effect is suspended when that scope ends and closed after it.
 */
#include "kestrum-host/Renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/HostError.h"

namespace kestrum::cli {
namespace {

using host::PluginInstance;

// effMainsChanged(1) for as long as it lives; effMainsChanged(0) on the way out, errors included.
class ResumedEffect {
 public:
  explicit ResumedEffect(const PluginInstance& plugin) : plugin_(plugin) { plugin_.dispatch(effMainsChanged, 0, 1); }
  // The off message is sent only while the plugin is still open. It also fires during stack
  // unwinding, so a throw inside the render loop still suspends the effect.
  ~ResumedEffect() {
    if (!plugin_.closed()) {
      plugin_.dispatch(effMainsChanged, 0, 0);
    }
  }
  ResumedEffect(const ResumedEffect&) = delete;
  ResumedEffect& operator=(const ResumedEffect&) = delete;

 private:
  const PluginInstance& plugin_;
};

// One block's buffers, allocated once for the whole render.
class BlockBuffers {
 public:
  // The input buffer holds blockSize frames of the source's channel count. The output and dry
  // buffers always hold two channels.
  BlockBuffers(VstInt32 blockSize, int inputChannels)
      : inputChannels_(inputChannels),
        interleavedIn_(static_cast<std::size_t>(blockSize) * inputChannels),
        inLeft_(blockSize),
        inRight_(blockSize),
        outLeft_(blockSize),
        outRight_(blockSize),
        interleavedOut_(static_cast<std::size_t>(blockSize) * kOutputChannels),
        interleavedDry_(static_cast<std::size_t>(blockSize) * kOutputChannels) {}

  // Reads a block's worth from the source, silence after its end; answers the frames it gave.
  long long readFrom(SignalSource& source) {
    const long long size = blockSize();
    long long got = 0;
    // Sources may return fewer frames than asked, so reading repeats until the block is full or a
    // read gives 0 or less. With a 512-frame block, reads of 300 and then 0 leave frames 300 to
    // 511 zeroed and return 300.
    while (got < size) {
      const long long read = source.read(interleavedIn_.data() + got * inputChannels_, size - got);
      if (read <= 0) {
        break;
      }
      got += read;
    }
    std::fill(interleavedIn_.begin() + got * inputChannels_, interleavedIn_.end(), 0.0f);
    deinterleaveInput();
    return got;
  }

  void silence() {
    std::fill(interleavedIn_.begin(), interleavedIn_.end(), 0.0f);
    deinterleaveInput();
  }

  void process(const PluginInstance& plugin, long long frames) {
    std::fill(outLeft_.begin(), outLeft_.end(), 0.0f);
    std::fill(outRight_.begin(), outRight_.end(), 0.0f);
    // A mono source is one buffer on both inputs: the effect sees the same pointer twice.
    float* inputs[] = {inLeft_.data(), inputChannels_ == 1 ? inLeft_.data() : inRight_.data()};
    float* outputs[] = {outLeft_.data(), outRight_.data()};
    plugin.processReplacing(inputs, outputs, static_cast<VstInt32>(frames));
  }

  void writeOutput(SignalSink& sink, long long frames) {
    interleave(outLeft_, outRight_, interleavedOut_, frames);
    sink.write(interleavedOut_.data(), frames);
  }

  void writeDry(SignalSink& sink, long long frames) {
    // For a mono source inRight_ is a copy of inLeft_, so the dry file gets the mono signal on
    // both sides.
    interleave(inLeft_, inRight_, interleavedDry_, frames);
    sink.write(interleavedDry_.data(), frames);
  }

  float inputPeak(long long frames) const { return std::max(peak(inLeft_, frames), peak(inRight_, frames)); }
  // Peaks cover only the first frames samples, so zeroed frames past a short last block are not
  // counted.
  float outputPeak(long long frames) const { return std::max(peak(outLeft_, frames), peak(outRight_, frames)); }

 private:
  long long blockSize() const { return static_cast<long long>(inLeft_.size()); }

  // The last input channel is the right one: the left again for a mono source.
  void deinterleaveInput() {
    for (long long i = 0; i < blockSize(); ++i) {
      // For stereo this reads samples 2i and 2i+1. For mono both read sample i, which is channel
      // 0.
      inLeft_[i] = interleavedIn_[i * inputChannels_];
      inRight_[i] = interleavedIn_[i * inputChannels_ + inputChannels_ - 1];
    }
  }

  static void interleave(const std::vector<float>& left, const std::vector<float>& right, std::vector<float>& to,
                         long long frames) {
    for (long long i = 0; i < frames; ++i) {
      to[2 * i] = left[i];
      to[2 * i + 1] = right[i];
    }
  }

  static float peak(const std::vector<float>& samples, long long frames) {
    float highest = 0.0f;
    for (long long i = 0; i < frames; ++i) {
      highest = std::max(highest, std::fabs(samples[i]));
    }
    return highest;
  }

  int inputChannels_;
  std::vector<float> interleavedIn_;
  std::vector<float> inLeft_, inRight_, outLeft_, outRight_;
  std::vector<float> interleavedOut_, interleavedDry_;
};

void checkPlan(const RenderPlan& plan) {
  // Written as !(rate > 0) so that a NaN rate is rejected too.
  if (plan.blockSize < 1 || plan.tailFrames < 0 || !(plan.sampleRate > 0.0)) {
    throw host::HostError("a render needs a block size of at least 1, a positive sample rate and a tail of 0 or more");
  }
}

void checkSource(const SignalSource& source) {
  if (source.channels() != 1 && source.channels() != 2) {
    throw host::HostError("render takes mono or stereo input, not " + std::to_string(source.channels()) + " channels");
  }
}

// Writes a processed block and counts it in.
void deliver(BlockBuffers& block, long long frames, SignalSink& output, SignalSink* dry, RenderResult& result) {
  block.writeOutput(output, frames);
  if (dry != nullptr) {
    block.writeDry(*dry, frames);
  }
  // The peaks are running maxima across every block delivered so far.
  result.inputPeak = std::max(result.inputPeak, block.inputPeak(frames));
  result.outputPeak = std::max(result.outputPeak, block.outputPeak(frames));
  result.outputFrames += frames;
}

}  // namespace

void prepareEffect(const PluginInstance& plugin, const RenderPlan& plan) {
  // The plan is checked before open, so a bad plan never opens the effect.
  checkPlan(plan);
  plugin.open();
  // The rate travels in the dispatcher's float argument, narrowed from double.
  plugin.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(plan.sampleRate));
  plugin.dispatch(effSetBlockSize, 0, plan.blockSize);
}

RenderResult renderBlocks(PluginInstance& plugin, const RenderPlan& plan, SignalSource& source, SignalSink& output,
                          SignalSink* dry, const ProgressReport& progress) {
  checkPlan(plan);
  checkSource(source);
  RenderResult result;
  BlockBuffers block(plan.blockSize, source.channels());
  {
    ResumedEffect resumed(plugin);
    bool inputEnded = false;
    long long tailLeft = plan.tailFrames;
    while (true) {
      // Full blocks as a host sends them; the tail's silence follows the input's last frame
      // in the same block, and the very last block is cut where the tail ends.
      const long long fromInput = inputEnded ? 0 : block.readFrom(source);
      if (inputEnded) {
        // The buffers still hold the previous block's input, so they are cleared for tail-only
        // blocks.
        block.silence();
      }
      // A short block means readFrom saw the source return 0 or less.
      inputEnded = inputEnded || fromInput < plan.blockSize;
      // With 512-frame blocks, a 512-frame tail and 1000 input frames, the first block is 512
      // input frames. The second is 488 input frames plus 24 of tail. The third is 488 of tail,
      // and the fourth has 0 frames, which ends the loop. That gives 1512 output frames.
      const long long fromTail = std::min<long long>(plan.blockSize - fromInput, tailLeft);
      tailLeft -= fromTail;
      const long long frames = fromInput + fromTail;
      // Empty input with no tail ends the loop before any processReplacing call.
      if (frames == 0) {
        break;
      }
      block.process(plugin, frames);
      deliver(block, frames, output, dry, result);
      result.inputFrames += fromInput;
      if (progress) {
        // Progress counts input frames only, matching the source's frames() total.
        progress(result.inputFrames);
      }
    }
  }
  // This runs after the ResumedEffect scope has closed, so effMainsChanged(0) always precedes the
  // close here.
  plugin.close();
  return result;
}

}  // namespace kestrum::cli
