// Today's sound, kept: short renders of the built plug-in through its entry, made the same way
// by the generator (make_reference_renders) and by the suite that compares a build against the
// renders stored in tests/data/reference-renders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/PluginInstance.h"

namespace kestrum::reference {

// One render: a factory program at a rate, with mono (one buffer on both inputs) or stereo input.
// Every render runs the same automation (see automationOf), on the band named here: that band's
// gain starts at exactly 0 dB and is switched to a boost and back mid-stream.
struct ReferenceCase {
  const char* program;
  const char* file;  // stem of the .raw file
  int sampleRate;
  int inputChannels;  // 1 or 2
  const char* switchedGain;  // "EQ n Gain"
  // Largest difference a build may show against the stored render, in float steps of the local
  // level (see levelSteps); 0: bit-identical. A change that alters the sound on purpose raises a
  // case's figure here and says why beside it.
  double toleratedSteps;
};

const std::vector<ReferenceCase>& referenceCases();

// A parameter change the render makes before the block that starts at frame.
struct Automation {
  long long frame;  // 0: before processing starts
  std::string parameter;
  float value;
};
std::vector<Automation> automationOf(const ReferenceCase& item);
long long inputFramesOf(const ReferenceCase& item);
// What the index says of a case's automation, in seconds and display units.
std::string automationText(const ReferenceCase& item);

constexpr std::uint32_t kNoiseSeed = 1;
// Blocks cycle through these sizes (the largest is the announced block size), so state that
// crosses a block's edge is compared at many positions.
const std::vector<int>& blockSizePattern();

// The deterministic input (integer arithmetic only, the same on every platform), interleaved.
std::vector<float> inputSignal(const ReferenceCase& item);

// Renders the case through a fresh instance: interleaved output, one channel for mono input (the
// two outputs must then be identical; throws host::HostError otherwise), two for stereo.
std::vector<float> render(const host::PluginLibrary& library, const ReferenceCase& item);

// Float32 little-endian without a header.
std::string rawPath(const std::string& directory, const ReferenceCase& item);
void writeRaw(const std::string& path, const std::vector<float>& samples);  // throws host::HostError
std::vector<float> readRaw(const std::string& path);                        // throws host::HostError

// Distance in float steps: how many representable floats lie between a and b (+0 and -0 are the
// same; a NaN is infinitely far).
std::int64_t floatSteps(float a, float b);

// The difference between rendered and stored sample i (interleaved, channels wide) in float
// steps of the stored signal's level around it: the largest magnitude of its channel within
// +-window frames. Near a zero crossing a tiny difference spans many steps of the sample itself
// but not of the signal a listener hears; 0 only when the samples are equal.
double levelSteps(const std::vector<float>& rendered, const std::vector<float>& stored, std::size_t i,
                  int channels, std::size_t window);

}  // namespace kestrum::reference
