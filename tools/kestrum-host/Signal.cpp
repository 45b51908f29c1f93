/*
 * Keeps a sound in memory for rendering. BufferSource serves an interleaved buffer front to back,
 * tracking its place in samples. BufferSink appends every stereo frame it is given.
 */
#include "kestrum-host/Signal.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kestrum::cli {

BufferSource::BufferSource(std::vector<float> interleaved, int channels, double sampleRate)
    : samples_(std::move(interleaved)), channels_(channels), sampleRate_(sampleRate) {
  // Partial frames are rejected: five samples with two channels throws.
  if (channels_ < 1 || samples_.size() % static_cast<std::size_t>(channels_) != 0) {
    throw std::invalid_argument("a buffer source needs whole frames of at least one channel");
  }
}

long long BufferSource::frames() const { return static_cast<long long>(samples_.size()) / channels_; }

long long BufferSource::read(float* interleaved, long long count) {
  // A negative count reads nothing. Because both the wanted and the remaining sample counts are
  // whole frames, the division below is exact.
  const std::size_t wanted = static_cast<std::size_t>(std::max(count, 0LL)) * channels_;
  const std::size_t taken = std::min(wanted, samples_.size() - position_);
  std::copy_n(samples_.begin() + static_cast<std::ptrdiff_t>(position_), taken, interleaved);
  position_ += taken;
  return static_cast<long long>(taken) / channels_;
}

void BufferSink::write(const float* interleaved, long long frames) {
  // Each frame is always kOutputChannels samples.
  samples_.insert(samples_.end(), interleaved, interleaved + frames * kOutputChannels);
}

}  // namespace kestrum::cli
