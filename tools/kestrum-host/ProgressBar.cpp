/*
 * Draws a one-line text bar: update turns the units done into a whole percentage and redraws only
 * when it changes, draw returns to the line's start and rewrites the label, a 40-cell bar and the
 * percentage, and finish draws 100% and ends the line.
 */
#include "kestrum-host/ProgressBar.h"

#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <utility>

namespace kestrum::cli {
namespace {

constexpr int kBarWidth = 40;

}  // namespace

// MinGW-w64 has isatty in unistd.h too, answered by the C runtime's console check.
bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

ProgressBar::ProgressBar(std::ostream& out, std::string label, long long total)
    : out_(out), label_(std::move(label)), total_(std::max(total, 1LL)) {}

void ProgressBar::update(long long done) {
  // done is clamped to 0..total_, so overshooting shows 100; total_ is at least 1, so this never
  // divides by zero. Example: 441000 of 882000 gives 50.
  const auto percent = static_cast<int>(std::clamp(done, 0LL, total_) * 100 / total_);
  if (percent != shownPercent_) {
    shownPercent_ = percent;
    draw(percent);
  }
}

void ProgressBar::finish() {
  draw(100);
  out_ << "\n";
  out_.flush();
}

void ProgressBar::draw(int percent) {
  // 50% fills 20 of the 40 cells with '#' and the other 20 with '-'.
  const int filled = percent * kBarWidth / 100;
  out_ << "\r" << label_ << " [" << std::string(filled, '#') << std::string(kBarWidth - filled, '-') << "] "
       << percent << "%";
  out_.flush();
}

}  // namespace kestrum::cli
