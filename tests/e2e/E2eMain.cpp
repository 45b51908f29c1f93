// e2e_tests <plugin> [gtest options]: the plug-in file comes first and is loaded as a host loads it.
#include "tests/support/PluginUnderTest.h"

int main(int argc, char** argv) { return kestrum::suite::runPluginSuite(argc, argv, "e2e_tests"); }
