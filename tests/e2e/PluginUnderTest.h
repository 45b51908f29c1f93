// The plug-in the suite runs against, loaded as a host loads it, and fixtures holding an instance.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "frame/DAEffectX.h"
#include "host/HostCallback.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"

namespace kestrum::e2e {

void setPluginPath(const std::string& path);
const std::string& pluginPath();
// Loads the plug-in on first use and keeps it loaded; throws host::HostError.
const host::PluginLibrary& library();
// Unloads it; the next library() loads it again.
void unloadLibrary();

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

// Creates an instance through the shared library or records a fatal failure and answers null.
std::unique_ptr<host::PluginInstance> createInstance(host::HostCallback& host);

}  // namespace kestrum::e2e
