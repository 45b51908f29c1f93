// One effect instance, created through the plug-in's entry and closed with effClose when it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/DAEffect.h"
#include "host/HostCallback.h"
#include "host/PluginLibrary.h"

namespace kestrum::host {

// What effGetChunk and effSetChunk move, told by their index: the whole bank (0) or the
// current program (1).
enum class ChunkKind : VstInt32 { Bank = 0, Program = 1 };

class PluginInstance {
 public:
  // Size of every text buffer handed to the plug-in; zero-filled before each call.
  static constexpr std::size_t kTextBufferSize = 256;

  // Calls the entry through host; throws HostError when it answers no record or not an effect record.
  // The library must outlive the instance.
  PluginInstance(const PluginLibrary& library, HostCallback& host);
  // The same for an entry found some other way; source names it in error messages.
  PluginInstance(PluginEntryProc entry, const std::string& source, HostCallback& host);
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  AEffect* effect() const { return effect_; }

  // The raw dispatcher; throws HostError once the effect is closed.
  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f) const;

  VstIntPtr open() const;
  // Sends effClose and answers what the plug-in said; later calls do nothing and answer 0.
  VstIntPtr close();
  bool closed() const { return effect_ == nullptr; }

  float parameter(VstInt32 index) const;
  void setParameter(VstInt32 index, float value) const;
  std::string parameterName(VstInt32 index) const;
  std::string parameterLabel(VstInt32 index) const;
  std::string parameterDisplay(VstInt32 index) const;

  VstInt32 program() const;
  void setProgram(VstInt32 index) const;
  std::string currentProgramName() const;
  // effGetProgramNameIndexed; if the plug-in does not answer it, selects the program, asks
  // effGetProgramName and selects the previous program again.
  std::string programName(VstInt32 index) const;

  // A copy of the chunk the effect hands out (its memory stays the effect's and may change with
  // the next call); empty when it answers none.
  std::vector<std::uint8_t> chunk(ChunkKind kind) const;
  // Hands the bytes to the effect and answers whether it took them (effSetChunk answered 1).
  bool setChunk(ChunkKind kind, const std::vector<std::uint8_t>& bytes) const;

  // Sends a text query with a zeroed buffer and answers the text up to the first NUL.
  std::string text(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0) const;

  void processReplacing(float** inputs, float** outputs, VstInt32 frames) const;
  void process(float** inputs, float** outputs, VstInt32 frames) const;

 private:
  AEffect* live() const;

  HostCallback& host_;
  AEffect* effect_ = nullptr;
};

}  // namespace kestrum::host
