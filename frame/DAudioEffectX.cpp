/*
 * Maps the host's version 2 opcodes onto virtual hooks and wraps the version 2 host calls. The
 * dispatcher refuses null text or pointer arguments before a hook sees them, turns each boolean
 * answer into 1 or 0, and hands every opcode it does not serve to AudioEffect::dispatcher. The
 * host-call wrappers all go through callHost, so each answers 0, false or null when the effect has
 * no host callback, and a boolean wrapper is true for any non-zero answer.
 */
#include "frame/DAudioEffectX.h"

#include <cmath>
#include <cstdint>

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case effProcessEvents:
      // The event list pointer goes to the override as given, null included.
      return processEvents(ptr);
    case effCanBeAutomated:
      // The default hook answers true, so every index counts as automatable until a derived class
      // narrows it.
      return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
      // A null text answers 0 without calling the hook.
      return text && string2parameter(index, text) ? 1 : 0;
    case effGetNumProgramCategories:
      return getNumCategories();
    case effGetProgramNameIndexed:
      // The category travels in value and the program in index; a value outside 32 bits is refused
      // rather than narrowed, since, for example, 2^32 + 1 would otherwise reach the hook as 1.
      if (!text || value < INT32_MIN || value > INT32_MAX) return 0;
      return getProgramNameIndexed(static_cast<VstInt32>(value), index, text) ? 1 : 0;
    case effCopyProgram:
      return copyProgram(index) ? 1 : 0;
    case effConnectInput:
      // Both connect opcodes answer 1 whatever the hook does with the state.
      inputConnected(index, value != 0);
      return 1;
    case effConnectOutput:
      outputConnected(index, value != 0);
      return 1;
    case effGetInputProperties:
      return ptr && getInputProperties(index, ptr) ? 1 : 0;
    case effGetOutputProperties:
      return ptr && getOutputProperties(index, ptr) ? 1 : 0;
    case effGetPlugCategory:
      return getPlugCategory();
    case effGetCurrentPosition:
      return reportCurrentPosition();
    case effGetDestinationBuffer:
      // The buffer's address travels back to the host inside the integer answer.
      return reinterpret_cast<VstIntPtr>(reportDestinationBuffer());
    case effOfflineNotify:
      return offlineNotify(ptr, static_cast<VstInt32>(value), index != 0) ? 1 : 0;
    case effOfflinePrepare:
      return offlinePrepare(ptr, static_cast<VstInt32>(value)) ? 1 : 0;
    case effOfflineRun:
      return offlineRun(ptr, static_cast<VstInt32>(value)) ? 1 : 0;
    case effProcessVarIo:
      return processVariableIo(ptr) ? 1 : 0;
    case effSetSpeakerArrangement:
      // The input arrangement arrives as an address packed into value and the output arrangement
      // in ptr.
      return setSpeakerArrangement(reinterpret_cast<void*>(value), ptr) ? 1 : 0;
    case effSetBlockSizeAndSampleRate:
      // Refuse sizes and rates that no audio stream has; keep what was stored.
      if (value >= 1 && value <= INT32_MAX && std::isfinite(opt) && opt > 0.0f)
        setBlockSizeAndSampleRate(static_cast<VstInt32>(value), opt);
      // The answer is 1 even when the pair was refused and the stored size and rate were kept.
      return 1;
    case effSetBypass:
      return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
      return text && getEffectName(text) ? 1 : 0;
    case effGetErrorText:
      return text && getErrorText(text) ? 1 : 0;
    case effGetVendorString:
      return text && getVendorString(text) ? 1 : 0;
    case effGetProductString:
      return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion:
      return getVendorVersion();
    case effVendorSpecific:
      return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
      // The hook's answer is passed on unchanged, not folded into 1 or 0.
      return text ? canDo(text) : 0;
    case effGetTailSize:
      return getGetTailSize();
    case effIdle:
      return fxIdle();
    case effGetIcon:
      return reinterpret_cast<VstIntPtr>(getIcon());
    case effSetViewPosition:
      return setViewPosition(index, static_cast<VstInt32>(value)) ? 1 : 0;
    case effGetParameterProperties:
      return ptr && getParameterProperties(index, ptr) ? 1 : 0;
    case effKeysRequired:
      // The answer is inverted in the interface: 1 means the effect needs no keyboard input.
      return keysRequired() ? 0 : 1;
    case effGetVstVersion:
      return getVstVersion();
    default:
      // Opcodes 0..24 and unknown opcodes go to the version 1 table, which answers 0 for any
      // opcode it does not know.
      return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
  }
}

VstInt32 AudioEffectX::getPlugCategory() {
  // The category follows the synth flag that isSynth sets, so any effect without that flag reports
  // the unknown category.
  return (cEffect.flags & effFlagsIsSynth) ? kPlugCategSynth : kPlugCategUnknown;
}

void* AudioEffectX::getTimeInfo(VstInt32 filter) {
  // The filter travels as the call's value; the host's answer is an address, so a missing callback
  // yields null.
  return reinterpret_cast<void*>(callHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::ioChanged() { return callHost(audioMasterIOChanged) != 0; }

bool AudioEffectX::needIdle() { return callHost(audioMasterNeedIdle) != 0; }

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height) {
  return callHost(audioMasterSizeWindow, width, height) != 0;
}

double AudioEffectX::updateSampleRate() {
  callHost(audioMasterGetSampleRate);
  return sampleRate;
}

VstInt32 AudioEffectX::updateBlockSize() {
  callHost(audioMasterGetBlockSize);
  return blockSize;
}

VstInt32 AudioEffectX::getInputLatency() { return static_cast<VstInt32>(callHost(audioMasterGetInputLatency)); }

VstInt32 AudioEffectX::getOutputLatency() { return static_cast<VstInt32>(callHost(audioMasterGetOutputLatency)); }

// The question text goes to the host as ptr; any non-zero answer counts as yes.
bool AudioEffectX::canHostDo(char* text) { return callHost(audioMasterCanDo, 0, 0, text) != 0; }

bool AudioEffectX::getHostVendorString(char* text) { return callHost(audioMasterGetVendorString, 0, 0, text) != 0; }

bool AudioEffectX::getHostProductString(char* text) {
  return callHost(audioMasterGetProductString, 0, 0, text) != 0;
}

VstInt32 AudioEffectX::getHostVendorVersion() {
  return static_cast<VstInt32>(callHost(audioMasterGetVendorVersion));
}

VstInt32 AudioEffectX::getHostLanguage() { return static_cast<VstInt32>(callHost(audioMasterGetLanguage)); }

bool AudioEffectX::updateDisplay() { return callHost(audioMasterUpdateDisplay) != 0; }

// The parameter index travels as the call's index; beginEdit and endEdit are meant to be called in
// pairs around one gesture.
bool AudioEffectX::beginEdit(VstInt32 index) { return callHost(audioMasterBeginEdit, index) != 0; }

bool AudioEffectX::endEdit(VstInt32 index) { return callHost(audioMasterEndEdit, index) != 0; }
