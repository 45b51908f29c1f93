// A one-line progress bar on a terminal, redrawn in place, for renders that take a while.
#pragma once

#include <iosfwd>
#include <string>

namespace kestrum::cli {

// Whether the process's standard error is a terminal (and so a place for a progress bar).
bool standardErrorIsTerminal();

class ProgressBar {
 public:
  // total: the units the work will take, at least 1.
  ProgressBar(std::ostream& out, std::string label, long long total);
  // Redraws only when the shown percentage changes: a long render writes ~100 short updates.
  void update(long long done);
  // Draws 100% and ends the line.
  void finish();

 private:
  void draw(int percent);

  std::ostream& out_;
  std::string label_;
  long long total_;
  int shownPercent_ = -1;
};

}  // namespace kestrum::cli
