// The plug-in's message boxes during a suite: on Windows each is closed as soon as it appears
// (no suite may hang on a modal box) and its text is kept for the tests to check. Elsewhere the
// plug-in writes its messages to standard error and nothing is kept.
#pragma once

#include <string>
#include <vector>

namespace kestrum::suite {

// Starts watching, once per process.
void watchMessageBoxes();
// The texts of the boxes closed since the last call, oldest first.
std::vector<std::string> takeMessageBoxes();

}  // namespace kestrum::suite
