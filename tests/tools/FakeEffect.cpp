/*
 * Defines the scripted effect: the constructor fills the AEffect record with the static callbacks
 * below and makes this object the one the entry hands out, and create sizes the record and the
 * parameter vectors from the names before building a PluginInstance through that entry. Each
 * callback finds its FakeEffect through record.object, logs the call and answers from plain
 * members. Names and program names must be set before create, since numParams, numPrograms, labels
 * and values are taken from them there. Only one fake can be current at a time; a newer one
 * replaces it, and destroying any of them clears it.
 */
#include "FakeEffect.h"

#include <algorithm>
#include <cstring>

namespace kestrum::testing {
namespace {

// The effect entry gets no user pointer, so the fake it answers has to be kept at file level.
FakeEffect* current = nullptr;

// record.object is set to the fake in the constructor, so the callbacks find their own fake
// without going through current.
FakeEffect& owner(AEffect* effect) { return *static_cast<FakeEffect*>(effect->object); }

// Zero frames give true, as std::all_of does on an empty range.
bool allZero(const float* samples, VstInt32 frames) {
  return std::all_of(samples, samples + frames, [](float sample) { return sample == 0.0f; });
}

}  // namespace

FakeEffect::FakeEffect() {
  record.magic = kEffectMagic;
  record.dispatcher = &FakeEffect::dispatcher;
  record.processReplacing = &FakeEffect::processReplacing;
  record.setParameter = &FakeEffect::setParameter;
  record.getParameter = &FakeEffect::getParameter;
  record.numInputs = 2;
  record.numOutputs = 2;
  record.flags = effFlagsCanReplacing | effFlagsCanMono;
  record.object = this;
  // The default display is std::to_string, so 0.5f shows as "0.500000".
  display = [](VstInt32, float value) { return std::to_string(value); };
  current = this;
}

FakeEffect::~FakeEffect() { current = nullptr; }

// Resizing keeps existing labels and values; new ones start empty and at 0.
std::unique_ptr<host::PluginInstance> FakeEffect::create(host::HostCallback& host) {
  record.numParams = static_cast<VstInt32>(parameterNames.size());
  record.numPrograms = static_cast<VstInt32>(programNames.size());
  parameterLabels.resize(parameterNames.size());
  parameterValues.resize(parameterNames.size());
  return std::make_unique<host::PluginInstance>(&FakeEffect::entry, "fake", host);
}

std::vector<VstInt32> FakeEffect::opcodes() const {
  std::vector<VstInt32> list;
  for (const Call& call : calls) {
    list.push_back(call.opcode);
  }
  return list;
}

// A host that answers version 0 gets no record, and neither does any host while no fake is alive.
AEffect* VSTCALLBACK FakeEffect::entry(audioMasterCallback host) {
  const bool modernHost = host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) != 0;
  return current != nullptr && modernHost ? &current->record : nullptr;
}

VstIntPtr VSTCALLBACK FakeEffect::dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                             void* ptr, float opt) {
  FakeEffect& fake = owner(effect);
  // The call is logged before it is answered, so opcodes this fake ignores still appear in calls.
  fake.calls.push_back(Call{opcode, index, value, opt});
  return fake.answer(opcode, index, value, ptr);
}

VstIntPtr FakeEffect::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr) {
  switch (opcode) {
    case effClose:
      return 1;
    case effGetParamName:
      // at() throws std::out_of_range for an index past the names, labels or values.
      writeText(ptr, parameterNames.at(index));
      return 0;
    case effGetParamLabel:
      writeText(ptr, parameterLabels.at(index));
      return 0;
    case effGetParamDisplay:
      writeText(ptr, display(index, parameterValues.at(index)));
      return 0;
    case effSetProgram:
      program = static_cast<VstInt32>(value);
      return 0;
    case effGetProgram:
      return program;
    case effGetProgramName:
      // Names the current program, as set by effSetProgram.
      writeText(ptr, programNames.at(program));
      return 0;
    case effGetProgramNameIndexed:
      if (!answersIndexedNames) {
        return 0;
      }
      writeText(ptr, programNames.at(index));
      return 1;
    case effSetProgramName:
      programNames.at(program) = static_cast<const char*>(ptr);
      return 0;
    case effGetChunk: {
      std::vector<std::uint8_t>& bytes = chunkFor(index);
      *static_cast<void**>(ptr) = bytes.empty() ? nullptr : bytes.data();
      return static_cast<VstIntPtr>(bytes.size());
    }
    case effSetChunk: {
      std::vector<std::uint8_t>& bytes = chunkFor(index);
      // The size must match exactly: with a 4-byte chunk, a value of 3 answers 0 and leaves the
      // bytes as they were. The copy goes into existing storage and never resizes it.
      if (!takesChunks || static_cast<std::size_t>(value) != bytes.size()) {
        return 0;
      }
      std::memmove(bytes.data(), ptr, bytes.size());
      return 1;
    }
    default:
      return 0;
  }
}

void FakeEffect::writeText(void* ptr, const std::string& text) {
  auto* buffer = static_cast<char*>(ptr);
  // Once one buffer arrives with a non-zero byte, the flag stays false for the rest of the fake's
  // life.
  textBuffersZeroed = textBuffersZeroed && std::all_of(buffer, buffer + host::PluginInstance::kTextBufferSize,
                                                       [](char c) { return c == 0; });
  // Copies at most kVstMaxTextLength bytes, padding with zeros when the text is shorter.
  std::strncpy(buffer, text.c_str(), kVstMaxTextLength);
}

std::vector<std::uint8_t>& FakeEffect::chunkFor(VstInt32 index) {
  // Index 0 reads the bank chunk only while it has bytes; any other case uses chunk.
  return index == 0 && !bankChunk.empty() ? bankChunk : chunk;
}

void VSTCALLBACK FakeEffect::processReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames) {
  FakeEffect& fake = owner(effect);
  // Also logged among the dispatcher calls, with the frames as value, so the order of processing
  // and other calls can be checked together.
  fake.calls.push_back(Call{kProcessCall, 0, frames, 0.0f});
  fake.processCalls.push_back(ProcessCall{frames, inputs[0] == inputs[1],
                                          allZero(outputs[0], frames) && allZero(outputs[1], frames)});
  // With writingCalls 2, the first two calls write; the third sees a count of 3, which is more
  // than 2, and returns with its outputs untouched.
  if (fake.writingCalls >= 0 && static_cast<int>(fake.processCalls.size()) > fake.writingCalls) {
    return;
  }
  for (VstInt32 i = 0; i < frames; ++i) {
    outputs[0][i] = fake.leftGain * inputs[0][i];
    outputs[1][i] = fake.rightGain * inputs[1][i];
  }
}

void VSTCALLBACK FakeEffect::setParameter(AEffect* effect, VstInt32 index, float value) {
  // Both parameter callbacks throw std::out_of_range for an index past the values that create
  // sized.
  owner(effect).parameterValues.at(index) = value;
}

float VSTCALLBACK FakeEffect::getParameter(AEffect* effect, VstInt32 index) {
  return owner(effect).parameterValues.at(index);
}

}  // namespace kestrum::testing
