#include "host/ParameterValue.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "host/CommandLine.h"

namespace kestrum::cli {
namespace {

constexpr double kOff = -std::numeric_limits<double>::infinity();

// Finer than any plug-in can tell apart: a float near 1 has steps of 6e-8.
constexpr double kSearchResolution = 1e-9;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

struct NumberPrefix {
  double value = 0.0;
  std::size_t length = 0;  // characters taken; 0 when the text does not start with a number
};

// A decimal number at the start of text, with an optional sign and '.' or ',' for the
// decimal point; from_chars keeps it independent of the C locale.
NumberPrefix readNumber(const std::string& text) {
  std::size_t start = 0;
  if (!text.empty() && text[0] == '+') {
    start = 1;
  }
  std::size_t end = start;
  if (end < text.size() && text[end] == '-' && start == 0) {
    ++end;
  }
  bool digits = false;
  bool point = false;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
    } else if ((c == '.' || c == ',') && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) {
    return {};
  }
  std::string number = text.substr(start, end - start);
  std::replace(number.begin(), number.end(), ',', '.');
  NumberPrefix prefix;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), prefix.value);
  if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
    return {};
  }
  prefix.length = end;
  return prefix;
}

bool isOff(const std::string& text) { return sameWords(text, "off"); }

// Where a condition on the value starts to hold: below is the last value searched where it
// does not, first the first where it does.
struct Boundary {
  float below;
  float first;
};

// Given that holds is false at low and true at high, and never false again once true.
// Works on floats, as the values reach the effect, down to adjacent floats or kSearchResolution.
Boundary boundaryOf(const std::function<bool(float)>& holds, float low, float high) {
  while (high - low > kSearchResolution) {
    const float middle = low + (high - low) / 2.0f;
    if (middle <= low || middle >= high) {
      break;
    }
    (holds(middle) ? high : low) = middle;
  }
  return {low, high};
}

}  // namespace

std::string trimmed(const std::string& text) {
  const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
  return first < last ? std::string(first, last) : std::string();
}

bool sameWords(const std::string& a, const std::string& b) {
  const std::string left = trimmed(a);
  const std::string right = trimmed(b);
  return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

ParameterValue parseParameterValue(const std::string& text) {
  const std::string value = trimmed(text);
  ParameterValue parsed;
  if (isOff(value)) {
    parsed.kind = ParameterValue::Kind::DisplayUnits;
    parsed.number = kOff;
    return parsed;
  }
  const NumberPrefix number = readNumber(value);
  if (number.length == 0) {
    throw UsageError("'" + value + "' is not a value: write a number 0..1, a number with the unit (6dB), or off");
  }
  parsed.number = number.value;
  parsed.unit = trimmed(value.substr(number.length));
  if (!parsed.unit.empty()) {
    if (!std::all_of(parsed.unit.begin(), parsed.unit.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '%'; })) {
      throw UsageError("the unit after the number must be letters, like dB, Hz or oct");
    }
    parsed.kind = ParameterValue::Kind::DisplayUnits;
    return parsed;
  }
  if (parsed.number < 0.0 || parsed.number > 1.0) {
    throw UsageError("a value without a unit is normalised and lies in 0..1;"
                     " add the unit for a value as displayed (6dB, 1000Hz)");
  }
  return parsed;
}

ParameterAssignment parseParameterAssignment(const std::string& text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) {
    throw UsageError("--param needs NAME=VALUE, not '" + text + "'");
  }
  ParameterAssignment assignment;
  assignment.name = trimmed(text.substr(0, equals));
  assignment.valueText = trimmed(text.substr(equals + 1));
  if (assignment.name.empty()) {
    throw UsageError("--param '" + text + "' names no parameter");
  }
  try {
    assignment.value = parseParameterValue(assignment.valueText);
  } catch (const UsageError& error) {
    throw UsageError("--param '" + text + "': " + error.what());
  }
  return assignment;
}

std::optional<double> parseDisplayNumber(const std::string& display) {
  const std::string text = trimmed(display);
  if (isOff(text)) {
    return kOff;
  }
  const NumberPrefix number = readNumber(text);
  if (number.length == 0 || number.length != text.size()) {
    return std::nullopt;
  }
  return number.value;
}

std::optional<float> findNormalisedValue(const DisplayProbe& display, double target) {
  const double bottom = display(0.0f);
  const double top = display(1.0f);
  if (target < bottom || target > top) {
    return std::nullopt;
  }
  // The ends of the range show exactly what the parameter's law gives there.
  if (bottom == target) {
    return 0.0f;
  }
  if (top == target) {
    return 1.0f;
  }
  const Boundary reached = boundaryOf([&](float v) { return display(v) >= target; }, 0.0f, 1.0f);
  const double shown = display(reached.first);
  if (shown != target) {
    // No value shows it exactly: the display jumps over it between the two.
    const bool belowIsNearer = std::abs(display(reached.below) - target) < std::abs(shown - target);
    return belowIsNearer ? reached.below : reached.first;
  }
  const Boundary passed = boundaryOf([&](float v) { return display(v) > target; }, reached.first, 1.0f);
  const float middle = reached.first + (passed.first - reached.first) / 2.0f;
  return display(middle) == target ? middle : reached.first;
}

}  // namespace kestrum::cli
