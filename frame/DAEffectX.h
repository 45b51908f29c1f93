// Version 2 opcodes and constants of the VST 2 interface.
#pragma once

#include "frame/DAEffect.h"

// Version 2 dispatcher opcodes (25..58).
enum AEffectXOpcodes : VstInt32 {
  // Counting on from effSetChunk keeps the numbering gapless: 24 + 1 = 25.
  effProcessEvents = effSetChunk + 1,  // 25
  effCanBeAutomated,
  effString2Parameter,
  effGetNumProgramCategories,
  effGetProgramNameIndexed,
  effCopyProgram,
  effConnectInput,
  effConnectOutput,
  effGetInputProperties,
  effGetOutputProperties,
  effGetPlugCategory,
  // Every entry keeps its place whether or not it is handled, because dropping one would shift
  // every number after it.
  effGetCurrentPosition,
  effGetDestinationBuffer,
  effOfflineNotify,
  effOfflinePrepare,
  effOfflineRun,
  effProcessVarIo,
  effSetSpeakerArrangement,
  effSetBlockSizeAndSampleRate,
  effSetBypass,
  effGetEffectName,
  effGetErrorText,
  effGetVendorString,
  effGetProductString,
  effGetVendorVersion,
  // Counting from 25 gives 50 here, the opcode that carries vendor-specific calls.
  effVendorSpecific,
  effCanDo,
  effGetTailSize,
  effIdle,
  effGetIcon,
  effSetViewPosition,
  effGetParameterProperties,
  effKeysRequired,
  effGetVstVersion,  // 58
  // One past the last opcode: 59.
  effNumOpcodesX
};
// 25 plus the 33 entries after effProcessEvents reaches 58. An entry added or lost anywhere in the
// list stops the build.
static_assert(effGetVstVersion == 58, "version 2 opcode numbering");

// Version 2 host opcodes.
enum AudioMasterOpcodesX : VstInt32 {
  // Counting resumes at 4 + 2 = 6; number 5 is given no name here.
  audioMasterWantMidi = audioMasterPinConnected + 2,  // 6
  audioMasterGetTime,                                 // 7
  audioMasterProcessEvents,                           // 8
  audioMasterSetTime,                                 // 9
  audioMasterTempoAt,                                 // 10
  audioMasterGetNumAutomatableParameters,             // 11
  audioMasterGetParameterQuantization,                // 12
  audioMasterIOChanged,                               // 13
  audioMasterNeedIdle,                                // 14
  audioMasterSizeWindow,                              // 15
  // Lets an effect ask the host for its rate instead of waiting for effSetSampleRate.
  audioMasterGetSampleRate,                           // 16
  audioMasterGetBlockSize,                            // 17
  audioMasterGetInputLatency,                         // 18
  audioMasterGetOutputLatency,                        // 19
  audioMasterGetPreviousPlug,                         // 20
  audioMasterGetNextPlug,                             // 21
  audioMasterWillReplaceOrAccumulate,                 // 22
  audioMasterGetCurrentProcessLevel,                  // 23
  audioMasterGetAutomationState,                      // 24
  audioMasterOfflineStart,                            // 25
  audioMasterOfflineRead,                             // 26
  audioMasterOfflineWrite,                            // 27
  audioMasterOfflineGetCurrentPass,                   // 28
  audioMasterOfflineGetCurrentMetaPass,               // 29
  audioMasterSetOutputSampleRate,                     // 30
  audioMasterGetSpeakerArrangement,                   // 31
  audioMasterGetVendorString,                         // 32
  audioMasterGetProductString,                        // 33
  audioMasterGetVendorVersion,                        // 34
  audioMasterVendorSpecific,                          // 35
  audioMasterSetIcon,                                 // 36
  audioMasterCanDo,                                   // 37
  audioMasterGetLanguage,                             // 38
  audioMasterOpenWindow,                              // 39
  audioMasterCloseWindow,                             // 40
  audioMasterGetDirectory,                            // 41
  audioMasterUpdateDisplay,                           // 42
  // Begin and end bracket a user's gesture on one parameter, so a host can group the automation in
  // between.
  audioMasterBeginEdit,                               // 43
  audioMasterEndEdit,                                 // 44
};
// Two checkpoints, one midway and one at the end, so a shift in either half of the list fails to
// compile.
static_assert(audioMasterUpdateDisplay == 42, "version 2 host opcode numbering");
static_assert(audioMasterEndEdit == 44, "gesture opcode numbering");

// The values an effect returns for effGetPlugCategory, counting up from 0.
enum VstPlugCategory : VstInt32 {
  kPlugCategUnknown = 0,
  kPlugCategEffect,
  kPlugCategSynth,
};

// Longest text the frame writes into a host's buffer, not counting the NUL.
constexpr int kVstMaxTextLength = 63;
