/*
 * Starts nothing; takeMessageBoxes always answers an empty list.
 */
#include "tests/support/MessageBoxWatch.h"

namespace kestrum::suite {

void watchMessageBoxes() {}
std::vector<std::string> takeMessageBoxes() { return {}; }

}  // namespace kestrum::suite
