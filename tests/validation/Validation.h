// The validation suite's toolkit: instances of the plug-in under test that count what goes
// through them, stereo buffers, test signals, a seeded random generator and the checks the
// tests share.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/DAEffectX.h"
#include "host/HostCallback.h"
#include "host/PluginInstance.h"
#include "tests/support/Expectations.h"
#include "tests/support/PluginUnderTest.h"

namespace kestrum::suite {

// A setting change fades out over 70 ms and in over 50 ms; a new instance is silent for 70 ms
// and fades in over 50 ms. After this long every fade is over and two instances given the same
// input and settings agree.
constexpr double kSettleSeconds = 0.3;

// Output bounds. The chain multiplies its gains and its second stage squares what the first
// gives it: Drive, Out Gain and the four EQ bands reach +36 dB each and Dry Gain +48 dB.
//
// With settings held steady and input up to full scale, every output sample stays finite and
// below kOutputBound: every gain at its maximum gives about 1e6, and a search over 20000 random
// extreme settings found 4e10 at most (ParameterFuzzTest repeats a smaller search).
constexpr float kOutputBound = 1e12f;
// Whatever the settings, however they are automated and with any input (host samples up to
// +-32 are taken as they are), every output sample stays finite and below kHardOutputBound.
// Settings that jump (the EQ applies at once, without a fade) can send transients well beyond
// kOutputBound, and with enough gain in front of the first stage its level detector runs away;
// the engine then silences the block and restarts, and limits its output to 1e6 in any case;
// the resampler behind it and the dry path add little to that.
constexpr float kHardOutputBound = 1e19f;

// "Same audio" between two instances: their noise floors (about -120 dBFS, raised by drive and
// EQ boosts) come from seeds the plug-in takes from the time of day, so two instances never
// agree sample for sample. They must agree within this, relative to the larger of 1 and the
// reference's peak over the compared frames.
constexpr float kSameAudioTolerance = 1e-4f;

// --- Knobs from the environment ----------------------------------------------------------------

// Seconds of audio of the long run (KESTRUM_LONG_RUN_SECONDS; default 600).
double longRunSeconds();
// Wall-clock seconds of the threads test (KESTRUM_THREAD_RUN_SECONDS; default 3). Sanitizer
// runs set both lower.
double threadRunSeconds();

// --- What the suite did, for the summary ---------------------------------------------------------

struct Tally {
  std::atomic<std::uint64_t> checks{0};
  std::atomic<std::uint64_t> instances{0};
  std::atomic<std::uint64_t> blocks{0};
  std::atomic<std::uint64_t> frames{0};
  std::atomic<std::uint64_t> chunks{0};
  std::atomic<std::uint64_t> parameterChanges{0};
  std::atomic<std::uint64_t> dispatches{0};
};
Tally& tally();
// Counts one check and answers ok, for use inside EXPECT_TRUE and friends.
bool counted(bool ok);

// --- A seeded generator: the same values on every platform and compiler ------------------------

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next();
  // [0, 1)
  double uniform();
  float unit() { return static_cast<float>(uniform()); }
  // [0, n)
  int below(int n);
  // [low, high]
  int between(int low, int high) { return low + below(high - low + 1); }

 private:
  std::uint64_t state_;
};

// --- Buffers and signals ------------------------------------------------------------------------

// Two channels of frames, handed to the plug-in as float*[2].
class StereoBuffer {
 public:
  explicit StereoBuffer(int frames = 0, float fill = 0.0f);
  StereoBuffer(const StereoBuffer& other);
  StereoBuffer& operator=(const StereoBuffer& other);

  int frames() const { return static_cast<int>(left_.size()); }
  void resize(int frames, float fill = 0.0f);
  void fill(float value);
  float* channel(int c) { return c == 0 ? left_.data() : right_.data(); }
  const float* channel(int c) const { return c == 0 ? left_.data() : right_.data(); }
  float** pointers() { return pointers_; }
  // Pointers to frame `at` of each channel.
  float** pointersAt(int at);

 private:
  void point();
  std::vector<float> left_, right_;
  float* pointers_[2] = {nullptr, nullptr};
  float* shifted_[2] = {nullptr, nullptr};
};

// A stereo programme-like signal: two tones per channel with a slowly moving level and a little
// noise; the same frames for the same seed and rate. level is the peak (about).
class TestSignal {
 public:
  TestSignal(double rate, double level = 0.25, std::uint64_t seed = 1);
  // The next frames into out[at, at + frames).
  void fill(StereoBuffer& out, int at, int frames);
  // The same content in both channels (a mono source).
  void fillMono(StereoBuffer& out, int at, int frames);

 private:
  float sample(int channel);
  double rate_;
  double level_;
  Rng rng_;
  std::int64_t position_ = 0;
};

// --- An instance -----------------------------------------------------------------------------------

// One instance of the plug-in through main, with its own host callback; closed when it goes.
// Every call is counted in the tally.
class Plugin {
 public:
  Plugin();  // throws host::HostError
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  host::PluginInstance& instance() { return *instance_; }
  AEffect* effect() const { return instance_->effect(); }
  host::HostCallback& hostCallback() { return host_; }

  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
  void open() { dispatch(effOpen); }
  void setSampleRate(float rate) { dispatch(effSetSampleRate, 0, 0, nullptr, rate); }
  void setBlockSize(VstInt32 frames) { dispatch(effSetBlockSize, 0, frames); }
  void resume() { dispatch(effMainsChanged, 0, 1); }
  void suspend() { dispatch(effMainsChanged, 0, 0); }
  // effOpen, the rate, the block size, resume: the order most hosts use.
  void start(float rate = 44100.0f, VstInt32 blockSize = 512);
  VstIntPtr close();

  void setParameter(VstInt32 index, float value);
  float parameter(VstInt32 index) const;
  void setProgram(VstInt32 program) { dispatch(effSetProgram, 0, program); }
  VstInt32 program() { return static_cast<VstInt32>(dispatch(effGetProgram)); }
  std::string programName();
  void setProgramName(const std::string& name);

  std::vector<std::uint8_t> chunk(host::ChunkKind kind);
  bool setChunk(host::ChunkKind kind, const std::vector<std::uint8_t>& bytes);
  // The model word of the current program, through the program chunk.
  std::int32_t model();
  void setModel(std::int32_t model);

  // processReplacing and the accumulating process, counted.
  void process(float** inputs, float** outputs, VstInt32 frames);
  void processAccumulating(float** inputs, float** outputs, VstInt32 frames);

  // Runs in[0, frames) through the plug-in into out in blocks of blockSize (the last may be
  // shorter), with separate buffers.
  void render(StereoBuffer& in, StereoBuffer& out, int frames, int blockSize);

  // Narrow EQ boosts on the test signal's tones (EQ 2 at 150 Hz, EQ 3 at 1900 Hz): with them the
  // output depends clearly on the rate the plug-in believes it runs at.
  void useRateSensitiveSettings();

 private:
  host::HostCallback host_;
  std::unique_ptr<host::PluginInstance> instance_;
};

// --- Checks (each counts one check) -----------------------------------------------------------------

struct Extent {
  bool finite = true;
  long firstBad = -1;  // index of the first sample not finite or beyond the bound
  float firstBadValue = 0.0f;
  float peak = 0.0f;
  double sumSquares = 0.0;
  long count = 0;
  double rms() const;
  double rmsDb() const;
  double peakDb() const;
};
// Over frames [from, to) of one channel, against bound.
Extent measure(const float* samples, int from, int to, float bound = kOutputBound);
Extent measure(const StereoBuffer& buffer, int from, int to, float bound = kOutputBound);

// Every sample of both channels in [from, to) finite and below bound; a failure names where.
::testing::AssertionResult sane(const StereoBuffer& buffer, int from, int to, float bound = kOutputBound);
// Output within the tolerance of the reference over [from, to) on both channels.
::testing::AssertionResult sameAudio(const StereoBuffer& reference, const StereoBuffer& output, int from, int to,
                                     float tolerance = kSameAudioTolerance);
// One channel of output within the tolerance of one channel of the reference.
::testing::AssertionResult sameChannel(const float* reference, const float* output, int from, int to,
                                       float tolerance = kSameAudioTolerance);
// The RMS of both channels over [from, to) at least minDb (the plug-in is passing signal).
::testing::AssertionResult audible(const StereoBuffer& buffer, int from, int to, double minDb = -40.0);
// The peak of both channels over [from, to) below maxDb.
::testing::AssertionResult quiet(const StereoBuffer& buffer, int from, int to, double maxDb);

int framesOf(double seconds, double rate);

// The test signal's first frames at that rate.
StereoBuffer testSignal(int frames, double rate, std::uint64_t seed = 1, double level = 0.25);

}  // namespace kestrum::suite
