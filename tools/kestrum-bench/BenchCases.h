// The situations kestrum-bench times, one table row each.
#pragma once

#include <string>
#include <vector>

namespace kestrum::bench {

// What plays into the effect.
enum class Stimulus {
  Music,    // mixed sines peaking at -12 dBFS and a little noise: a track at a sensible level
  Silence,  // digital zero from the start
  Square,   // a 0 dBFS square wave: the saturation driven as hard as an input can
};

// A parameter by the name the host shows, at a normalized value.
struct ParameterSetting {
  const char* parameter;
  float value;
};

struct BenchCase {
  const char* name;   // for --case
  const char* input;  // what the table says of the input
  Stimulus stimulus;
  // A saturation model to set through the program chunk; nullptr keeps the program's own.
  const char* model;
  // One buffer on both inputs: how a host asks for the effect's mono path.
  bool mono;
  // Silence after loud input, timed block by block: a cost that grows as filter states decay
  // (into denormal numbers) shows as later blocks taking longer than earlier ones.
  bool overTime;
  // Drive toggled by 6 dB every kChangeSeconds, as automation does: each change fades out,
  // switches and fades in, so the blocks of the switch show among the slowest.
  bool driveChanges;
  // Set on top of the program before playing.
  std::vector<ParameterSetting> settings = {};
  // Moved from the program's value to this setting and back every kChangeSeconds, as
  // automation does (parameter nullptr: nothing). An EQ band switched on and off this way
  // takes effect at once, without a fade.
  ParameterSetting switched = {nullptr, 0.0f};
};

constexpr double kChangeSeconds = 0.1;

// In the order the table lists them; every run uses the plug-in's first program, "Default".
const std::vector<BenchCase>& benchCases();

// By name, any case; throws cli::UsageError listing the names.
const BenchCase& findCase(const std::string& name);
std::string caseNameList();

}  // namespace kestrum::bench
