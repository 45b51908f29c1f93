/*
 * Keeps the plug-in path and its loaded library in function-local statics, so every test of a
 * process shares one library, loaded on first use and loaded again after unloadLibrary;
 * runPluginSuite fills the path and loads it before gtest starts, and the fixtures create each
 * test's instance through it.
 */
#include "tests/support/PluginUnderTest.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "host/HostError.h"
#include "tests/support/MessageBoxWatch.h"

namespace kestrum::suite {
namespace {

std::string& pathStorage() {
  static std::string path;
  return path;
}

std::optional<host::PluginLibrary>& libraryStorage() {
  static std::optional<host::PluginLibrary> loaded;
  return loaded;
}

}  // namespace

const std::string& pluginPath() { return pathStorage(); }

const host::PluginLibrary& library() {
  auto& loaded = libraryStorage();
  // If loading throws, the optional stays empty and the next call tries again.
  if (!loaded) {
    loaded.emplace(pluginPath());
  }
  return *loaded;
}

void unloadLibrary() { libraryStorage().reset(); }

std::unique_ptr<host::PluginInstance> createInstance(host::HostCallback& host) {
  try {
    return std::make_unique<host::PluginInstance>(library(), host);
  } catch (const host::HostError& error) {
    ADD_FAILURE() << error.what();
    return nullptr;
  }
}

int runPluginSuite(int argc, char** argv, const char* suiteName, void (*addEnvironments)()) {
  std::vector<char*> args{argv, argv + argc};
  // Skips the program's own name (none when argc is 0) and takes the first argument not starting
  // with '-': in "suite --gtest_repeat=2 plugin.so" that is plugin.so.
  const auto pluginArg =
      std::find_if(args.begin() + std::min(argc, 1), args.end(), [](char* arg) { return arg[0] != '-'; });
  if (pluginArg == args.end()) {
    std::fprintf(stderr, "usage: %s <plugin> [gtest options]\n", argc > 0 ? argv[0] : suiteName);
    return 2;
  }
  // The operand stays among gtest's arguments: a death test's child, started afresh, finds it.
  pathStorage() = *pluginArg;
  try {
    library();
  } catch (const host::HostError& error) {
    std::fprintf(stderr, "%s: %s\n", suiteName, error.what());
    return 1;
  }
  std::printf("Plug-in under test: %s\n", pluginPath().c_str());
  watchMessageBoxes();

  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  ::testing::InitGoogleTest(&count, args.data());
  if (addEnvironments) addEnvironments();
  return RUN_ALL_TESTS();
}

TextReply queryText(const host::PluginInstance& plugin, VstInt32 opcode, VstInt32 index, VstIntPtr value) {
  std::array<char, host::PluginInstance::kTextBufferSize> buffer{};
  TextReply reply;
  reply.answer = plugin.dispatch(opcode, index, value, buffer.data());
  // terminated asks whether the first NUL lies within kVstMaxTextLength + 1 bytes; with no NUL at
  // all, text takes the whole buffer and terminated is false.
  const auto limit = buffer.begin() + kVstMaxTextLength + 1;
  const auto nul = std::find(buffer.begin(), buffer.end(), '\0');
  reply.text.assign(buffer.begin(), nul);
  reply.terminated = nul < limit;
  reply.tailClean = std::all_of(limit, buffer.end(), [](char c) { return c == '\0'; });
  return reply;
}

void CreatedPluginTest::SetUp() {
  plugin_ = createInstance(host_);
  ASSERT_NE(plugin_, nullptr);
}

void CreatedPluginTest::TearDown() { plugin_.reset(); }

void PluginTest::SetUp() {
  CreatedPluginTest::SetUp();
  // Opens only when creation succeeded; after the failed assertion plugin_ is null.
  if (!HasFatalFailure()) {
    plugin().open();
  }
}

}  // namespace kestrum::suite
