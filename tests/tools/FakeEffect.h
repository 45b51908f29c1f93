// A scripted effect for the host library's and tools' own tests: its entry refuses a host that
// answers version 0, it keeps a log of every call in order, answers parameters, programs and a
// chunk from plain members, and processes by fixed gains.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/DAEffectX.h"
#include "host/HostCallback.h"
#include "host/PluginInstance.h"

namespace kestrum::testing {

class FakeEffect {
 public:
  // A processReplacing call, logged among the dispatcher calls under this opcode.
  static constexpr VstInt32 kProcessCall = -1;

  struct Call {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;  // the frames, for kProcessCall
    float opt;
  };
  struct ProcessCall {
    VstInt32 frames;
    bool sameInputBuffer;     // inputs[0] == inputs[1]
    bool outputsWereZeroed;   // every output sample was 0 on entry
  };

  // Becomes the effect the fake entry answers, until destroyed.
  FakeEffect();
  ~FakeEffect();
  FakeEffect(const FakeEffect&) = delete;
  FakeEffect& operator=(const FakeEffect&) = delete;

  // An instance through the fake entry, as a host would create it.
  std::unique_ptr<host::PluginInstance> create(host::HostCallback& host);

  // Opcodes in call order (kProcessCall for each processReplacing).
  std::vector<VstInt32> opcodes() const;

  std::vector<Call> calls;
  std::vector<ProcessCall> processCalls;

  // Parameters: names, labels and values; display(index, value) makes the display text.
  std::vector<std::string> parameterNames;
  std::vector<std::string> parameterLabels;
  std::vector<float> parameterValues;
  std::function<std::string(VstInt32 index, float value)> display;

  // effSetProgramName renames the current program here; effGetProgramNameIndexed answers 0
  // (not supported) unless answersIndexedNames.
  std::vector<std::string> programNames;
  VstInt32 program = 0;
  bool answersIndexedNames = true;
  // Whether every text buffer arrived zeroed and PluginInstance::kTextBufferSize bytes long.
  bool textBuffersZeroed = true;

  // effGetChunk answers these bytes and their size: chunk for the current program (index 1),
  // and for the bank (index 0) too while bankChunk is empty. effSetChunk copies bytes of the
  // same size into them and answers 1 when takesChunks; otherwise it answers 0.
  std::vector<std::uint8_t> chunk;
  std::vector<std::uint8_t> bankChunk;
  bool takesChunks = true;

  // Output = gain * input per side, in the first writingCalls processing calls (-1: all);
  // later calls leave the output buffers alone.
  float leftGain = 0.5f;
  float rightGain = 0.25f;
  int writingCalls = -1;

  AEffect record{};

 private:
  static AEffect* VSTCALLBACK entry(audioMasterCallback host);
  static VstIntPtr VSTCALLBACK dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                          void* ptr, float opt);
  static void VSTCALLBACK processReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames);
  static void VSTCALLBACK setParameter(AEffect* effect, VstInt32 index, float value);
  static float VSTCALLBACK getParameter(AEffect* effect, VstInt32 index);

  VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr);
  void writeText(void* ptr, const std::string& text);
  std::vector<std::uint8_t>& chunkFor(VstInt32 index);
};

}  // namespace kestrum::testing
