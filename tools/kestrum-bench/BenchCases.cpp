#include "kestrum-bench/BenchCases.h"

#include "host/CommandLine.h"
#include "host/ParameterValue.h"

namespace kestrum::bench {
namespace {

// An EQ gain's normalized value: (x - 0.5) * 72 dB.
constexpr float bandGain(float decibels) { return 0.5f + decibels / 72.0f; }

}  // namespace

const std::vector<BenchCase>& benchCases() {
  // "Soft" has the longest RMS window of the models (0.199 s against Classic's 0.0186 s): if the
  // cost followed the window, it would show here.
  static const std::vector<BenchCase> cases{
      {"default", "-12 dBFS sines + noise", Stimulus::Music, nullptr, false, false, false},
      {"silence", "silence", Stimulus::Silence, nullptr, false, false, false},
      {"square", "0 dBFS square, 100 Hz", Stimulus::Square, nullptr, false, false, false},
      {"soft", "-12 dBFS sines + noise", Stimulus::Music, "Soft", false, false, false},
      {"mono", "-12 dBFS sines + noise, mono", Stimulus::Music, nullptr, true, false, false},
      {"change", "-12 dBFS sines + noise, Drive +-6 dB every 100 ms", Stimulus::Music, nullptr, false, false, true},
      {"flat", "silence after 2 s of 0 dBFS square", Stimulus::Square, nullptr, false, true, false},
      // The Default program's bands sit at exactly 0 dB, one octave wide; here every one boosts.
      {"eq", "-12 dBFS sines + noise, every EQ band +3..+6 dB, 1 octave", Stimulus::Music, nullptr, false, false,
       false,
       {{"EQ 1 Gain", bandGain(6.0f)}, {"EQ 2 Gain", bandGain(3.0f)}, {"EQ 3 Gain", bandGain(4.5f)},
        {"EQ 4 Gain", bandGain(6.0f)}}},
      {"band", "-12 dBFS sines + noise, EQ 2 0 <-> +6 dB every 100 ms", Stimulus::Music, nullptr, false, false,
       false, {}, {"EQ 2 Gain", bandGain(6.0f)}},
  };
  return cases;
}

std::string caseNameList() {
  std::string list;
  for (const BenchCase& benchCase : benchCases()) {
    list += (list.empty() ? "" : ", ") + std::string(benchCase.name);
  }
  return list;
}

const BenchCase& findCase(const std::string& name) {
  for (const BenchCase& benchCase : benchCases()) {
    if (cli::sameWords(benchCase.name, name)) {
      return benchCase;
    }
  }
  throw cli::UsageError("no case named '" + name + "'; the cases are " + caseNameList());
}

}  // namespace kestrum::bench
