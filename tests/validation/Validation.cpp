/*
 * Implements the suite's shared toolkit: environment knobs, a process-wide tally, the splitmix64
 * generator, stereo buffers, the repeatable test signal, the counted Plugin wrapper and the checks
 * that measure output. Most Plugin calls add to a tally counter before forwarding to
 * host::PluginInstance, so the closing summary sees what the tests did. TestSignal draws its noise
 * from an Rng and writes into StereoBuffer; measure turns samples into an Extent, which sane,
 * audible and quiet judge channel by channel. The tally counters are atomics updated with relaxed
 * order, so an audio thread and a control thread can both count at once.
 */
#include "Validation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/LittleEndian.h"

namespace kestrum::suite {
namespace {

// Unset, empty, unparsable (strtod consumed nothing), infinite, NaN, zero or negative text gives
// the fallback. For example "1.5" gives 1.5, while "-2" and "abc" give the fallback; "1.5x" still
// gives 1.5, because only a leading number is needed.
double environmentSeconds(const char* name, double fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') {
    return fallback;
  }
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end != text && std::isfinite(value) && value > 0.0 ? value : fallback;
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

double longRunSeconds() { return environmentSeconds("KESTRUM_LONG_RUN_SECONDS", 600.0); }

double threadRunSeconds() { return environmentSeconds("KESTRUM_THREAD_RUN_SECONDS", 3.0); }

// A function-local static is built on first use and shared by every test in the process; C++11
// makes that first construction thread-safe.
Tally& tally() {
  static Tally counts;
  return counts;
}

// The check is counted before returning, so it counts whether it passes or fails.
bool counted(bool ok) {
  tally().checks.fetch_add(1, std::memory_order_relaxed);
  return ok;
}

// --- Rng: splitmix64 ----------------------------------------------------------------------------

std::uint64_t Rng::next() {
  // The state advances by a fixed odd step and the result goes through two xor-shift-multiply
  // rounds. Unsigned arithmetic wraps modulo 2^64 by the language's rules, so every platform
  // produces the same sequence for a seed.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Keeps the top 53 bits and scales them by 2^-53, so the largest result is 1 - 2^-53 and 1.0 is
// never returned.
double Rng::uniform() { return static_cast<double>(next() >> 11) * 0x1p-53; }

// n <= 0 returns 0 without drawing, so the sequence does not advance in that case.
int Rng::below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

// --- StereoBuffer -------------------------------------------------------------------------------

StereoBuffer::StereoBuffer(int frames, float fill) : left_(frames, fill), right_(frames, fill) { point(); }

// A copy whose pointers_ kept aiming into other's vectors would hand the plug-in the wrong
// storage, so point() re-aims them at this object's own channels.
StereoBuffer::StereoBuffer(const StereoBuffer& other) : left_(other.left_), right_(other.right_) { point(); }

StereoBuffer& StereoBuffer::operator=(const StereoBuffer& other) {
  left_ = other.left_;
  right_ = other.right_;
  point();
  return *this;
}

// Must run after anything that can reallocate the vectors (construction, copy, resize). fill()
// keeps the same storage, so it does not call this.
void StereoBuffer::point() {
  pointers_[0] = left_.data();
  pointers_[1] = right_.data();
}

void StereoBuffer::resize(int frames, float fill) {
  left_.assign(frames, fill);
  right_.assign(frames, fill);
  point();
}

void StereoBuffer::fill(float value) {
  std::fill(left_.begin(), left_.end(), value);
  std::fill(right_.begin(), right_.end(), value);
}

// shifted_ is reused, so a later call changes the pointers an earlier call returned; at is not
// range-checked.
float** StereoBuffer::pointersAt(int at) {
  shifted_[0] = left_.data() + at;
  shifted_[1] = right_.data() + at;
  return shifted_;
}

// --- TestSignal ---------------------------------------------------------------------------------

TestSignal::TestSignal(double rate, double level, std::uint64_t seed) : rate_(rate), level_(level), rng_(seed) {}

float TestSignal::sample(int channel) {
  // t counts seconds from the generator's first frame, so consecutive fill calls continue the same
  // waveform without a jump.
  const double t = static_cast<double>(position_) / rate_;
  // A level that breathes between about a third and all of level_ every few seconds.
  const double envelope = 0.65 + 0.35 * std::sin(2.0 * kPi * 0.31 * t + channel);
  // Each channel has its own pair of frequencies, and the envelope phase is offset by the channel
  // number in radians, so left and right differ.
  const double f1 = channel == 0 ? 110.0 : 165.0;
  const double f2 = channel == 0 ? 1830.0 : 2470.0;
  const double tone = 0.7 * std::sin(2.0 * kPi * f1 * t) + 0.25 * std::sin(2.0 * kPi * f2 * t + 0.5);
  // Each sample call draws exactly one value, so the order of calls fixes the noise; fillMono
  // relies on this to keep its sequence aligned with fill.
  const double noise = 0.05 * (rng_.uniform() * 2.0 - 1.0);
  // The tone peaks at 0.95 and the noise at 0.05, with the envelope at most 1, so |sample| <=
  // level_; at level 0.7 no sample exceeds 0.7.
  return static_cast<float>(level_ * envelope * (tone + noise));
}

void TestSignal::fill(StereoBuffer& out, int at, int frames) {
  for (int i = 0; i < frames; ++i) {
    out.channel(0)[at + i] = sample(0);
    out.channel(1)[at + i] = sample(1);
    ++position_;
  }
}

void TestSignal::fillMono(StereoBuffer& out, int at, int frames) {
  for (int i = 0; i < frames; ++i) {
    const float s = sample(0);
    sample(1);  // the generator moves on as for stereo
    out.channel(0)[at + i] = s;
    out.channel(1)[at + i] = s;
    ++position_;
  }
}

// --- Plugin ---------------------------------------------------------------------------------------

Plugin::Plugin() {
  // host_ is declared before instance_, so it exists before the instance is built and outlives it.
  // The instance count rises only after construction succeeds.
  instance_ = std::make_unique<host::PluginInstance>(library(), host_);
  tally().instances.fetch_add(1, std::memory_order_relaxed);
}

Plugin::~Plugin() { close(); }

VstIntPtr Plugin::close() {
  // A second close, or the destructor running after an explicit close, returns 0 without
  // dispatching again or counting.
  if (!instance_ || instance_->closed()) {
    return 0;
  }
  tally().dispatches.fetch_add(1, std::memory_order_relaxed);
  return instance_->close();
}

VstIntPtr Plugin::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  tally().dispatches.fetch_add(1, std::memory_order_relaxed);
  return instance_->dispatch(opcode, index, value, ptr, opt);
}

void Plugin::start(float rate, VstInt32 blockSize) {
  open();
  setSampleRate(rate);
  setBlockSize(blockSize);
  resume();
}

void Plugin::setParameter(VstInt32 index, float value) {
  tally().parameterChanges.fetch_add(1, std::memory_order_relaxed);
  instance_->setParameter(index, value);
}

// Unlike setParameter, reading a parameter is not counted.
float Plugin::parameter(VstInt32 index) const { return instance_->parameter(index); }

std::string Plugin::programName() {
  tally().dispatches.fetch_add(1, std::memory_order_relaxed);
  return instance_->currentProgramName();
}

void Plugin::setProgramName(const std::string& name) {
  // Copies the name into a null-terminated buffer, because the dispatcher takes a non-const
  // pointer.
  std::vector<char> text(name.begin(), name.end());
  text.push_back('\0');
  dispatch(effSetProgramName, 0, 0, text.data());
}

std::vector<std::uint8_t> Plugin::chunk(host::ChunkKind kind) {
  tally().dispatches.fetch_add(1, std::memory_order_relaxed);
  return instance_->chunk(kind);
}

bool Plugin::setChunk(host::ChunkKind kind, const std::vector<std::uint8_t>& bytes) {
  tally().dispatches.fetch_add(1, std::memory_order_relaxed);
  tally().chunks.fetch_add(1, std::memory_order_relaxed);
  return instance_->setChunk(kind, bytes);
}

std::int32_t Plugin::model() {
  const std::vector<std::uint8_t> bytes = chunk(host::ChunkKind::Program);
  if (bytes.size() != kProgramChunkSize) {
    ADD_FAILURE() << "the program chunk is " << bytes.size() << " bytes";
    return -1;
  }
  // Returns -1 after recording a failure when the chunk has an unexpected size.
  return LittleEndian::LoadInt(&bytes[ChunkLayout::kModelOffset]);
}

void Plugin::setModel(std::int32_t model) {
  // This is a read-modify-write of the current program chunk: only the model word changes, and
  // every other setting round-trips through the plug-in's own chunk.
  std::vector<std::uint8_t> bytes = chunk(host::ChunkKind::Program);
  if (bytes.size() != kProgramChunkSize) {
    ADD_FAILURE() << "the program chunk is " << bytes.size() << " bytes";
    return;
  }
  LittleEndian::StoreInt(&bytes[ChunkLayout::kModelOffset], model);
  if (!setChunk(host::ChunkKind::Program, bytes)) {
    ADD_FAILURE() << "the plug-in refused its own program chunk";
  }
}

void Plugin::process(float** inputs, float** outputs, VstInt32 frames) {
  tally().blocks.fetch_add(1, std::memory_order_relaxed);
  // A negative frame count adds 0 to the tally but is still passed on unchanged.
  tally().frames.fetch_add(static_cast<std::uint64_t>(std::max(frames, 0)), std::memory_order_relaxed);
  instance_->processReplacing(inputs, outputs, frames);
}

// The names cross over: process() above calls processReplacing, and this one calls the instance's
// accumulating process.
void Plugin::processAccumulating(float** inputs, float** outputs, VstInt32 frames) {
  tally().blocks.fetch_add(1, std::memory_order_relaxed);
  tally().frames.fetch_add(static_cast<std::uint64_t>(std::max(frames, 0)), std::memory_order_relaxed);
  instance_->process(inputs, outputs, frames);
}

void Plugin::render(StereoBuffer& in, StereoBuffer& out, int frames, int blockSize) {
  // out only grows to fit frames; in must already hold frames frames.
  if (out.frames() < frames) {
    out.resize(frames);
  }
  for (int at = 0; at < frames; at += blockSize) {
    // For example, 22050 frames in blocks of 256 gives 86 full blocks and a final block of 34.
    const int n = std::min(blockSize, frames - at);
    float* inputs[2] = {in.channel(0) + at, in.channel(1) + at};
    float* outputs[2] = {out.channel(0) + at, out.channel(1) + at};
    process(inputs, outputs, n);
  }
}

void Plugin::useRateSensitiveSettings() {
  // EQ 2: 150 Hz, +12 dB, 0.5 octave; EQ 3: 1900 Hz, +20 dB, 0.3 octave.
  setParameter(5, 0.3097f);
  setParameter(6, 0.6667f);
  setParameter(7, 0.1f);
  setParameter(8, 0.6611f);
  setParameter(9, 0.7778f);
  setParameter(10, 0.06f);
}

// --- Checks ---------------------------------------------------------------------------------------

double Extent::rms() const { return count > 0 ? std::sqrt(sumSquares / static_cast<double>(count)) : 0.0; }

// The 1e-30 floor turns silence into -600 dB instead of -infinity.
double Extent::rmsDb() const { return 20.0 * std::log10(std::max(rms(), 1e-30)); }

double Extent::peakDb() const { return 20.0 * std::log10(std::max(static_cast<double>(peak), 1e-30)); }

Extent measure(const float* samples, int from, int to, float bound) {
  Extent extent;
  for (int i = from; i < to; ++i) {
    const float s = samples[i];
    // A bad sample is left out of peak, RMS and count; only the first one is recorded.
    if (!std::isfinite(s) || std::fabs(s) >= bound) {
      if (extent.finite) {
        extent.finite = false;
        extent.firstBad = i;
        extent.firstBadValue = s;
      }
      continue;
    }
    extent.peak = std::max(extent.peak, std::fabs(s));
    extent.sumSquares += static_cast<double>(s) * s;
    ++extent.count;
  }
  return extent;
}

// If both channels hold bad samples, the left channel's is reported, even when the right channel's
// occurs earlier. Squares and counts are pooled, so rms() covers both channels together.
Extent measure(const StereoBuffer& buffer, int from, int to, float bound) {
  Extent left = measure(buffer.channel(0), from, to, bound);
  const Extent right = measure(buffer.channel(1), from, to, bound);
  if (left.finite && !right.finite) {
    left.finite = false;
    left.firstBad = right.firstBad;
    left.firstBadValue = right.firstBadValue;
  }
  left.peak = std::max(left.peak, right.peak);
  left.sumSquares += right.sumSquares;
  left.count += right.count;
  return left;
}

::testing::AssertionResult sane(const StereoBuffer& buffer, int from, int to, float bound) {
  counted(true);
  for (int c = 0; c < 2; ++c) {
    const Extent extent = measure(buffer.channel(c), from, to, bound);
    if (!extent.finite) {
      return ::testing::AssertionFailure() << "channel " << c << " frame " << extent.firstBad << " is "
                                           << extent.firstBadValue << " (finite and below " << bound
                                           << " expected; frames " << from << ".." << to << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameChannel(const float* reference, const float* output, int from, int to,
                                       float tolerance) {
  // peak starts at 1, so the limit is absolute for quiet references. With tolerance 1e-4, a
  // reference peak of 0.5 gives a limit of 1e-4, and a peak of 3 gives 3e-4.
  float peak = 1.0f;
  for (int i = from; i < to; ++i) {
    peak = std::max(peak, std::fabs(reference[i]));
  }
  const float limit = tolerance * peak;
  float worst = 0.0f;
  int worstAt = -1;
  for (int i = from; i < to; ++i) {
    const float difference = std::fabs(reference[i] - output[i]);
    // The negated test makes a NaN difference become the worst; worst <= limit is then false, so
    // the comparison fails. An empty range has worst 0 and passes.
    if (!(difference <= worst)) {
      worst = difference;
      worstAt = i;
    }
  }
  if (worst <= limit) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "frame " << worstAt << ": " << output[worstAt] << " where the reference has "
                                       << reference[worstAt] << " (difference " << worst << ", allowed " << limit
                                       << "; frames " << from << ".." << to << ")";
}

::testing::AssertionResult sameAudio(const StereoBuffer& reference, const StereoBuffer& output, int from, int to,
                                     float tolerance) {
  counted(true);
  for (int c = 0; c < 2; ++c) {
    ::testing::AssertionResult result = sameChannel(reference.channel(c), output.channel(c), from, to, tolerance);
    if (!result) {
      return ::testing::AssertionFailure() << "channel " << c << ": " << result.message();
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult audible(const StereoBuffer& buffer, int from, int to, double minDb) {
  counted(true);
  for (int c = 0; c < 2; ++c) {
    const Extent extent = measure(buffer.channel(c), from, to);
    // The negated comparison makes a NaN level fail; samples that measure rejects do not count
    // towards the RMS.
    if (!(extent.rmsDb() >= minDb)) {
      return ::testing::AssertionFailure() << "channel " << c << " RMS " << extent.rmsDb() << " dBFS, below "
                                           << minDb << " dBFS (frames " << from << ".." << to << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult quiet(const StereoBuffer& buffer, int from, int to, double maxDb) {
  counted(true);
  for (int c = 0; c < 2; ++c) {
    const Extent extent = measure(buffer.channel(c), from, to);
    // Any bad sample fails the check even when the peak of the good samples is low.
    if (!extent.finite || !(extent.peakDb() < maxDb)) {
      return ::testing::AssertionFailure() << "channel " << c << " peak " << extent.peakDb() << " dBFS, not below "
                                           << maxDb << " dBFS (frames " << from << ".." << to << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// Rounds to the nearest frame: 0.5 s at 44100 Hz gives 22050, and kSettleSeconds at 44100 Hz gives
// 13230.
int framesOf(double seconds, double rate) { return static_cast<int>(std::lround(seconds * rate)); }

StereoBuffer testSignal(int frames, double rate, std::uint64_t seed, double level) {
  StereoBuffer buffer(frames);
  // A fresh generator starts at frame 0, so the same seed and rate always give the same buffer.
  TestSignal signal(rate, level, seed);
  signal.fill(buffer, 0, frames);
  return buffer;
}

}  // namespace kestrum::suite
