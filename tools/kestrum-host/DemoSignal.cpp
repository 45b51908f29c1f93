#include "kestrum-host/DemoSignal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace kestrum::cli {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBeatSeconds = 0.5;  // 120 beats per minute
constexpr double kEighthSeconds = kBeatSeconds / 2.0;
constexpr int kEighthsPerBar = 8;
constexpr double kBarSeconds = kEighthSeconds * kEighthsPerBar;
// Every note ends with this fade, and so does the demo, so nothing clicks.
constexpr double kReleaseSeconds = 0.012;

// One bar of the progression: the bass root and the chord above it, as MIDI note numbers.
struct Bar {
  int bassRoot;
  std::array<int, 3> chord;
};
constexpr Bar kProgression[] = {
    {33, {57, 60, 64}},  // A minor
    {29, {57, 60, 65}},  // F major
    {36, {55, 60, 64}},  // C major
    {31, {55, 59, 62}},  // G major
};

// The bass line over each bar's root, one entry per eighth note, in semitones.
constexpr int kBassLine[kEighthsPerBar] = {0, 0, 12, 0, 7, 0, 12, 10};
// Eighths of the bar on which the chord is struck and the kick drum hits.
constexpr int kChordEighths[] = {2, 6};
constexpr int kKickEighths[] = {0, 4};
// Where each chord tone sits, from -1 (left) to 1 (right).
constexpr double kChordPans[] = {-0.7, 0.1, 0.7};

constexpr int kBassHarmonics = 12;
constexpr int kChordHarmonics = 6;
constexpr double kChordDetune = 0.003;  // the two voices of a chord tone, +-5 cents apart

double midiFrequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Attack ramp, exponential decay, and a short fade before the note's end.
double envelope(double t, double attack, double decay, double length) {
  if (t < 0.0 || t >= length) {
    return 0.0;
  }
  double level = std::min(1.0, t / attack) * std::exp(-t / decay);
  if (t > length - kReleaseSeconds) {
    level *= (length - t) / kReleaseSeconds;
  }
  return level;
}

// Adds one note to the stereo buffers at its time; shape(t) gives the mono sample t seconds in.
template <typename Shape>
void addNote(std::vector<double>& left, std::vector<double>& right, double sampleRate, double start, double length,
             double pan, double gain, Shape shape) {
  // Constant-power pan.
  const double angle = (pan + 1.0) * kPi / 4.0;
  const double leftGain = gain * std::cos(angle);
  const double rightGain = gain * std::sin(angle);
  const auto first = static_cast<std::size_t>(std::ceil(start * sampleRate));
  const auto last = std::min(left.size(), static_cast<std::size_t>(std::ceil((start + length) * sampleRate)));
  for (std::size_t i = first; i < last; ++i) {
    const double sample = shape(static_cast<double>(i) / sampleRate - start);
    left[i] += leftGain * sample;
    right[i] += rightGain * sample;
  }
}

// A plucked string: bright at first, the upper harmonics dying away faster than the fundamental.
double pluckedBass(double t, double frequency, double nyquist) {
  double sum = 0.0;
  for (int k = 1; k <= kBassHarmonics && k * frequency < nyquist; ++k) {
    sum += std::sin(2.0 * kPi * k * frequency * t) * std::exp(-t * 4.0 * k) / k;
  }
  return sum * envelope(t, 0.003, 0.4, kEighthSeconds);
}

// A chord tone: two slightly detuned sawtooth-like voices, struck and left to decay.
double chordTone(double t, double frequency, double nyquist) {
  double sum = 0.0;
  for (const double detune : {1.0 - kChordDetune, 1.0 + kChordDetune}) {
    for (int k = 1; k <= kChordHarmonics && k * frequency * detune < nyquist; ++k) {
      sum += std::sin(2.0 * kPi * k * frequency * detune * t) / k;
    }
  }
  return 0.5 * sum * envelope(t, 0.006, 0.22, 3.0 * kEighthSeconds);
}

// A kick drum: a sine falling from 120 Hz to 45 Hz within a few tens of milliseconds.
double kickDrum(double t) {
  constexpr double kHigh = 120.0, kLow = 45.0, kSweep = 0.03;
  const double phase = 2.0 * kPi * (kLow * t + (kHigh - kLow) * kSweep * (1.0 - std::exp(-t / kSweep)));
  return std::sin(phase) * envelope(t, 0.001, 0.12, kBeatSeconds);
}

// Notes struck before loudFrom are played softly, the rest hard.
void addBar(std::vector<double>& left, std::vector<double>& right, double sampleRate, double barStart,
            const Bar& bar, double loudFrom) {
  const double nyquist = sampleRate / 2.0;
  const auto velocity = [loudFrom](double start) { return start < loudFrom ? kDemoSoftVelocity : 1.0; };
  for (int eighth = 0; eighth < kEighthsPerBar; ++eighth) {
    const double start = barStart + eighth * kEighthSeconds;
    const double frequency = midiFrequency(bar.bassRoot + kBassLine[eighth]);
    addNote(left, right, sampleRate, start, kEighthSeconds, 0.0, 0.55 * velocity(start),
            [=](double t) { return pluckedBass(t, frequency, nyquist); });
  }
  for (const int eighth : kChordEighths) {
    const double start = barStart + eighth * kEighthSeconds;
    for (std::size_t tone = 0; tone < bar.chord.size(); ++tone) {
      const double frequency = midiFrequency(bar.chord[tone]);
      addNote(left, right, sampleRate, start, 3.0 * kEighthSeconds, kChordPans[tone], 0.22 * velocity(start),
              [=](double t) { return chordTone(t, frequency, nyquist); });
    }
  }
  for (const int eighth : kKickEighths) {
    const double start = barStart + eighth * kEighthSeconds;
    addNote(left, right, sampleRate, start, kBeatSeconds, 0.0, 0.45 * velocity(start), kickDrum);
  }
}

// Scales to the demo's peak and fades the very end, interleaving as it goes.
std::vector<float> finish(const std::vector<double>& left, const std::vector<double>& right, double sampleRate) {
  double peak = 0.0;
  for (std::size_t i = 0; i < left.size(); ++i) {
    peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
  }
  const double scale = peak > 0.0 ? kDemoPeak / peak : 0.0;
  const double fadeFrames = std::max(1.0, kReleaseSeconds * sampleRate);
  std::vector<float> interleaved(2 * left.size());
  for (std::size_t i = 0; i < left.size(); ++i) {
    const double fade = std::min(1.0, static_cast<double>(left.size() - 1 - i) / fadeFrames);
    interleaved[2 * i] = static_cast<float>(left[i] * scale * fade);
    interleaved[2 * i + 1] = static_cast<float>(right[i] * scale * fade);
  }
  return interleaved;
}

}  // namespace

std::vector<float> makeDemoSignal(double sampleRate, double seconds) {
  const auto frames = static_cast<std::size_t>(std::llround(std::max(0.0, seconds) * sampleRate));
  std::vector<double> left(frames), right(frames);
  const std::size_t progressionBars = sizeof kProgression / sizeof kProgression[0];
  for (std::size_t bar = 0; bar * kBarSeconds < seconds; ++bar) {
    addBar(left, right, sampleRate, bar * kBarSeconds, kProgression[bar % progressionBars], seconds / 2.0);
  }
  return finish(left, right, sampleRate);
}

}  // namespace kestrum::cli
