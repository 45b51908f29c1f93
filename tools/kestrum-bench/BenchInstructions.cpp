/*
 * Counts instructions per frame by running this program again under valgrind's callgrind.
 * countInstructionsPerFrame builds the command with callgrindCommand, quotes each word for the
 * shell and runs it with std::system. It then reads the collected total back with
 * collectedInstructions and keeps the tail of the log. Both temporary files are removed before it
 * either throws or divides the total by the frames the child played. On Windows it only throws.
 */
#include "kestrum-bench/BenchInstructions.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/HostError.h"
#include "kestrum-bench/BenchTiming.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kestrum::bench {
namespace {

using host::HostError;

// Default stream formatting prints the shortest form with six significant digits, so 44100 becomes
// "44100" and 2.0 becomes "2" on the child's command line.
std::string fixed(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

#ifndef _WIN32
// Inside single quotes a POSIX shell takes every character literally. An embedded quote becomes
// '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

// The last lines of valgrind's log, for an error message.
std::string logTail(const std::string& logFile) {
  // A log that does not exist gives a failed stream and no lines, which leads to the "left no log"
  // text below.
  std::ifstream log(logFile);
  std::vector<std::string> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  std::string tail;
  // The start index keeps at most the last six lines; a shorter log is shown whole.
  for (std::size_t i = lines.size() > 6 ? lines.size() - 6 : 0; i < lines.size(); ++i) tail += "\n  " + lines[i];
  return tail.empty() ? " (valgrind left no log)" : tail;
}
#endif

}  // namespace

std::vector<std::string> callgrindCommand(const std::string& self, const BenchOptions& options,
                                          const BenchCase& benchCase, const std::string& outputFile,
                                          const std::string& logFile) {
  // valgrind's own options come before the program it runs. --toggle-collect limits counting to
  // functions matching kCountedFunction, and the child gets the same case, rate and block size as
  // this run, with --play-only so it prints nothing.
  return {"valgrind",
          "--tool=callgrind",
          "--callgrind-out-file=" + outputFile,
          "--log-file=" + logFile,
          std::string("--toggle-collect=") + kCountedFunction,
          self,
          "--play-only",
          "--case",
          benchCase.name,
          "--sample-rate",
          fixed(options.sampleRate),
          "--block-size",
          std::to_string(options.blockSize),
          "--seconds",
          fixed(kCountedSeconds),
          options.pluginPath};
}

// A "totals:" line wins at once. A "summary:" value is kept and returned only if no totals line
// follows. Lines whose text after the label does not start with a number are skipped, so "totals:
// 123456" gives 123456.
std::optional<double> collectedInstructions(std::istream& callgrindOutput) {
  std::optional<double> summary;
  for (std::string line; std::getline(callgrindOutput, line);) {
    for (const char* label : {"totals:", "summary:"}) {
      const std::string prefix = label;
      if (line.compare(0, prefix.size(), prefix) != 0) continue;
      std::istringstream value(line.substr(prefix.size()));
      double count = 0.0;
      if (!(value >> count)) continue;
      if (prefix == "totals:") return count;
      summary = count;
    }
  }
  return summary;
}

double countInstructionsPerFrame(const BenchOptions& options, const BenchCase& benchCase) {
#ifdef _WIN32
  (void)options;
  (void)benchCase;
  throw HostError("--instructions needs valgrind, which runs natively on Linux only");
#else
  namespace fs = std::filesystem;
  // /proc/self/exe names the running binary, so the child is the very program that is running now.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  // The process id and the case name in the stem keep concurrent runs, and the cases of one run,
  // from sharing files.
  const fs::path stem = fs::temp_directory_path() / ("kestrum-bench-" + std::to_string(::getpid()) + "-" + benchCase.name);
  const std::string outputFile = stem.string() + ".callgrind";
  const std::string logFile = stem.string() + ".log";
  std::string command;
  for (const std::string& word : callgrindCommand(self, options, benchCase, outputFile, logFile)) {
    command += (command.empty() ? "" : " ") + shellQuoted(word);
  }
  // The child's output is discarded; valgrind's messages go to the log file through --log-file.
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  std::ifstream output(outputFile);
  const std::optional<double> instructions = collectedInstructions(output);
  // The log is read before the files are removed, because the error below quotes it.
  const std::string tail = logTail(logFile);
  std::error_code ignored;
  fs::remove(outputFile, ignored);
  fs::remove(logFile, ignored);
  if (status != 0 || !instructions) {
    throw HostError("counting the instructions of case '" + std::string(benchCase.name) + "' under callgrind failed" +
                    (status != 0 ? " (exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : status) +
                                       "; 127: no valgrind on the PATH, scripts/setup installs it)"
                                 : "") +
                    ":" + tail);
  }
  // A zero total means the run finished but the toggle pattern matched no function, so nothing was
  // counted.
  if (*instructions <= 0.0) {
    throw HostError(std::string("callgrind collected nothing: no function matched ") + kCountedFunction);
  }
  // The divisor counts whole blocks, as the child plays them: if blocksFor gives 173 blocks of
  // 512, the total is divided by 88576 frames.
  const long long frames = blocksFor(kCountedSeconds, options.sampleRate, options.blockSize) * options.blockSize;
  return *instructions / static_cast<double>(frames);
#endif
}

}  // namespace kestrum::bench
