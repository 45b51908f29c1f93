// e2e_tests <plugin> [gtest options]: the plug-in file comes first and is loaded as a host loads it.
#include "PluginUnderTest.h"
#include "tests/support/PluginSuiteMain.h"

int main(int argc, char** argv) {
  TPluginSuite suite;
  suite.Name = "e2e_tests";
  suite.SetPluginPath = kestrum::e2e::setPluginPath;
  suite.PluginPath = kestrum::e2e::pluginPath;
  suite.LoadLibrary = [] { kestrum::e2e::library(); };
  return RunPluginSuite(argc, argv, suite);
}
