// Sound moving through kestrum-host render in blocks of interleaved frames, whatever holds it
// (a sound file, the built-in demo, a test's buffer).
#pragma once

#include <cstddef>
#include <vector>

namespace kestrum::cli {

// Where the frames come from: mono or stereo, read front to back.
class SignalSource {
 public:
  virtual ~SignalSource() = default;
  virtual int channels() const = 0;
  virtual double sampleRate() const = 0;
  // The frames a full read gives, as far as known beforehand (progress only; reading decides).
  virtual long long frames() const = 0;
  // Reads up to count frames into interleaved; answers how many were read, 0 at the end.
  virtual long long read(float* interleaved, long long count) = 0;
};

// Everything render writes is stereo, whatever the input: a mono input comes out on both sides.
constexpr int kOutputChannels = 2;

// Where stereo frames go.
class SignalSink {
 public:
  virtual ~SignalSink() = default;
  virtual void write(const float* interleaved, long long frames) = 0;
};

// A sound held in memory: the built-in demo, or a test's input.
class BufferSource : public SignalSource {
 public:
  BufferSource(std::vector<float> interleaved, int channels, double sampleRate);
  int channels() const override { return channels_; }
  double sampleRate() const override { return sampleRate_; }
  long long frames() const override;
  long long read(float* interleaved, long long count) override;

 private:
  std::vector<float> samples_;
  int channels_;
  double sampleRate_;
  std::size_t position_ = 0;
};

// Keeps everything written, interleaved.
class BufferSink : public SignalSink {
 public:
  void write(const float* interleaved, long long frames) override;
  const std::vector<float>& samples() const { return samples_; }

 private:
  std::vector<float> samples_;
};

}  // namespace kestrum::cli
