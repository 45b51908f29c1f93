// The built plug-in against the stored reference renders, sample for sample, case by case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

#include "host/HostError.h"
#include "tests/reference/ReferenceRenders.h"
#include "tests/support/PluginUnderTest.h"

namespace kestrum::reference {

// gtest names a failing case by this rather than by its bytes.
void PrintTo(const ReferenceCase& item, std::ostream* out) { *out << item.file; }

namespace {

TEST(FloatStepsTest, CountsTheFloatsBetweenTwoValues) {
  const float tiniest = std::numeric_limits<float>::denorm_min();
  const struct {
    float a, b;
    std::int64_t steps;
  } rows[] = {
      {1.0f, 1.0f, 0},
      {0.0f, -0.0f, 0},
      {1.0f, std::nextafter(1.0f, 2.0f), 1},
      {-0.5f, std::nextafter(-0.5f, -1.0f), 1},
      {tiniest, -tiniest, 2},  // across zero
      {1.0f, 2.0f, 1 << 23},
      {std::nanf(""), 1.0f, std::numeric_limits<std::int64_t>::max()},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(floatSteps(row.a, row.b), row.steps) << row.a << " against " << row.b;
    EXPECT_EQ(floatSteps(row.b, row.a), row.steps) << row.b << " against " << row.a;
  }
}

class ReferenceRenderTest : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceRenderTest, MatchesTheStoredRender) {
  const ReferenceCase& item = GetParam();
  std::vector<float> expected, actual;
  try {
    expected = readRaw(rawPath(KESTRUM_REFERENCE_RENDERS, item));
    actual = render(suite::library(), item);
  } catch (const host::HostError& error) {
    FAIL() << error.what();
  }
  ASSERT_EQ(actual.size(), expected.size()) << item.file << ": samples rendered against samples stored";
  std::int64_t largest = 0;
  std::size_t where = 0, differing = 0;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const std::int64_t steps = floatSteps(actual[i], expected[i]);
    differing += steps != 0;
    if (steps > largest) {
      largest = steps;
      where = i;
    }
  }
  const int channels = item.inputChannels;
  std::printf("%-28s largest difference %lld float steps (%.3g) at frame %zu, %zu samples differ\n", item.file,
              static_cast<long long>(largest), largest ? std::fabs(actual[where] - expected[where]) : 0.0,
              where / channels, differing);
  EXPECT_LE(largest, item.toleratedSteps)
      << item.file << " (" << item.program << ", " << item.sampleRate << " Hz): frame " << where / channels
      << ", channel " << where % channels << ": " << actual[where] << " rendered, " << expected[where] << " stored";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceRenderTest, ::testing::ValuesIn(referenceCases()),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) {
                           std::string name = info.param.file;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

}  // namespace
}  // namespace kestrum::reference

int main(int argc, char** argv) {
  return kestrum::suite::runPluginSuite(argc, argv, "reference_render_tests");
}
