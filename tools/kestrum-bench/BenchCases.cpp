#include "kestrum-bench/BenchCases.h"

#include "kestrum-host/CommandLine.h"
#include "kestrum-host/ParameterValue.h"

namespace kestrum::bench {

const std::vector<BenchCase>& benchCases() {
  // "Soft" has the longest RMS window of the models (0.199 s against Classic's 0.0186 s): if the
  // cost followed the window, it would show here.
  static const std::vector<BenchCase> cases{
      {"default", "-12 dBFS sines + noise", Stimulus::Music, nullptr, false, false},
      {"silence", "silence", Stimulus::Silence, nullptr, false, false},
      {"square", "0 dBFS square, 100 Hz", Stimulus::Square, nullptr, false, false},
      {"soft", "-12 dBFS sines + noise", Stimulus::Music, "Soft", false, false},
      {"mono", "-12 dBFS sines + noise, mono", Stimulus::Music, nullptr, true, false},
      {"flat", "silence after 2 s of 0 dBFS square", Stimulus::Square, nullptr, false, true},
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
