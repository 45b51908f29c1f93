// The built plug-in a suite runs against, loaded as a host loads it (through main and the record
// only), fixtures holding an instance, and the suites' main: `<suite> <plugin> [gtest options]`.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "frame/DAEffectX.h"
#include "host/HostCallback.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"

namespace kestrum::suite {

const std::string& pluginPath();
// Loads the plug-in on first use and keeps it loaded; throws host::HostError.
const host::PluginLibrary& library();
// Unloads it; the next library() loads it again.
void unloadLibrary();

// Creates an instance through the loaded library or records a fatal failure and answers null.
std::unique_ptr<host::PluginInstance> createInstance(host::HostCallback& host);

// The plug-in file comes first among the arguments; it is loaded once up front so that a missing
// or broken file fails once, clearly, rather than in every test. addEnvironments runs after
// gtest has taken its options.
int runPluginSuite(int argc, char** argv, const char* suiteName, void (*addEnvironments)() = nullptr);

// What a text query left in a zeroed 256-byte buffer.
struct TextReply {
  VstIntPtr answer = 0;
  std::string text;        // up to the first NUL
  bool terminated = false; // a NUL within the first kVstMaxTextLength + 1 bytes
  bool tailClean = false;  // nothing written past those bytes
};
TextReply queryText(const host::PluginInstance& plugin, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0);

// A fresh instance, created through main and not yet opened; closed after the test.
class CreatedPluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  host::PluginInstance& plugin() { return *plugin_; }
  AEffect& record() { return *plugin_->effect(); }
  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f) {
    return plugin_->dispatch(opcode, index, value, ptr, opt);
  }

  host::HostCallback host_;
  std::unique_ptr<host::PluginInstance> plugin_;
};

// A fresh instance after effOpen, as a host uses it.
class PluginTest : public CreatedPluginTest {
 protected:
  void SetUp() override;
};

}  // namespace kestrum::suite
