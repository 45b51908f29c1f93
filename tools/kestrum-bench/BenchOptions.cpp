/*
 * Declares kestrum-bench's options, builds its help text from them and from the case table, and
 * turns parsed arguments into a BenchOptions. benchUsage prints the same OptionSpec list that
 * benchOptions returns, so an option added there also shows in the help. readBenchOptions starts
 * from BenchOptions' defaults and replaces only what the command line gives, passing each numeric
 * option its bounds.
 */
#include "kestrum-bench/BenchOptions.h"

#include <sstream>

#include "kestrum-bench/BenchCases.h"
#include "kestrum-bench/BenchInstructions.h"

namespace kestrum::bench {
namespace {

using cli::UsageError;

// Beyond these a value is a typing mistake, not a measurement.
constexpr double kMaxSeconds = 3600.0;
// Each repetition plays the whole case again, so a large count multiplies the run time.
constexpr long long kMaxRepeat = 1000;
// 1 << 16 is 65536 frames per processReplacing call.
constexpr long long kMaxBlockSize = 1 << 16;
// The sample rate is read as a whole number between these two bounds.
constexpr long long kMinSampleRate = 8000;
constexpr long long kMaxSampleRate = 768000;

}  // namespace

// A zero short name means the option has no short form. An empty value name marks a flag that
// takes no value, and benchUsage prints it without "<...>".
std::vector<cli::OptionSpec> benchOptions() {
  return {
      {"seconds", 0, "S", "audio per timed repetition (default 10)"},
      {"repeat", 0, "N", "timed repetitions per case; the fastest counts (default 5)"},
      {"sample-rate", 0, "HZ", "the session's sample rate (default 44100)"},
      {"block-size", 0, "N", "frames per processReplacing call (default " + std::to_string(kDefaultBlockSize) + ")"},
      {"flat-seconds", 0, "S", "silence timed block by block in the 'flat' case (default 60)"},
      {"case", 0, "NAME", "run only this case (repeatable): " + caseNameList()},
      {"instructions", 0, "", "also count instructions per frame under valgrind's callgrind (Linux)"},
      {"play-only", 0, "", "play --seconds of each case untimed after the warm-up, print nothing"},
      {"help", 'h', "", "show this help and exit"},
  };
}

std::string benchUsage(const std::string& program) {
  std::ostringstream text;
  // The warm-up and counted durations are written from the constants, so the help text follows
  // when those change.
  text << "Usage: " << program << " [options] <plugin>\n\n"
       << "Measures what an effect costs a host: it loads the plug-in through its entry, plays\n"
       << "each case's input through processReplacing (44100 Hz unless --sample-rate says\n"
       << "otherwise) in blocks, and prints the time per stereo frame (fastest of --repeat runs of\n"
       << "--seconds each, after a 2 s warm-up), the real-time factor it allows, the median\n"
       << "block's time per frame, the 99.9th percentile and the slowest block in microseconds\n"
       << "(each the lowest any run gave: a cost of the effect's own shows in every run, other\n"
       << "work on the machine only in some), and the resident memory one more instance takes.\n"
       << "A median well below the fastest run means other work on the machine interrupted every\n"
       << "run: the median is then the better figure.\n\n"
       << "With --instructions, each case (but 'flat') runs again in a child, this program with\n"
       << "--play-only under valgrind --tool=callgrind, and the table gains the instructions\n"
       << "executed per frame in " << kCountedSeconds << " s of processing after the warm-up. Counts do not\n"
       << "change with the machine's load: compare them where times are noisy.\n\n"
       << "Cases:\n";
  for (const BenchCase& benchCase : benchCases()) {
    // Case names are padded to column 10, and a case that sets its own model gets ", model <name>"
    // after its input text.
    text << "  " << benchCase.name << std::string(10 - std::string(benchCase.name).size(), ' ') << benchCase.input
         << (benchCase.model != nullptr ? std::string(", model ") + benchCase.model : "") << "\n";
  }
  text << "\nOptions:\n";
  for (const cli::OptionSpec& option : benchOptions()) {
    // Options without a short form get four spaces, the width of "-h, ", so that every long name
    // starts in the same column.
    std::string label = option.shortName != 0 ? std::string("-") + option.shortName + ", " : "    ";
    label += "--" + option.name + (option.valueName.empty() ? "" : " <" + option.valueName + ">");
    constexpr std::size_t kLabelWidth = 24;
    // Labels are padded to 24 columns, or followed by one space when longer, so the help texts
    // line up.
    text << "  " << label << std::string(label.size() < kLabelWidth ? kLabelWidth - label.size() : 1, ' ')
         << option.help << "\n";
  }
  text << "\nTimes depend on the machine: compare figures from one machine.\n";
  return text.str();
}

BenchOptions readBenchOptions(const cli::ParsedArguments& args) {
  // Exactly one operand is allowed. With more than one, the error quotes the second, the first
  // extra name.
  if (args.operands().size() != 1) {
    throw UsageError(args.operands().empty() ? "no plug-in given"
                                             : "one plug-in only, not also '" + args.operands()[1] + "'");
  }
  BenchOptions options;
  options.pluginPath = args.operands().front();
  // Each reader gets the current default as its fallback, so an option that is not given keeps the
  // BenchOptions value.
  options.seconds = args.seconds("seconds", options.seconds, kMaxSeconds);
  options.repeat = static_cast<int>(args.integerIn("repeat", options.repeat, 1, kMaxRepeat));
  // The default rate goes through long long, because integerIn works with whole numbers; the
  // result goes back to double for the session.
  options.sampleRate = static_cast<double>(
      args.integerIn("sample-rate", static_cast<long long>(kDefaultSampleRate), kMinSampleRate, kMaxSampleRate));
  options.blockSize =
      static_cast<VstInt32>(args.integerIn("block-size", kDefaultBlockSize, 1, kMaxBlockSize));
  options.flatSeconds = args.seconds("flat-seconds", options.flatSeconds, kMaxSeconds);
  // findCase throws for an unknown name. The stored name is the table's own spelling, not the
  // typed one, and a case given twice is stored twice.
  for (const std::string& name : args.values("case")) {
    options.cases.push_back(findCase(name).name);
  }
  options.instructions = args.has("instructions");
  options.playOnly = args.has("play-only");
  // The instruction count runs this program with --play-only under callgrind, so accepting both
  // flags in one run has no meaning.
  if (options.instructions && options.playOnly) {
    throw UsageError("--instructions and --play-only do not go together (callgrind runs the latter)");
  }
  return options;
}

}  // namespace kestrum::bench
