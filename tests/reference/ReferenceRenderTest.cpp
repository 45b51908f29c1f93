// The built plug-in against the stored reference renders, sample for sample, case by case.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

#include "generators/ReferenceRenders.h"
#include "host/HostError.h"
#include "tests/support/PluginUnderTest.h"

namespace kestrum::reference {

// gtest names a failing case by this rather than by its bytes.
void PrintTo(const ReferenceCase& item, std::ostream* out) { *out << item.file; }

namespace {

// floatSteps counts the floats between two values: the two zeros are 0 apart, the smallest
// subnormals on either side of zero are 2 apart, 1 to 2 spans 2^23, and a NaN gives the largest
// int64; each row is checked both ways round.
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

TEST(FloatStepsTest, MeasuresADifferenceAgainstTheLevelAroundIt) {
  // One channel: a quiet sample between loud ones, the window reaching one frame either side.
  const std::vector<float> stored = {0.5f, 1e-8f, -0.25f, 0.0f, 0.0f};
  std::vector<float> rendered = stored;
  // levelSteps takes the rendered and stored samples, the sample's index, the channel count and
  // the window in frames.
  EXPECT_EQ(levelSteps(rendered, stored, 1, 1, 1), 0.0);
  rendered[1] = std::nextafter(rendered[1], 1.0f);  // one step of the sample, far below one of 0.5
  // One float step of 1e-8 counts for far less than one step of the 0.5 and -0.25 stored within
  // reach, so the result lies strictly between 0 and 1e-6.
  EXPECT_GT(levelSteps(rendered, stored, 1, 1, 1), 0.0);
  EXPECT_LT(levelSteps(rendered, stored, 1, 1, 1), 1e-6);
  rendered[4] = std::numeric_limits<float>::denorm_min();  // nothing loud within reach
  // Within one frame of index 4 the stored samples are all zero, so one float step above zero
  // counts as exactly 1.0.
  EXPECT_EQ(levelSteps(rendered, stored, 4, 1, 1), 1.0);
  rendered[2] = std::nanf("");
  // A NaN in the render counts as an infinite difference, so no tolerance lets it pass.
  EXPECT_EQ(levelSteps(rendered, stored, 2, 1, 1), std::numeric_limits<double>::infinity());
}

class ReferenceRenderTest : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceRenderTest, MatchesTheStoredRender) {
  const ReferenceCase& item = GetParam();
  std::vector<float> expected, actual;
  try {
    // Reading the stored file and rendering through the plug-in both throw HostError; FAIL turns
    // that into a failure with its message and ends the test.
    expected = readRaw(rawPath(KESTRUM_REFERENCE_RENDERS, item));
    actual = render(suite::library(), item);
  } catch (const host::HostError& error) {
    FAIL() << error.what();
  }
  // Stops on a length mismatch, before the loop below indexes expected with actual's indices.
  ASSERT_EQ(actual.size(), expected.size()) << item.file << ": samples rendered against samples stored";
  // Differences measured against the signal's level within a millisecond.
  const int channels = item.inputChannels;
  // One millisecond of frames: 48000 Hz gives a window of 48 frames either side.
  const std::size_t window = static_cast<std::size_t>(item.sampleRate / 1000);
  double largest = 0.0;
  std::size_t where = 0, differing = 0;
  // Walks every interleaved sample, keeping the largest level-relative difference with its index
  // and counting the samples that differ at all.
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const double steps = levelSteps(actual, expected, i, channels, window);
    differing += steps != 0.0;
    if (steps > largest) {
      largest = steps;
      where = i;
    }
  }
  // Printed for every case, passing or not, so a difference below the tolerance stays visible;
  // where / channels turns the interleaved index into a frame.
  std::printf("%-28s largest difference %.3g float steps of the level (%lld of the sample, %.3g) at frame %zu, "
              "%zu samples differ\n",
              item.file, largest, static_cast<long long>(floatSteps(actual[where], expected[where])),
              std::fabs(actual[where] - expected[where]), where / channels, differing);
  EXPECT_LE(largest, item.toleratedSteps)
      << item.file << " (" << item.program << ", " << item.sampleRate << " Hz): frame " << where / channels
      << ", channel " << where % channels << ": " << actual[where] << " rendered, " << expected[where] << " stored";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReferenceRenderTest, ::testing::ValuesIn(referenceCases()),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) {
                           // gtest names allow only letters, digits and '_', so hyphens in the
                           // file name become underscores.
                           std::string name = info.param.file;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

}  // namespace
}  // namespace kestrum::reference

int main(int argc, char** argv) {
  // Hands the arguments and the suite's name to runPluginSuite instead of gtest's default main.
  return kestrum::suite::runPluginSuite(argc, argv, "reference_render_tests");
}
