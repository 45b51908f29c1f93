// Values as written on the command line, display texts as numbers, and the search for the
// normalised value behind a display, against displays made here by the plug-in's own laws.
#include "host/ParameterValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "host/CommandLine.h"

namespace kestrum::cli {
namespace {

// The number that "Off" reads as, which sorts below every real display.
constexpr double kOff = -std::numeric_limits<double>::infinity();
// Parameter values are whole steps of one millionth, as in the plug-in.
constexpr double kSteps = 1000000.0;

// Rounds to the nearest millionth: 0.1234567 becomes 0.123457.
double stepped(float normalised) { return std::round(normalised * kSteps) / kSteps; }

// A display rounded to a number of decimals, parsed back as the host tool reads it.
double shown(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  // The displays made here are always numbers, so the result is read without a check.
  return *parseDisplayNumber(text);
}

// (x - 0.5) * 72 dB, two decimals.
double levelDisplay(float x) { return shown((stepped(x) - 0.5) * 72.0, 2); }
// 16..22000 Hz exponentially, no decimals.
double frequencyDisplay(float x) { return shown(22000.0 * std::pow(16.0 / 22000.0, 1.0 - stepped(x)), 0); }
// "Off" at 0, else (x - 0.5) * 96 dB.
double dryGainDisplay(float x) { return stepped(x) == 0.0 ? kOff : shown((stepped(x) - 0.5) * 96.0, 2); }

// A bare number is a normalised value; a number with a unit is in display units, with either
// decimal separator, a leading plus or no leading digit.
TEST(ParameterValueTest, ReadsNormalisedValuesUnitsAndOff) {
  const ParameterValue half = parseParameterValue("0.5");
  EXPECT_EQ(half.kind, ParameterValue::Kind::Normalised);
  EXPECT_EQ(half.number, 0.5);
  EXPECT_EQ(parseParameterValue("1").number, 1.0);
  EXPECT_EQ(parseParameterValue(" 0 ").number, 0.0);

  const struct {
    const char* text;
    double number;
    const char* unit;
  } withUnits[] = {
      {"6dB", 6.0, "dB"},     {"-3.5 dB", -3.5, "dB"}, {"+3dB", 3.0, "dB"},     {"1,5oct", 1.5, "oct"},
      {"1000Hz", 1000.0, "Hz"}, {"0.25 oct", 0.25, "oct"}, {"12 %", 12.0, "%"}, {".5dB", 0.5, "dB"},
  };
  for (const auto& expected : withUnits) {
    const ParameterValue value = parseParameterValue(expected.text);
    EXPECT_EQ(value.kind, ParameterValue::Kind::DisplayUnits) << expected.text;
    EXPECT_DOUBLE_EQ(value.number, expected.number) << expected.text;
    EXPECT_EQ(value.unit, expected.unit) << expected.text;
  }
  for (const char* off : {"off", "Off", " OFF "}) {
    const ParameterValue value = parseParameterValue(off);
    EXPECT_EQ(value.kind, ParameterValue::Kind::DisplayUnits) << off;
    EXPECT_EQ(value.number, kOff) << off;
    EXPECT_TRUE(value.unit.empty());
  }
}

TEST(ParameterValueTest, RejectsWhatIsNoValue) {
  // A bare number outside 0..1 is refused, and so are exponents, a doubled sign, a unit split by a
  // blank, extra characters after the unit and "off" misspelt.
  for (const char* wrong : {"", "dB", "six dB", "1.5", "-0.1", "2", "6d B1", "1.2.3dB", "6dB!", "--6dB", "+-6dB",
                            "1e3Hz", "offf"}) {
    EXPECT_THROW(parseParameterValue(wrong), UsageError) << "'" << wrong << "'";
  }
}

TEST(ParameterValueTest, SplitsAssignmentsAtTheFirstEquals) {
  const ParameterAssignment eq = parseParameterAssignment(" EQ 2 Freq = 1000Hz ");
  EXPECT_EQ(eq.name, "EQ 2 Freq");
  EXPECT_EQ(eq.valueText, "1000Hz");
  EXPECT_EQ(eq.value.number, 1000.0);
  EXPECT_EQ(parseParameterAssignment("Dry Gain=off").value.number, kOff);
  // A missing name or value is refused. With two equals signs the value would be "6dB=7dB", which
  // is not a value.
  for (const char* wrong : {"Drive", "=6dB", "Drive=", "Drive=6dB=7dB"}) {
    EXPECT_THROW(parseParameterAssignment(wrong), UsageError) << wrong;
  }
}

TEST(ParameterValueTest, ReadsDisplaysInEitherDecimalSeparator) {
  EXPECT_EQ(parseDisplayNumber("6.00"), 6.0);
  EXPECT_EQ(parseDisplayNumber("-36,00"), -36.0);
  EXPECT_EQ(parseDisplayNumber(" 1222 "), 1222.0);
  EXPECT_EQ(parseDisplayNumber("0.00"), 0.0);
  EXPECT_EQ(parseDisplayNumber("Off"), kOff);
  EXPECT_EQ(parseDisplayNumber("OFF"), kOff);
  // A thousands separator mixed with a decimal point, a unit, nan and inf are all refused, so only
  // plain numbers and Off come through.
  for (const char* notANumber : {"", "dB", "6.00 dB", "1,000.5", "--", "On", "nan", "inf"}) {
    EXPECT_FALSE(parseDisplayNumber(notANumber).has_value()) << "'" << notANumber << "'";
  }
}

TEST(ParameterValueTest, MatchesNamesAndUnitsWithoutCaseOrSurroundingBlanks) {
  EXPECT_TRUE(sameWords("EQ 2 Freq", " eq 2 freq"));
  EXPECT_TRUE(sameWords("dB", "DB"));
  // Case and blanks at the ends do not count; blanks inside a name do.
  EXPECT_FALSE(sameWords("EQ 2 Freq", "EQ2 Freq"));
  EXPECT_FALSE(sameWords("Drive", "Driv"));
  EXPECT_EQ(trimmed("\t a b  "), "a b");
  EXPECT_EQ(trimmed("   "), "");
}

TEST(ParameterValueTest, FindsTheMiddleOfWhatShowsTheTarget) {
  // "6.00" shows from 5.995 to 6.005 dB: the middle is 6 dB exactly.
  const std::optional<float> six = findNormalisedValue(levelDisplay, 6.0);
  ASSERT_TRUE(six.has_value());
  EXPECT_NEAR((*six - 0.5) * 72.0, 6.0, 1e-4);
  EXPECT_EQ(levelDisplay(*six), 6.0);

  const std::optional<float> minus = findNormalisedValue(levelDisplay, -12.5);
  ASSERT_TRUE(minus.has_value());
  EXPECT_NEAR((*minus - 0.5) * 72.0, -12.5, 1e-4);

  const std::optional<float> thousand = findNormalisedValue(frequencyDisplay, 1000.0);
  ASSERT_TRUE(thousand.has_value());
  // Whole hertz hide fractions, so the found value is checked against the exact law to within 0.05
  // Hz.
  EXPECT_NEAR(22000.0 * std::pow(16.0 / 22000.0, 1.0 - *thousand), 1000.0, 0.05);
  EXPECT_EQ(frequencyDisplay(*thousand), 1000.0);
}

TEST(ParameterValueTest, TakesTheEndsOfTheRangeExactly) {
  // The ends are found exactly: -36 dB at 0 and 36 dB at 1, and for the frequency law 16 Hz at 0
  // and 22000 Hz at 1.
  EXPECT_EQ(findNormalisedValue(levelDisplay, -36.0), 0.0f);
  EXPECT_EQ(findNormalisedValue(levelDisplay, 36.0), 1.0f);
  EXPECT_EQ(findNormalisedValue(frequencyDisplay, 16.0), 0.0f);
  EXPECT_EQ(findNormalisedValue(frequencyDisplay, 22000.0), 1.0f);
  EXPECT_EQ(findNormalisedValue(dryGainDisplay, kOff), 0.0f) << "off is the bottom of the range";
  EXPECT_EQ(findNormalisedValue(dryGainDisplay, 48.0), 1.0f);
}

TEST(ParameterValueTest, OffIsBelowEveryNumber) {
  // The lowest number, -48 dB, is shown by the values just above Off.
  const std::optional<float> lowest = findNormalisedValue(dryGainDisplay, -48.0);
  ASSERT_TRUE(lowest.has_value());
  EXPECT_GT(*lowest, 0.0f);
  EXPECT_EQ(dryGainDisplay(*lowest), -48.0);

  const std::optional<float> zero = findNormalisedValue(dryGainDisplay, 0.0);
  ASSERT_TRUE(zero.has_value());
  EXPECT_NEAR(*zero, 0.5, 1e-4);
  // A law with no Off has nothing to show Off with, so no value is found.
  EXPECT_FALSE(findNormalisedValue(levelDisplay, kOff).has_value()) << "Drive has no Off";
}

TEST(ParameterValueTest, TakesTheNearerNeighbourWhenNoValueShowsTheTarget) {
  // Whole hertz only: 1000.3 Hz is nearest to the values showing 1000.
  const std::optional<float> below = findNormalisedValue(frequencyDisplay, 1000.3);
  ASSERT_TRUE(below.has_value());
  EXPECT_EQ(frequencyDisplay(*below), 1000.0);
  const std::optional<float> above = findNormalisedValue(frequencyDisplay, 1000.7);
  ASSERT_TRUE(above.has_value());
  EXPECT_EQ(frequencyDisplay(*above), 1001.0);
}

TEST(ParameterValueTest, AnswersNothingOutsideTheRange) {
  // Past either end of a law's range no value comes back, even a hair past it as with 36.01 dB.
  EXPECT_FALSE(findNormalisedValue(levelDisplay, 36.01).has_value());
  EXPECT_FALSE(findNormalisedValue(levelDisplay, -40.0).has_value());
  EXPECT_FALSE(findNormalisedValue(frequencyDisplay, 15.0).has_value());
  EXPECT_FALSE(findNormalisedValue(frequencyDisplay, 30000.0).has_value());
}

TEST(ParameterValueTest, CopesWithAFlatDisplay) {
  int probes = 0;
  const auto flat = [&probes](float) {
    ++probes;
    return 5.0;
  };
  // When the display is the same everywhere, a target it shows gives the bottom of the range, and
  // any other target gives nothing.
  EXPECT_EQ(findNormalisedValue(flat, 5.0), 0.0f);
  EXPECT_FALSE(findNormalisedValue(flat, 5.5).has_value());
  // The count of probes proves the search ends when the display never changes.
  EXPECT_LT(probes, 100) << "the search stops";
}

}  // namespace
}  // namespace kestrum::cli
