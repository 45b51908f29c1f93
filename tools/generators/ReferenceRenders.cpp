#include "generators/ReferenceRenders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "common/VendorCalls.h"
#include "frame/DAEffectX.h"
#include "host/HostCallback.h"
#include "host/HostError.h"

namespace kestrum::reference {
namespace {

using host::HostError;
using host::PluginInstance;

constexpr double kSeconds = 0.25;  // the first 70 ms are the effect's muted start
constexpr float kZeroDecibels = 0.5f;  // gains: (x - 0.5) * 72 dB
constexpr float kBoost = 0.625f;       // +9 dB
constexpr float kDrive = 0.85f;        // +25.2 dB

// Where the mid-stream changes fall, in seconds, and in this order: a band switches at once
// while the signal flows (first during the start's fade-in, then at full level); Drive fades
// out for 70 ms, switches at silence and fades in for 50 ms, before the render ends.
constexpr double kBandOnAt = 0.080;
constexpr double kBandOffAt = 0.120;
constexpr double kDriveAt = 0.140;

long long frameAt(const ReferenceCase& item, double seconds) { return std::llround(seconds * item.sampleRate); }

VstInt32 parameterIndex(const PluginInstance& plugin, const std::string& name) {
  for (VstInt32 i = 0; i < plugin.effect()->numParams; ++i) {
    if (plugin.parameterName(i) == name) return i;
  }
  throw HostError("the plug-in has no parameter \"" + name + "\"");
}

void selectProgram(const PluginInstance& plugin, const std::string& name) {
  for (VstInt32 i = 0; i < plugin.effect()->numPrograms; ++i) {
    if (plugin.programName(i) == name) {
      plugin.setProgram(i);
      return;
    }
  }
  throw HostError("the plug-in has no program \"" + name + "\"");
}

// A parabola per half cycle of a 32-bit phase: a sine with weak odd harmonics, in [-2^28, 2^28].
std::int64_t parabola(std::uint32_t phase) {
  const std::int64_t x = static_cast<std::int32_t>(phase) / 65536;  // -32768..32767
  return x * (32768 - (x < 0 ? -x : x));
}

std::uint32_t phaseStep(int hertz, int sampleRate) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(hertz) << 32) / static_cast<std::uint64_t>(sampleRate));
}

}  // namespace

const std::vector<ReferenceCase>& referenceCases() {
  // Default has every band at exactly 0 dB; Tube EQ boosts band 1 and mixes in the dry signal;
  // Magic Dust EQ has every band active (but the switched one); Guitar Amp C mixes in more dry.
  // Default's renders may differ by a float step of the level: its 0 dB bands are skipped since
  // the renders were made, and a computed 0 dB band was the identity only to within rounding
  // (about 1e-16 of the signal, which circulated through its feedback).
  // clang-format off
  static const std::vector<ReferenceCase> cases = {
      {"Default",       "default-44100-mono",       44100,  1, "EQ 2 Gain", 1},
      {"Default",       "default-44100-stereo",     44100,  2, "EQ 2 Gain", 1},
      {"Default",       "default-96000-mono",       96000,  1, "EQ 2 Gain", 1},
      {"Default",       "default-96000-stereo",     96000,  2, "EQ 2 Gain", 1},
      {"Default",       "default-192000-mono",      192000, 1, "EQ 2 Gain", 1},
      {"Default",       "default-192000-stereo",    192000, 2, "EQ 2 Gain", 1},
      {"Tube EQ",       "tube-eq-44100-mono",       44100,  1, "EQ 3 Gain", 0},
      {"Tube EQ",       "tube-eq-44100-stereo",     44100,  2, "EQ 3 Gain", 0},
      {"Tube EQ",       "tube-eq-96000-mono",       96000,  1, "EQ 3 Gain", 0},
      {"Tube EQ",       "tube-eq-96000-stereo",     96000,  2, "EQ 3 Gain", 0},
      {"Tube EQ",       "tube-eq-192000-mono",      192000, 1, "EQ 3 Gain", 0},
      {"Tube EQ",       "tube-eq-192000-stereo",    192000, 2, "EQ 3 Gain", 0},
      {"Magic Dust EQ", "magic-dust-eq-44100-mono",   44100,  1, "EQ 4 Gain", 0},
      {"Magic Dust EQ", "magic-dust-eq-44100-stereo", 44100,  2, "EQ 4 Gain", 0},
      {"Magic Dust EQ", "magic-dust-eq-96000-mono",   96000,  1, "EQ 4 Gain", 0},
      {"Magic Dust EQ", "magic-dust-eq-96000-stereo", 96000,  2, "EQ 4 Gain", 0},
      {"Magic Dust EQ", "magic-dust-eq-192000-mono",  192000, 1, "EQ 4 Gain", 0},
      {"Magic Dust EQ", "magic-dust-eq-192000-stereo",192000, 2, "EQ 4 Gain", 0},
      {"Guitar Amp C",  "guitar-amp-c-44100-mono",    44100,  1, "EQ 1 Gain", 0},
      {"Guitar Amp C",  "guitar-amp-c-44100-stereo",  44100,  2, "EQ 1 Gain", 0},
      {"Guitar Amp C",  "guitar-amp-c-96000-mono",    96000,  1, "EQ 1 Gain", 0},
      {"Guitar Amp C",  "guitar-amp-c-96000-stereo",  96000,  2, "EQ 1 Gain", 0},
      {"Guitar Amp C",  "guitar-amp-c-192000-mono",   192000, 1, "EQ 1 Gain", 0},
      {"Guitar Amp C",  "guitar-amp-c-192000-stereo", 192000, 2, "EQ 1 Gain", 0},
  };
  // clang-format on
  return cases;
}

std::vector<Automation> automationOf(const ReferenceCase& item) {
  return {{0, item.switchedGain, kZeroDecibels},
          {frameAt(item, kBandOnAt), item.switchedGain, kBoost},
          {frameAt(item, kBandOffAt), item.switchedGain, kZeroDecibels},
          {frameAt(item, kDriveAt), "Drive", kDrive}};
}

long long inputFramesOf(const ReferenceCase& item) { return frameAt(item, kSeconds); }

std::string automationText(const ReferenceCase& item) {
  const std::string band = item.switchedGain;
  char text[256];
  std::snprintf(text, sizeof text,
                "%s 0.5 (0 dB) from the start, 0.625 (+9 dB) at %.3f s, 0.5 (0 dB) again at %.3f s; "
                "Drive 0.85 (+25.2 dB) at %.3f s",
                band.c_str(), kBandOnAt, kBandOffAt, kDriveAt);
  return text;
}

const std::vector<int>& blockSizePattern() {
  static const std::vector<int> sizes = {512, 37, 256, 1, 300};
  return sizes;
}

std::vector<float> inputSignal(const ReferenceCase& item) {
  // Per channel two partials and a faint noise, rising from about -20 dBFS to -1 dBFS through
  // the render so the stages saturate more and more. Integers up to here, one rounding to float.
  struct Voice {
    int low, high;
    std::uint32_t noise;
  };
  const Voice voices[2] = {{110, 2750, 0x1234567u}, {165, 4100, 0x89abcdeu}};
  const long long frames = inputFramesOf(item);
  std::vector<float> samples;
  samples.reserve(static_cast<std::size_t>(frames * item.inputChannels));
  std::uint32_t lowPhase[2] = {0, 0}, highPhase[2] = {0, 0}, noise[2] = {voices[0].noise, voices[1].noise};
  for (long long i = 0; i < frames; ++i) {
    const std::int64_t envelope = 410 + 3276 * i / frames;  // of 4096
    for (int c = 0; c < item.inputChannels; ++c) {
      noise[c] = noise[c] * 1664525u + 1013904223u;
      const std::int64_t partials = 3 * parabola(lowPhase[c]) + parabola(highPhase[c]);  // |.| <= 2^30
      const std::int64_t value = partials * envelope + static_cast<std::int64_t>(static_cast<std::int32_t>(noise[c])) * 4;
      samples.push_back(static_cast<float>(static_cast<double>(value) * (1.0 / 4398046511104.0)));  // 2^-42
      lowPhase[c] += phaseStep(voices[c].low, item.sampleRate);
      highPhase[c] += phaseStep(voices[c].high, item.sampleRate);
    }
  }
  return samples;
}

std::vector<float> render(const host::PluginLibrary& library, const ReferenceCase& item) {
  host::HostCallback host;
  PluginInstance plugin(library, host);
  const std::vector<int>& sizes = blockSizePattern();
  const int largest = *std::max_element(sizes.begin(), sizes.end());
  plugin.open();
  plugin.dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(item.sampleRate));
  plugin.dispatch(effSetBlockSize, 0, largest);
  selectProgram(plugin, item.program);
  if (plugin.dispatch(effVendorSpecific, VendorCalls::kFixNoiseSeed, kNoiseSeed) != 1) {
    throw HostError("the plug-in did not take the fixed noise seed; its renders would differ every time");
  }
  std::vector<Automation> changes = automationOf(item);
  std::vector<VstInt32> indices;
  for (const Automation& change : changes) indices.push_back(parameterIndex(plugin, change.parameter));

  const std::vector<float> input = inputSignal(item);
  const long long frames = inputFramesOf(item);
  const int channels = item.inputChannels;
  std::vector<float> inLeft(largest), inRight(largest), outLeft(largest), outRight(largest);
  std::vector<float> output;
  output.reserve(static_cast<std::size_t>(frames * channels));
  plugin.dispatch(effMainsChanged, 0, 1);
  std::size_t nextChange = 0;
  std::size_t nextSize = 0;
  for (long long done = 0; done < frames;) {
    while (nextChange < changes.size() && changes[nextChange].frame <= done) {
      plugin.setParameter(indices[nextChange], changes[nextChange].value);
      ++nextChange;
    }
    // A block ends early where a change falls, so every change lands on its frame.
    long long length = std::min<long long>(sizes[nextSize++ % sizes.size()], frames - done);
    if (nextChange < changes.size()) length = std::min(length, changes[nextChange].frame - done);
    for (long long i = 0; i < length; ++i) {
      inLeft[i] = input[(done + i) * channels];
      inRight[i] = input[(done + i) * channels + channels - 1];
    }
    std::fill(outLeft.begin(), outLeft.end(), 0.0f);
    std::fill(outRight.begin(), outRight.end(), 0.0f);
    // Mono input is one buffer on both inputs, which is how a host asks for the mono path.
    float* inputs[] = {inLeft.data(), channels == 1 ? inLeft.data() : inRight.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    plugin.processReplacing(inputs, outputs, static_cast<VstInt32>(length));
    for (long long i = 0; i < length; ++i) {
      if (channels == 1 && floatSteps(outLeft[i], outRight[i]) != 0) {
        throw HostError(std::string(item.file) + ": mono input, yet the outputs differ at frame " +
                        std::to_string(done + i));
      }
      output.push_back(outLeft[i]);
      if (channels == 2) output.push_back(outRight[i]);
    }
    done += length;
  }
  plugin.dispatch(effMainsChanged, 0, 0);
  plugin.close();
  return output;
}

std::string rawPath(const std::string& directory, const ReferenceCase& item) {
  return directory + "/" + item.file + ".raw";
}

// Our targets are all little-endian (x86, x86-64): the bytes go as they are in memory.
void writeRaw(const std::string& path, const std::vector<float>& samples) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
  if (!file) throw HostError("cannot write " + path);
}

std::vector<float> readRaw(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw HostError("cannot read " + path);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (bytes.size() % sizeof(float) != 0) throw HostError(path + " is not whole float32 samples");
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), bytes.size());
  return samples;
}

std::int64_t floatSteps(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<std::int64_t>::max();
  // Sign and magnitude to one ordered integer line: -0 and +0 meet at 0.
  const auto ordered = [](float value) {
    std::int32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits < 0 ? -static_cast<std::int64_t>(bits & 0x7fffffff) : static_cast<std::int64_t>(bits);
  };
  const std::int64_t distance = ordered(a) - ordered(b);
  return distance < 0 ? -distance : distance;
}

double levelSteps(const std::vector<float>& rendered, const std::vector<float>& stored, std::size_t i,
                  int channels, std::size_t window) {
  const std::int64_t steps = floatSteps(rendered[i], stored[i]);
  if (steps == 0) return 0.0;
  if (steps == std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<double>::infinity();
  const std::size_t frame = i / channels, frames = stored.size() / channels, channel = i % channels;
  float level = std::fabs(stored[i]);
  for (std::size_t f = frame > window ? frame - window : 0; f <= std::min(frames - 1, frame + window); ++f)
    level = std::max(level, std::fabs(stored[f * channels + channel]));
  const float step = std::nextafter(level, std::numeric_limits<float>::infinity()) - level;
  return std::fabs(static_cast<double>(rendered[i]) - stored[i]) / step;
}

}  // namespace kestrum::reference
