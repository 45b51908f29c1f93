/*
 * Turns measured results into the text kestrum-bench prints: the set-up lines, a table with one
 * row per case, a memory line and a one-line summary. Number cells use fixed printf widths
 * matching their headings, so the columns line up when rendered. Missing parts become empty cells
 * or "n/a": block times, instruction counts, the over-time cost and per-instance memory. The
 * instruction column is added only when at least one result has a count, and every row then fills
 * it.
 */
#include "kestrum-bench/BenchReport.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "host/RecordText.h"
#include "kestrum-bench/BenchInstructions.h"

namespace kestrum::bench {
namespace {

// printf-style formatting of one number.
std::string formatted(const char* format, double value) {
  char text[64];
  // snprintf cuts off anything past the 64-byte buffer instead of overflowing it.
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Fixed widths as wide as the headings, so the numbers line up on the right.
std::string nsCell(double ns) { return formatted("%8.1f", ns); }
// The trailing "x" follows a 10-wide number, so the cell is 11 characters, as wide as its heading
// "real time" plus padding.
std::string factorCell(double ns, double sampleRate) { return formatted("%10.0fx", realTimeFactor(ns, sampleRate)); }
// The slowest block against the median one; nothing when the clock saw no time pass.
std::string worstToMedian(const BlockTimes& blocks, const char* format) {
  // A zero median means the clock saw no time pass; dividing by it would give infinity or NaN.
  return blocks.median > 0.0 ? formatted(format, blocks.worst / blocks.median) : "";
}

// The quietest runs' block times in microseconds, and the slowest block against the median.
std::vector<std::string> blockCells(const std::optional<BlockTimes>& blocks) {
  if (!blocks) {
    // Four empty cells keep later cells, the count and the note, under their own headings.
    return {"", "", "", ""};
  }
  // Block times are in seconds; multiplying by 1e6 gives microseconds, e.g. 0.0000123 s shows as "
  // 12.3".
  return {formatted("%8.1f", blocks->median * 1e6), formatted("%8.1f", blocks->p999 * 1e6),
          formatted("%8.1f", blocks->worst * 1e6), worstToMedian(*blocks, "%9.1f")};
}

// Bytes to KiB, rounded to whole KiB: 1536 bytes shows as "2 KiB".
std::string kibText(double bytes) { return formatted("%.0f KiB", bytes / 1024.0); }

std::string overTimeNote(const CostOverTime& cost) {
  return "first tenth " + formatted("%.1f", cost.firstTenthNsPerFrame) + ", last tenth " +
         formatted("%.1f", cost.lastTenthNsPerFrame) + " ns/frame: last/first " +
         formatted("%.2f", cost.lastToFirst());
}

// A linear search by case name. It gives nullptr when the case was not run, for instance when
// --case picked others.
const CaseResult* findResult(const std::vector<CaseResult>& results, const std::string& name) {
  for (const CaseResult& result : results) {
    if (name == result.benchCase->name) {
      return &result;
    }
  }
  return nullptr;
}

}  // namespace

std::string setUpText(const BenchOptions& options, const std::string& pluginDescription) {
  // The Counting line appears only when --instructions was given.
  return cli::labelledLine("Plug-in", pluginDescription) +
         cli::labelledLine("Session", formatted("%.0f Hz", options.sampleRate) + ", blocks of " +
                                          std::to_string(options.blockSize) + " frames, processReplacing") +
         cli::labelledLine("Timing", "fastest of " + std::to_string(options.repeat) + " x " +
                                         formatted("%g s", options.seconds) + " per case, after " +
                                         formatted("%g s", kWarmUpSeconds) + " of warm-up; 'flat': " +
                                         formatted("%g s", options.flatSeconds) + " of silence, block by block") +
         (options.instructions ? cli::labelledLine("Counting", "instructions under callgrind, " +
                                                                   formatted("%g s", kCountedSeconds) +
                                                                   " per case after the warm-up")
                               : std::string());
}

std::string resultTable(const std::vector<CaseResult>& results) {
  // The instruction counts, when there are any, stand beside the times, before the note.
  const bool counted = std::any_of(results.begin(), results.end(),
                                   [](const CaseResult& result) { return result.instructionsPerFrame.has_value(); });
  // The leading spaces in some headings make them as wide as their "%8.1f" cells, so heading and
  // numbers end in the same column.
  std::vector<std::string> headings{"Case",     "Input",    "Model",    "ns/frame", "real time", "  median",
                                    "block us", "   p99.9", "   worst", "worst/med"};
  if (counted) headings.push_back("instr/frame");
  headings.push_back("Note");
  cli::TextTable table(headings);
  for (const CaseResult& result : results) {
    std::vector<std::string> row{result.benchCase->name, result.benchCase->input, result.model,
                                 nsCell(result.nsPerFrame), factorCell(result.nsPerFrame, result.sampleRate),
                                 nsCell(result.medianBlockNsPerFrame)};
    // blockCells always returns four cells, one for each heading from "block us" to "worst/med".
    for (std::string& cell : blockCells(result.blocks)) {
      row.push_back(std::move(cell));
    }
    if (counted) {
      // Rows without a count still get an empty cell here, so the note stays in the last column.
      row.push_back(result.instructionsPerFrame ? formatted("%11.0f", *result.instructionsPerFrame) : "");
    }
    row.push_back(result.overTime ? overTimeNote(*result.overTime) : "");
    table.addRow(std::move(row));
  }
  return table.render("  ");
}

std::string memoryText(const InstanceMemory& memory) {
  const std::optional<double> each = memory.perInstance();
  if (!each) {
    return "n/a (the system reports no resident memory)";
  }
  return kibText(*each) + " per instance (resident memory, " + std::to_string(memory.instances) +
         " instances: " + kibText(static_cast<double>(*memory.before)) + " -> " +
         kibText(static_cast<double>(*memory.after)) + ")";
}

std::string summaryLine(const std::vector<CaseResult>& results, const InstanceMemory& memory) {
  std::string line = "Summary:";
  if (const CaseResult* defaultCase = findResult(results, "default")) {
    line += " default " + formatted("%.1f", defaultCase->nsPerFrame) + " ns/frame = " +
            formatted("%.0fx", realTimeFactor(defaultCase->nsPerFrame, defaultCase->sampleRate)) + " real time;";
    if (defaultCase->instructionsPerFrame) {
      line += " " + formatted("%.0f", *defaultCase->instructionsPerFrame) + " instructions/frame;";
    }
  }
  const CaseResult* slowestBlock = nullptr;
  for (const CaseResult& result : results) {
    // Results without block times are skipped. The strict > keeps the first of several equal worst
    // blocks.
    if (result.blocks && (slowestBlock == nullptr || result.blocks->worst > slowestBlock->blocks->worst)) {
      slowestBlock = &result;
    }
  }
  if (slowestBlock != nullptr) {
    const BlockTimes& blocks = *slowestBlock->blocks;
    line += " worst block " + formatted("%.1f", blocks.worst * 1e6) + " us = " + worstToMedian(blocks, "%.1f") +
            "x the median (" + slowestBlock->benchCase->name + ");";
  }
  if (!results.empty()) {
    // std::minmax_element gives the first smallest and the last largest element, so among cases
    // with equal times the later one is named slowest.
    const auto [fastest, slowest] = std::minmax_element(
        results.begin(), results.end(),
        [](const CaseResult& a, const CaseResult& b) { return a.nsPerFrame < b.nsPerFrame; });
    line += " cases " + formatted("%.1f", fastest->nsPerFrame) + "-" + formatted("%.1f", slowest->nsPerFrame) +
            " ns/frame (slowest " + slowest->benchCase->name + ");";
  }
  // The silence trend is reported only when the flat case ran and its over-time cost was measured.
  if (const CaseResult* flat = findResult(results, "flat"); flat != nullptr && flat->overTime) {
    line += " silence last/first tenth " + formatted("%.2f", flat->overTime->lastToFirst()) + ";";
  }
  const std::optional<double> each = memory.perInstance();
  // With no resident-memory figure the summary ends with "memory n/a".
  line += " memory " + (each ? kibText(*each) + " per instance" : std::string("n/a"));
  return line + "\n";
}

}  // namespace kestrum::bench
