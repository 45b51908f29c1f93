/*
 * Holds the path of the plug-in under test and one shared loaded library in function-local
 * statics, so every test in the process uses the same loaded code. library() loads lazily from
 * whatever path is set at that moment, so setPluginPath has to run before the first call, and
 * unloadLibrary makes the next call load it again. queryText checks how a text answer fits its
 * buffer. The fixtures create a new instance for each test, and PluginTest also opens it.
 */
#include "PluginUnderTest.h"

#include <algorithm>
#include <optional>

#include "host/HostError.h"

namespace kestrum::e2e {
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

void setPluginPath(const std::string& path) { pathStorage() = path; }

const std::string& pluginPath() { return pathStorage(); }

const host::PluginLibrary& library() {
  auto& loaded = libraryStorage();
  if (!loaded) {
    // If the constructor throws, the optional stays empty, so a later call tries the load again
    // instead of handing out a half-built library.
    loaded.emplace(pluginPath());
  }
  return *loaded;
}

void unloadLibrary() { libraryStorage().reset(); }

TextReply queryText(const host::PluginInstance& plugin, VstInt32 opcode, VstInt32 index, VstIntPtr value) {
  std::array<char, host::PluginInstance::kTextBufferSize> buffer{};
  TextReply reply;
  reply.answer = plugin.dispatch(opcode, index, value, buffer.data());
  // The limit is the first byte past the kVstMaxTextLength + 1 bytes an answer may use, counting
  // its NUL.
  const auto limit = buffer.begin() + kVstMaxTextLength + 1;
  const auto nul = std::find(buffer.begin(), buffer.end(), '\0');
  reply.text.assign(buffer.begin(), nul);
  // A missing NUL makes find return buffer.end(), which is not before the limit, so an answer with
  // no NUL is reported as unterminated.
  reply.terminated = nul < limit;
  // The buffer starts zeroed, so any non-zero byte from the limit to the end was written by the
  // plug-in past its allowance.
  reply.tailClean = std::all_of(limit, buffer.end(), [](char c) { return c == '\0'; });
  return reply;
}

std::unique_ptr<host::PluginInstance> createInstance(host::HostCallback& host) {
  try {
    return std::make_unique<host::PluginInstance>(library(), host);
  } catch (const host::HostError& error) {
    // ADD_FAILURE is not fatal; the caller sees the null and decides whether to stop.
    ADD_FAILURE() << error.what();
    return nullptr;
  }
}

void CreatedPluginTest::SetUp() {
  plugin_ = createInstance(host_);
  // A null instance makes this a fatal failure, which PluginTest::SetUp checks before it calls
  // open.
  ASSERT_NE(plugin_, nullptr);
}

void CreatedPluginTest::TearDown() { plugin_.reset(); }

void PluginTest::SetUp() {
  CreatedPluginTest::SetUp();
  if (!HasFatalFailure()) {
    plugin().open();
  }
}

}  // namespace kestrum::e2e
