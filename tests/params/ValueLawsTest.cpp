// The value laws and their display texts, including the locale's decimal separator.
#include <gtest/gtest.h>

#include <string>

#include "params/ValueFormat.h"
#include "params/ValueLaws.h"
#include "tests/support/LocaleScope.h"

namespace {

// Integer positions run 0..M, so c / M is the normalized value each law maps.
constexpr int32_t M = 1000000;

struct TTellingValue {
  const char* Law;
  int32_t C;
  double Real;
  const char* Text;
};

// Any name not matched, "dry" among them, falls through to DryGain.
double RealOf(const std::string& law, int32_t c) {
  if (law == "level") return ValueLaws::Level(c, M);
  if (law == "frequency") return ValueLaws::Frequency(c, M);
  if (law == "bandwidth") return ValueLaws::Bandwidth(c, M);
  if (law == "wide") return ValueLaws::WideBandwidth(c, M);
  if (law == "fr gain") return ValueLaws::FrGain(c, M);
  return ValueLaws::DryGain(c, M);
}

// Frequency shows whole hertz, dry gain has its own text ("Off" at zero), every other law two
// decimals.
std::string TextOf(const std::string& law, int32_t c) {
  if (law == "frequency") return ValueLaws::NoDecimals(RealOf(law, c)).str();
  if (law == "dry") return ValueLaws::DryGainText(c, M).str();
  return ValueLaws::TwoDecimals(RealOf(law, c)).str();
}

}  // namespace

TEST(ValueLaws, TellingValues) {
  // Frequency is geometric between 16 and 22000: at c = 500000 it is sqrt(16 × 22000) ≈ 593.296.
  // Level, bandwidth and wide bandwidth are linear (72, 5 and 25 units over 0..M); dry gain is
  // -100 at 0, then -48 + 96 × c / M, so c = 1 gives -47.999904.
  const TTellingValue table[] = {
      {"level", 0, -36, "-36.00"},           {"level", 250000, -18, "-18.00"},
      {"level", 500000, 0, "0.00"},          {"level", 1000000, 36, "36.00"},
      {"frequency", 0, 16, "16"},            {"frequency", 300000, 139.83336, "140"},
      {"frequency", 400000, 288.03221, "288"}, {"frequency", 500000, 593.29588, "593"},
      {"frequency", 600000, 1222.0855, "1222"}, {"frequency", 700000, 2517.2820, "2517"},
      {"frequency", 1000000, 22000, "22000"}, {"bandwidth", 1, 0.000005, "0.00"},
      {"bandwidth", 200000, 1, "1.00"},      {"bandwidth", 1000000, 5, "5.00"},
      {"wide", 1, 0.000025, "0.00"},         {"wide", 40000, 1, "1.00"},
      {"wide", 200000, 5, "5.00"},           {"wide", 1000000, 25, "25.00"},
      {"fr gain", 0, 0, "0.00"},             {"fr gain", 1000000, 100, "100.00"},
      {"dry", 0, -100, "Off"},               {"dry", 1, -47.999904, "-48.00"},
      {"dry", 500000, 0, "0.00"},            {"dry", 1000000, 48, "48.00"},
  };
  for (const TTellingValue& row : table) {
    SCOPED_TRACE(std::string(row.Law) + " at " + std::to_string(row.C));
    // The tolerance is 1e-7 times the expected value's magnitude, and absolute 1e-7 below
    // magnitude 1: 0.0022 at 22000 Hz.
    EXPECT_NEAR(RealOf(row.Law, row.C), row.Real, 1e-4 * std::max(1.0, std::abs(row.Real)) * 1e-3);
    EXPECT_EQ(TextOf(row.Law, row.C), row.Text);
  }
  EXPECT_EQ(TextOf("frequency", 900000), "10681");
  // The first step above zero still rounds to the bottom frequency's text.
  EXPECT_EQ(TextOf("frequency", 1), "16");
}

TEST(ValueLaws, ExactEndsAndSteps) {
  EXPECT_EQ(ValueLaws::Frequency(0, M), 16.0);
  EXPECT_EQ(ValueLaws::Frequency(M, M), 22000.0);
  // 72 × 0.499999 - 36 = -0.000072, one step below the middle.
  EXPECT_NEAR(ValueLaws::Level(499999, M), -0.000072, 1e-18);
  EXPECT_NEAR(ValueLaws::DryGain(1, M), -47.999904, 1e-13);
}

TEST(ValueFormat, HalvesRoundAwayFromZeroAndZeroHasNoSign) {
  // 72 × 0.515625 - 36 = 1.125 exactly, a true half that rounds away from zero to "1.13"; 484375
  // mirrors it to -1.125 and "-1.13".
  EXPECT_EQ(ValueLaws::TwoDecimals(ValueLaws::Level(515625, M)).str(), "1.13");  // exactly 1.125 dB
  EXPECT_EQ(ValueLaws::TwoDecimals(ValueLaws::Level(484375, M)).str(), "-1.13");
  EXPECT_EQ(ValueLaws::TwoDecimals(ValueLaws::Level(499999, M)).str(), "0.00");
  // Negative zero, and negatives that round to zero, print with no minus sign; -0.005 rounds away
  // to "-0.01".
  EXPECT_EQ(FormatFixed(-0.0L, 2, ".").str(), "0.00");
  EXPECT_EQ(FormatFixed(-0.004L, 2, ".").str(), "0.00");
  EXPECT_EQ(FormatFixed(-0.005L, 2, ".").str(), "-0.01");
  EXPECT_EQ(FormatFixed(0.005L, 2, ".").str(), "0.01");
  EXPECT_EQ(FormatFixed(9.995L, 2, ".").str(), "10.00");
  EXPECT_EQ(FormatFixed(999.5L, 0, ".").str(), "1000");
  EXPECT_EQ(FormatFixed(0.5L, 0, ".").str(), "1");
  EXPECT_EQ(FormatFixed(0.49L, 0, ".").str(), "0");
  EXPECT_EQ(FormatFixed(123456.789L, 2, ",").str(), "123456,79");
  EXPECT_EQ(FormatFixed(0.0001L, 2, ".").str(), "0.00");
  EXPECT_EQ(FormatFixed(0.07L, 2, ".").str(), "0.07");
  // The double nearest 2.675 lies below it, and 18 digits are enough to show it.
  EXPECT_EQ(FormatFixed(2.675, 2, ".").str(), "2.67");
  EXPECT_EQ(FormatFixed(2.675L, 2, ".").str(), "2.68");
}

TEST(ValueFormat, UsesTheLocaleDecimalSeparator) {
  EXPECT_EQ(ValueLaws::TwoDecimals(18.0).str(), "18.00");
  TCommaLocaleScope german;
  // The comma locale needs a German locale installed on the machine, so a missing one stops the
  // test with a hint instead of failing later.
  ASSERT_TRUE(german.Applied()) << "no German locale: run scripts/setup";
  // Level(750000) is 18 dB, shown with the locale's comma; whole numbers and "Off" have no
  // separator to change.
  EXPECT_EQ(ValueLaws::TwoDecimals(ValueLaws::Level(750000, M)).str(), "18,00");
  EXPECT_EQ(ValueLaws::NoDecimals(2517.282).str(), "2517");
  EXPECT_EQ(ValueLaws::DryGainText(0, M).str(), "Off");
}
