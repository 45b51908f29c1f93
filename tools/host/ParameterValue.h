// Parameter values as a person writes them on the command line ("Drive=6dB", "Dry Gain=off",
// "EQ 1 Q=0.25"), and the search that turns a value in display units into the normalised value
// whose display shows it. Nothing here talks to a plug-in: the search asks a function.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kestrum::cli {

// A value either normalised (0..1, sent as it is) or in the parameter's display units.
struct ParameterValue {
  enum class Kind { Normalised, DisplayUnits };
  Kind kind = Kind::Normalised;
  // For display units "off" is minus infinity, below every number, as the displays have it.
  double number = 0.0;
  // The unit as written ("dB", "Hz", "oct"); empty for normalised values and for "off".
  std::string unit;
};

// "0.5" (normalised), "6dB", "-3.5 dB", "1,5oct", "1000Hz", "off" (any case).
// A number without a unit must lie in 0..1. Throws UsageError.
ParameterValue parseParameterValue(const std::string& text);

// One --param option: "NAME=VALUE", split at the first '=' and trimmed.
struct ParameterAssignment {
  std::string name;
  std::string valueText;
  ParameterValue value;
};
ParameterAssignment parseParameterAssignment(const std::string& text);

// A display text as a number: "6.00", "-36,00", "1222"; "Off" (any case) is minus infinity.
// Either '.' or ',' separates the decimals, whatever the locale. Nothing else is a number.
std::optional<double> parseDisplayNumber(const std::string& display);

// Letters compared without case, surrounding blanks ignored: how names and units are matched.
bool sameWords(const std::string& a, const std::string& b);
std::string trimmed(const std::string& text);

// The parameter's display, as a number, when it is set to a normalised value.
using DisplayProbe = std::function<double(float normalised)>;

// The normalised value whose display shows target, for a display that never falls as the
// value rises. Where a stretch of values all show the target, answers its middle (or the end
// of the range it touches), so "6dB" lands on 6 dB rather than on the first value rounding to
// it; where none shows it exactly, the nearer of the two neighbouring values. Answers nothing
// when target lies outside what 0 and 1 show.
std::optional<float> findNormalisedValue(const DisplayProbe& display, double target);

}  // namespace kestrum::cli
