// The main of a suite that loads a built plug-in: `<suite> <plugin> [gtest options]`. The
// plug-in file comes first; it is loaded once up front so that a missing or broken file fails
// once, clearly, rather than in every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/HostError.h"

struct TPluginSuite {
  const char* Name;
  void (*SetPluginPath)(const std::string& path);
  const std::string& (*PluginPath)();
  void (*LoadLibrary)();               // throws kestrum::host::HostError
  void (*AddEnvironments)() = nullptr;  // after gtest has taken its options
};

inline int RunPluginSuite(int argc, char** argv, const TPluginSuite& suite) {
  std::vector<char*> args{argv, argv + argc};
  auto pluginArg = args.end();
  for (auto it = args.begin() + 1; it < args.end(); ++it) {
    if ((*it)[0] != '-') {
      pluginArg = it;
      break;
    }
  }
  if (pluginArg == args.end()) {
    std::fprintf(stderr, "usage: %s <plugin> [gtest options]\n", argc > 0 ? argv[0] : suite.Name);
    return 2;
  }
  suite.SetPluginPath(*pluginArg);
  args.erase(pluginArg);
  try {
    suite.LoadLibrary();
  } catch (const kestrum::host::HostError& error) {
    std::fprintf(stderr, "%s: %s\n", suite.Name, error.what());
    return 1;
  }
  std::printf("Plug-in under test: %s\n", suite.PluginPath().c_str());

  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  ::testing::InitGoogleTest(&count, args.data());
  if (suite.AddEnvironments) suite.AddEnvironments();
  return RUN_ALL_TESTS();
}
