// kestrum-bench's parts that decide what its figures mean: the command line, the cases, the
// inputs, the statistics and the memory reading. Nothing here times anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "kestrum-bench/BenchCases.h"
#include "kestrum-bench/BenchOptions.h"
#include "kestrum-bench/BenchReport.h"
#include "kestrum-bench/BenchSignal.h"
#include "kestrum-bench/BenchTiming.h"
#include "kestrum-bench/ResidentMemory.h"
#include "host/PluginSettings.h"

namespace kestrum::bench {
namespace {

// Parses and then reads the options, as kestrum-bench's main does; an invalid command line throws
// cli::UsageError from either step.
BenchOptions read(const std::vector<std::string>& args) {
  return readBenchOptions(cli::parseArguments(benchOptions(), args));
}

// Largest absolute sample; 0 for an empty vector.
float peakOf(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (const float sample : samples) {
    peak = std::max(peak, std::fabs(sample));
  }
  return peak;
}

// Only the plugin path is given, so every other field keeps its default.
TEST(BenchOptionsTest, ReadsDefaultsAndEveryOption) {
  const BenchOptions defaults = read({"plug.so"});
  EXPECT_EQ(defaults.pluginPath, "plug.so");
  EXPECT_EQ(defaults.seconds, 10.0);
  EXPECT_EQ(defaults.repeat, 5);
  EXPECT_EQ(defaults.blockSize, 512);
  EXPECT_EQ(defaults.sampleRate, 44100.0);
  EXPECT_EQ(defaults.flatSeconds, 60.0);
  EXPECT_TRUE(defaults.cases.empty()) << "every case";

  // Options come before and after the operand and use both the separate and the '=' forms; the
  // case names are given in mixed case.
  const BenchOptions options = read({"--seconds", "0.2", "--repeat=1", "plug.dll", "--block-size", "64",
                                     "--flat-seconds", "3", "--case", "SOFT", "--case", "mono", "--sample-rate",
                                     "192000"});
  EXPECT_EQ(options.pluginPath, "plug.dll");
  EXPECT_EQ(options.seconds, 0.2);
  EXPECT_EQ(options.repeat, 1);
  EXPECT_EQ(options.blockSize, 64);
  EXPECT_EQ(options.sampleRate, 192000.0);
  EXPECT_EQ(options.flatSeconds, 3.0);
  // 'SOFT' is stored as 'soft', so case names are matched without regard to letter case.
  EXPECT_EQ(options.cases, (std::vector<std::string>{"soft", "mono"})) << "names as the table has them";
}

TEST(BenchOptionsTest, RejectsWrongCommandLines) {
  // Each row is either wrong in count (no plugin, two plugins), has a value that is zero, negative
  // or not a number, is past a range limit, or names a case that does not exist.
  const std::vector<std::vector<std::string>> wrong{
      {},
      {"a.so", "b.so"},
      {"p", "--seconds", "0"},
      {"p", "--seconds", "-1"},
      {"p", "--seconds", "ten"},
      {"p", "--repeat", "0"},
      {"p", "--block-size", "0"},
      {"p", "--block-size", "100000"},
      {"p", "--sample-rate", "0"},
      {"p", "--sample-rate", "44.1k"},
      {"p", "--sample-rate", "10000000"},
      {"p", "--flat-seconds", "0"},
      {"p", "--case", "loud"},
  };
  for (const auto& args : wrong) {
    EXPECT_THROW(read(args), cli::UsageError) << ::testing::PrintToString(args);
  }
}

TEST(BenchCasesTest, CoverTheSituationsTheFiguresAreAbout) {
  std::set<std::string> names;
  int overTime = 0;
  int mono = 0;
  int changes = 0;
  for (const BenchCase& benchCase : benchCases()) {
    // set::insert returns false in .second when the name is already present, which catches
    // duplicate names.
    EXPECT_TRUE(names.insert(benchCase.name).second) << "two cases named " << benchCase.name;
    // findCase must return the very element from the list, not a copy.
    EXPECT_EQ(&findCase(benchCase.name), &benchCase);
    if (benchCase.model != nullptr) {
      // A case's model name must be one that cli::modelIndex accepts, so the bench can select it.
      EXPECT_NO_THROW(cli::modelIndex(benchCase.model)) << benchCase.model;
    }
    overTime += benchCase.overTime ? 1 : 0;
    mono += benchCase.mono ? 1 : 0;
    changes += benchCase.driveChanges ? 1 : 0;
  }
  EXPECT_EQ(benchCases().front().name, std::string("default")) << "the headline case comes first";
  EXPECT_EQ(std::string(findCase("soft").model), "Soft") << "the model with the longest RMS window";
  EXPECT_EQ(overTime, 1);
  EXPECT_EQ(mono, 1);
  EXPECT_EQ(changes, 1);
  // Cases that change only the input leave model null, which keeps the default model.
  for (const char* stimulusCase : {"silence", "square"}) {
    EXPECT_EQ(findCase(stimulusCase).model, nullptr) << "only the input differs from the default";
  }
  const std::string usage = benchUsage("kestrum-bench");
  // Every case's input must be named somewhere in the usage text.
  for (const BenchCase& benchCase : benchCases()) {
    EXPECT_NE(usage.find(benchCase.input), std::string::npos) << benchCase.name;
  }
}

TEST(BenchSignalTest, InputsHaveTheirLevelsAndLoopInWholeBlocks) {
  // 100 divides the sample rate evenly, 512 does not, and 1 is the smallest block.
  for (const VstInt32 blockSize : {512, 100, 1}) {
    const StereoSignal music = makeStimulus(Stimulus::Music, kDefaultSampleRate, blockSize);
    EXPECT_EQ(music.frames() % blockSize, 0) << blockSize;
    // The signal is at least one second long and less than one block longer, so it is one second
    // rounded up to whole blocks; that lets it loop without a partial block.
    EXPECT_GE(music.frames(), static_cast<long long>(kDefaultSampleRate)) << blockSize;
    EXPECT_LT(music.frames(), static_cast<long long>(kDefaultSampleRate) + blockSize) << blockSize;
    EXPECT_EQ(music.right.size(), music.left.size());
  }

  const StereoSignal music = makeStimulus(Stimulus::Music, kDefaultSampleRate, 512);
  const float peak = std::max(peakOf(music.left), peakOf(music.right));
  EXPECT_LE(peak, kMusicPeak);
  // Within 2% of kMusicPeak, so the signal is normalised to that peak rather than merely bounded
  // by it.
  EXPECT_GT(peak, kMusicPeak * 0.98f) << "-12 dBFS, not quieter";
  EXPECT_NE(music.left, music.right) << "a stereo input, not a mono one twice";
  // A second call must give the same samples, so the noise is generated from a fixed seed.
  EXPECT_EQ(makeStimulus(Stimulus::Music, kDefaultSampleRate, 512).left, music.left) << "the same on every run";

  // Third differences take the sines (all far below the Nyquist frequency) nearly away and
  // leave the noise: white noise of RMS r gives third differences of RMS r * sqrt(20).
  double thirdDifferences = 0.0;
  for (std::size_t i = 3; i < music.left.size(); ++i) {
    // Coefficients 1, -3, 3, -1: their squares sum to 1 + 9 + 9 + 1 = 20, which is where the
    // factor 20 below comes from.
    const double d = music.left[i] - 3.0 * music.left[i - 1] + 3.0 * music.left[i - 2] - music.left[i - 3];
    thirdDifferences += d * d;
  }
  // Dividing by the count and by 20 undoes the noise gain of the third difference, leaving an
  // estimate of the noise RMS itself.
  const double noiseRms = std::sqrt(thirdDifferences / static_cast<double>(music.left.size() - 3) / 20.0);
  EXPECT_NEAR(noiseRms, kMusicNoiseRms, kMusicNoiseRms * 0.2) << "a little noise, about -60 dBFS";

  const StereoSignal square = makeStimulus(Stimulus::Square, kDefaultSampleRate, 512);
  // Exact comparisons work because a square wave at full scale holds only the values 1.0 and -1.0.
  const auto highs = std::count(square.left.begin(), square.left.end(), 1.0f);
  const auto lows = std::count(square.left.begin(), square.left.end(), -1.0f);
  EXPECT_EQ(highs + lows, square.frames()) << "full scale throughout";
  // Half the frames are high, to within 1%.
  EXPECT_NEAR(static_cast<double>(highs) / square.frames(), 0.5, 0.01);
  EXPECT_EQ(square.left[0], 1.0f);
  // Half a period in frames, plus one to step past the edge, must already be low.
  EXPECT_EQ(square.left[static_cast<std::size_t>(kDefaultSampleRate / kSquareFrequency / 2) + 1], -1.0f)
      << "100 Hz: low after half a period";

  const StereoSignal silence = makeStimulus(Stimulus::Silence, kDefaultSampleRate, 512);
  EXPECT_EQ(peakOf(silence.left) + peakOf(silence.right), 0.0f);
}

TEST(BenchTimingTest, BlockCountsAndRealTimeFactors) {
  // 441000 frames / 512 = 861.3, and only whole blocks are counted, giving 861.
  EXPECT_EQ(blocksFor(10.0, 44100.0, 512), 861) << "441000 frames";
  EXPECT_EQ(blocksFor(2.0, 44100.0, 441), 200);
  EXPECT_EQ(blocksFor(0.1, 192000.0, 32), 600);
  // 1e-6 s is far less than a block, yet one block is still counted.
  EXPECT_EQ(blocksFor(1e-6, 44100.0, 512), 1) << "never no block at all";
  // 1e9 / 96000 ns is exactly one frame's real duration at 96 kHz, so the factor is 1.
  EXPECT_DOUBLE_EQ(realTimeFactor(1e9 / 96000.0, 96000.0), 1.0);
  // A frame lasts 1e9 / 44100 ≈ 22675.7 ns, and 22675.7 / 75 ≈ 302.3.
  EXPECT_NEAR(realTimeFactor(75.0, 44100.0), 302.3, 0.1);
}

TEST(BenchTimingTest, MediansOfTheFirstAndLastTenthIgnoreInterruptedBlocks) {
  // 100 blocks: 1 s each in the first tenth, 2 s in between, 5 s in the last tenth, and a few
  // blocks that waited for another process (100 s) in every part.
  std::vector<double> blocks(100, 2.0);
  std::fill(blocks.begin(), blocks.begin() + 10, 1.0);
  std::fill(blocks.end() - 10, blocks.end(), 5.0);
  // Indices 1 and 3 fall in the first tenth, 50 and 51 in the middle, and 95 in the last tenth.
  for (const std::size_t interrupted : {1u, 3u, 50u, 51u, 95u}) {
    blocks[interrupted] = 100.0;
  }
  // First tenth: eight 1 s blocks and two 100 s blocks give a median of 1. Last tenth: nine 5 s
  // and one 100 s give 5. Overall, the 78 remaining 2 s blocks hold the middle.
  const BlockMedians medians = blockMedians(blocks);
  EXPECT_EQ(medians.firstTenth, 1.0);
  EXPECT_EQ(medians.lastTenth, 5.0);
  EXPECT_EQ(medians.all, 2.0);

  // A tenth of 3 blocks is less than one block, so each tenth uses one block: [3] and [7].
  const BlockMedians few = blockMedians({3.0, 4.0, 7.0});
  EXPECT_EQ(few.firstTenth, 3.0) << "at least one block a tenth";
  EXPECT_EQ(few.lastTenth, 7.0);
  EXPECT_EQ(few.all, 4.0);
}

TEST(BenchTimingTest, QuietestBlocksKeepACostEveryRunHasAndDropAnInterruption) {
  // Three runs of 2000 blocks of 1 s; every run has three slow blocks of its own (4 s, a
  // switch), the second run also an interruption (100 s). The 99.9th percentile of 2000
  // blocks is the third slowest.
  std::vector<double> blocks(6000, 1.0);
  // Run three (blocks 4000 to 5999) has 1100 blocks at 0.5, more than half of 2000, so its median
  // is 0.5.
  std::fill(blocks.begin() + 4000, blocks.begin() + 5100, 0.5);  // the third run's median is lower
  // Each run of 2000 gets three 4 s blocks: 10/700/1500, 2010/2700/3500 and 4010/4700/5500.
  for (const std::size_t slow : {10u, 700u, 1500u, 2010u, 2700u, 3500u, 4010u, 4700u, 5500u}) {
    blocks[slow] = 4.0;
  }
  blocks[3000] = 100.0;
  // Each expected figure is the smallest that figure takes in any run: median 0.5 from run three,
  // p999 4 (the third slowest in every run), worst 4 from runs one and three, never the 100 from
  // run two.
  const BlockTimes times = quietestBlocks(blocks, 2000);
  EXPECT_EQ(times.median, 0.5);
  EXPECT_EQ(times.p999, 4.0);
  EXPECT_EQ(times.worst, 4.0);
  // Now runs one and two keep one 4 s block each, so their third slowest block is 1 s.
  blocks[700] = blocks[1500] = blocks[2700] = blocks[3500] = 1.0;
  EXPECT_EQ(quietestBlocks(blocks, 2000).p999, 1.0) << "one slow block in a run is past its 99.9th percentile";
  EXPECT_EQ(quietestBlocks(blocks, 2000).worst, 4.0);
  // Three blocks with a run length of 10 form one short run: the worst is 5 and the median is 3.
  EXPECT_EQ(quietestBlocks({2.0, 5.0, 3.0}, 10).worst, 5.0) << "a run shorter than asked";
  EXPECT_EQ(quietestBlocks({2.0, 5.0, 3.0}, 10).median, 3.0);
  // No blocks at all give 0 rather than throwing.
  EXPECT_EQ(quietestBlocks({}, 10).worst, 0.0);
}

TEST(ResidentMemoryTest, TheSystemReportsIt) {
  const std::optional<long long> resident = residentBytes();
  ASSERT_TRUE(resident.has_value()) << "the figure the table's memory line needs";
  EXPECT_GT(*resident, 64 * 1024) << "a running test program holds more than this";
  // 8 MiB filled with 1, so its pages are written and become resident.
  const std::vector<char> touched(8 << 20, 1);
  // Only half of the 8 MiB is required, which leaves room for the allocator and for pages the
  // system does not count.
  EXPECT_GT(residentBytes().value_or(0), *resident + (4 << 20)) << "8 MiB touched show up";
  // Reading the vector keeps it in use until after the measurement.
  EXPECT_EQ(touched.back(), 1);
}

TEST(BenchReportTest, MemoryIsPerInstanceOrNotAvailable) {
  InstanceMemory memory;
  memory.instances = 8;
  // Instances alone are not enough; without before and after figures the text says the figure is
  // not available.
  EXPECT_EQ(memoryText(memory), "n/a (the system reports no resident memory)");
  memory.before = 10 << 20;
  // 10 MiB is 10240 KiB; adding 8 instances of 300 KiB gives 10240 + 2400 = 12640 KiB.
  memory.after = (10 << 20) + 8 * 300 * 1024;
  ASSERT_TRUE(memory.perInstance().has_value());
  // perInstance = (after - before) / instances = 8 * 300 KiB / 8.
  EXPECT_EQ(*memory.perInstance(), 300 * 1024);
  EXPECT_EQ(memoryText(memory), "300 KiB per instance (resident memory, 8 instances: 10240 KiB -> 12640 KiB)");

  CaseResult result;
  result.benchCase = &findCase("default");
  result.nsPerFrame = 75.0;
  // 75 ns per frame at 44100 Hz is the same 302.3x as above, printed as 302x.
  EXPECT_NE(summaryLine({result}, memory).find("default 75.0 ns/frame = 302x real time"), std::string::npos)
      << summaryLine({result}, memory);
  // A default InstanceMemory has no figures, so the summary says n/a.
  EXPECT_NE(summaryLine({result}, InstanceMemory{}).find("memory n/a"), std::string::npos);
}

}  // namespace
}  // namespace kestrum::bench
