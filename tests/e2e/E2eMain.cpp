// e2e_tests <plugin> [gtest options]: the plug-in file comes first and is loaded as a host loads it.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "PluginUnderTest.h"
#include "host/HostError.h"

int main(int argc, char** argv) {
  std::vector<char*> args{argv, argv + argc};
  auto pluginArg = args.end();
  for (auto it = args.begin() + 1; it < args.end(); ++it) {
    if ((*it)[0] != '-') {
      pluginArg = it;
      break;
    }
  }
  if (pluginArg == args.end()) {
    std::fprintf(stderr, "usage: %s <plugin> [gtest options]\n", argc > 0 ? argv[0] : "e2e_tests");
    return 2;
  }
  kestrum::e2e::setPluginPath(*pluginArg);
  args.erase(pluginArg);

  // Fail once, clearly, rather than in every test.
  try {
    kestrum::e2e::library();
  } catch (const kestrum::host::HostError& error) {
    std::fprintf(stderr, "e2e_tests: %s\n", error.what());
    return 1;
  }
  std::printf("Plug-in under test: %s\n", kestrum::e2e::pluginPath().c_str());

  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  ::testing::InitGoogleTest(&count, args.data());
  return RUN_ALL_TESTS();
}
