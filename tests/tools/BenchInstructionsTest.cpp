// kestrum-bench's cases with EQ settings and its instruction counts: the command line that
// runs callgrind, the reading of its output and where the counts appear. Nothing runs valgrind.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kestrum-bench/BenchCases.h"
#include "kestrum-bench/BenchInstructions.h"
#include "kestrum-bench/BenchOptions.h"
#include "kestrum-bench/BenchReport.h"

namespace kestrum::bench {
namespace {

// Goes through the same parse-then-read path as the real command line, so options are checked
// exactly as kestrum-bench checks them.
BenchOptions read(const std::vector<std::string>& args) {
  return readBenchOptions(cli::parseArguments(benchOptions(), args));
}

TEST(BenchEqCasesTest, EveryBandBoostsInOneCaseAndOneBandSwitchesInAnother) {
  const BenchCase& eq = findCase("eq");
  std::set<std::string> bands;
  for (const ParameterSetting& setting : eq.settings) {
    bands.insert(setting.parameter);
    // A normalized value maps linearly onto ±36 dB around 0.5: 0.5 gives 0 dB, and 0.5 + 6/72 ≈
    // 0.583 gives +6 dB, the top of the allowed range.
    const double decibels = (setting.value - 0.5) * 72.0;
    EXPECT_GE(decibels, 2.99) << setting.parameter << ": a boost a mix engineer would use";
    EXPECT_LE(decibels, 6.01) << setting.parameter;
  }
  EXPECT_EQ(bands, (std::set<std::string>{"EQ 1 Gain", "EQ 2 Gain", "EQ 3 Gain", "EQ 4 Gain"}));
  // 'eq' changes fixed settings only, and switches no parameter while playing.
  EXPECT_EQ(eq.switched.parameter, nullptr);
  EXPECT_FALSE(eq.driveChanges || eq.mono || eq.overTime);

  const BenchCase& band = findCase("band");
  ASSERT_NE(band.switched.parameter, nullptr);
  EXPECT_EQ(std::string(band.switched.parameter), "EQ 2 Gain") << "at exactly 0 dB in the Default program";
  // A switched value of 0.5 + 6/72 lands on +6 dB under the same ±36 dB mapping used for the 'eq'
  // settings.
  EXPECT_FLOAT_EQ((band.switched.value - 0.5f) * 72.0f, 6.0f);
  EXPECT_TRUE(band.settings.empty());
  // Compared by address, because findCase returns a reference into the same list that benchCases
  // yields.
  for (const BenchCase& other : benchCases()) {
    if (&other != &eq) {
      EXPECT_TRUE(other.settings.empty()) << other.name << ": only 'eq' leaves the program";
    }
  }
}

TEST(BenchInstructionsTest, OptionsAndTheCommandLineCallgrindRuns) {
  EXPECT_FALSE(read({"p.so"}).instructions);
  EXPECT_FALSE(read({"p.so"}).playOnly);
  EXPECT_TRUE(read({"p.so", "--instructions"}).instructions);
  EXPECT_TRUE(read({"p.so", "--play-only"}).playOnly);
  // The two modes exclude each other: play-only is what the callgrind child runs, and instructions
  // is what launches that child.
  EXPECT_THROW(read({"p.so", "--play-only", "--instructions"}), cli::UsageError);
  const std::string usage = benchUsage("kestrum-bench");
  EXPECT_NE(usage.find("--instructions"), std::string::npos);
  EXPECT_NE(usage.find("--play-only"), std::string::npos);

  // The plugin path holds a space, and the expected command keeps it as one element, so the
  // argument list is passed without going through a shell.
  const BenchOptions options = read({"/x/p y.so", "--sample-rate", "96000", "--block-size", "64", "--seconds", "7"});
  const std::vector<std::string> command =
      callgrindCommand("/b/kestrum-bench", options, findCase("eq"), "/t/out", "/t/log");
  const std::vector<std::string> expected{"valgrind",  "--tool=callgrind", "--callgrind-out-file=/t/out",
                                          "--log-file=/t/log", "--toggle-collect=kestrum::bench::countedBlocks*",
                                          "/b/kestrum-bench", "--play-only", "--case", "eq", "--sample-rate", "96000",
                                          "--block-size", "64", "--seconds", "2", "/x/p y.so"};
  EXPECT_EQ(command, expected) << "the session's rate and block size, the counted seconds, not the timed ones";
  // What the child reads back must be a valid command line of its own.
  const BenchOptions child = read(std::vector<std::string>(command.begin() + 6, command.end()));
  // Dropping the first six elements removes valgrind, its four options and the bench's own path,
  // leaving the child's arguments.
  EXPECT_TRUE(child.playOnly);
  EXPECT_EQ(child.cases, std::vector<std::string>{"eq"});
  EXPECT_EQ(child.seconds, kCountedSeconds);
}

TEST(BenchInstructionsTest, ReadsTheCollectedTotalFromCallgrindsOutput) {
  const struct {
    const char* output;
    double instructions;  // < 0: none
  } rows[] = {
      {"version: 1\nevents: Ir\nfn=(1) main\n5 10\nsummary: 900\ntotals: 123456789\n", 123456789.0},
      {"events: Ir\nsummary: 4200\n", 4200.0},  // no totals line: the summary
      {"totals: 77\nsummary: 4200\n", 77.0},
      {"events: Ir\nfn=(1) totals:\n", -1.0},
      {"", -1.0},
  };
  // Row by row: a totals line wins over a summary line in either order, a summary alone is used
  // when no totals line exists, 'totals:' in the middle of a line does not count, and empty output
  // gives nothing.
  for (const auto& row : rows) {
    std::istringstream output(row.output);
    const std::optional<double> read = collectedInstructions(output);
    if (row.instructions < 0.0) {
      EXPECT_FALSE(read.has_value()) << row.output;
    } else {
      // Comparing the optional with a double also fails when the optional is empty.
      EXPECT_EQ(read, row.instructions) << row.output;
    }
  }
}

TEST(BenchInstructionsTest, CountsStandBesideTheTimesOnlyWhenAsked) {
  CaseResult result;
  result.benchCase = &findCase("default");
  result.model = "Classic";
  result.nsPerFrame = 60.0;
  // With instructionsPerFrame left at its default, neither the table nor the summary gains an
  // instruction column or phrase.
  EXPECT_EQ(resultTable({result}).find("instr/frame"), std::string::npos) << "the table as before";
  EXPECT_EQ(summaryLine({result}, {}).find("instructions"), std::string::npos);
  result.instructionsPerFrame = 736.4;
  const std::string table = resultTable({result});
  EXPECT_NE(table.find("instr/frame"), std::string::npos);
  // 736.4 is printed as 736, so the count is shown in whole instructions.
  EXPECT_NE(table.find(" 736\n"), std::string::npos) << "rounded to whole instructions: " << table;
  EXPECT_NE(summaryLine({result}, {}).find(" 736 instructions/frame;"), std::string::npos);
}

}  // namespace
}  // namespace kestrum::bench
