// The VST 2 effect record, its callback types and the version 1 opcodes.
// Written from the published interface; the 32-bit layout is checked below.
#pragma once

#include <cstddef>
#include <cstdint>

using VstInt16 = int16_t;
using VstInt32 = int32_t;
// Pointer-sized on 64-bit hosts, 32-bit on i686: the dispatcher's value and answer.
using VstIntPtr = intptr_t;

#if defined(_WIN32) && !defined(_WIN64)
// On 32-bit Windows every function crossing the host boundary uses the C calling convention, in
// which the caller removes the arguments. Elsewhere the platform default is used. Host and effect
// must agree, or each call leaves the stack unbalanced.
#define VSTCALLBACK __cdecl
#else
#define VSTCALLBACK
#endif

// Packs a four-character code with the first character in the most significant byte.
constexpr VstInt32 CCONST(char a, char b, char c, char d) {
  // Each character goes through uint8_t first, so a character with its high bit set cannot
  // sign-extend over the other bytes. For example, 'V','s','t','P' gives 0x56<<24 | 0x73<<16 |
  // 0x74<<8 | 0x50. The final cast keeps the bit pattern as a signed 32-bit value.
  return static_cast<VstInt32>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                               (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                               (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                               static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

// CCONST is constexpr, so the magic is built at compile time and can appear in constant
// expressions and switch labels.
constexpr VstInt32 kEffectMagic = CCONST('V', 's', 't', 'P');  // 0x56737450

// The callback types below take an AEffect*, and AEffect holds those callbacks, so the struct is
// declared before both.
struct AEffect;

using audioMasterCallback = VstIntPtr(VSTCALLBACK*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                     VstIntPtr value, void* ptr, float opt);
using AEffectDispatcherProc = VstIntPtr(VSTCALLBACK*)(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                       VstIntPtr value, void* ptr, float opt);
using AEffectProcessProc = void(VSTCALLBACK*)(AEffect* effect, float** inputs, float** outputs,
                                              VstInt32 sampleFrames);
using AEffectSetParameterProc = void(VSTCALLBACK*)(AEffect* effect, VstInt32 index, float parameter);
using AEffectGetParameterProc = float(VSTCALLBACK*)(AEffect* effect, VstInt32 index);

// The record a host holds for each effect instance (144 bytes on 32-bit hosts).
struct AEffect {
  VstInt32 magic;
  // The single entry point for every opcode request; index, value, ptr and opt mean whatever the
  // opcode gives them.
  AEffectDispatcherProc dispatcher;
  // Adds into the outputs, whereas processReplacing overwrites them.
  AEffectProcessProc process;  // accumulating
  AEffectSetParameterProc setParameter;
  AEffectGetParameterProc getParameter;
  VstInt32 numPrograms;
  VstInt32 numParams;
  VstInt32 numInputs;
  VstInt32 numOutputs;
  // A bitwise OR of VstAEffectFlags values.
  VstInt32 flags;
  // The two reserved fields are pointer-sized, so every offset after them differs between 32-bit
  // and 64-bit builds; only the 32-bit layout is asserted.
  VstIntPtr resvd1;
  VstIntPtr resvd2;
  VstInt32 initialDelay;
  VstInt32 realQualities;
  VstInt32 offQualities;
  float ioRatio;
  // Lets the effect get back to its own instance from the AEffect* that each callback receives;
  // user is left for the host.
  void* object;
  void* user;
  VstInt32 uniqueID;
  VstInt32 version;
  AEffectProcessProc processReplacing;
  // Padding for the 32-bit layout: 21 four-byte fields take 84 bytes, and 60 more make the 144.
  char future[60];
};

#if defined(_WIN32) && !defined(_WIN64)
// These checks exist only for 32-bit Windows. Any reordered or resized field there fails the build
// instead of misreading the host's record.
static_assert(sizeof(AEffect) == 144, "AEffect must be the 144-byte 32-bit layout");
static_assert(offsetof(AEffect, dispatcher) == 4, "AEffect layout");
static_assert(offsetof(AEffect, process) == 8, "AEffect layout");
static_assert(offsetof(AEffect, setParameter) == 12, "AEffect layout");
static_assert(offsetof(AEffect, getParameter) == 16, "AEffect layout");
static_assert(offsetof(AEffect, numPrograms) == 20, "AEffect layout");
static_assert(offsetof(AEffect, numParams) == 24, "AEffect layout");
static_assert(offsetof(AEffect, numInputs) == 28, "AEffect layout");
static_assert(offsetof(AEffect, numOutputs) == 32, "AEffect layout");
static_assert(offsetof(AEffect, flags) == 36, "AEffect layout");
// Ten four-byte fields come before resvd1: 10 × 4 = 40.
static_assert(offsetof(AEffect, resvd1) == 40, "AEffect layout");
static_assert(offsetof(AEffect, resvd2) == 44, "AEffect layout");
static_assert(offsetof(AEffect, initialDelay) == 48, "AEffect layout");
static_assert(offsetof(AEffect, realQualities) == 52, "AEffect layout");
static_assert(offsetof(AEffect, offQualities) == 56, "AEffect layout");
static_assert(offsetof(AEffect, ioRatio) == 60, "AEffect layout");
static_assert(offsetof(AEffect, object) == 64, "AEffect layout");
static_assert(offsetof(AEffect, user) == 68, "AEffect layout");
static_assert(offsetof(AEffect, uniqueID) == 72, "AEffect layout");
static_assert(offsetof(AEffect, version) == 76, "AEffect layout");
static_assert(offsetof(AEffect, processReplacing) == 80, "AEffect layout");
static_assert(offsetof(AEffect, future) == 84, "AEffect layout");
#endif

// Flag bits of AEffect::flags.
enum VstAEffectFlags : VstInt32 {
  // Each flag is its own bit, so flags combine with |. For example, an editor plus replacing
  // processing is 1 | 16 = 17.
  effFlagsHasEditor = 1,
  effFlagsHasClip = 2,
  effFlagsHasVu = 4,
  effFlagsCanMono = 8,
  effFlagsCanReplacing = 16,
  // Programs travel as opaque chunks through effGetChunk and effSetChunk rather than as parameter
  // values.
  effFlagsProgramChunks = 32,
  effFlagsIsSynth = 0x100,
  effFlagsNoSoundInStop = 0x200,
  effFlagsExtIsAsync = 0x400,
  effFlagsExtHasBuffer = 0x800,
};

// Version 1 dispatcher opcodes.
enum AEffectOpcodes : VstInt32 {
  // The numbers count up from 0 in declaration order, so the order itself is the interface:
  // inserting or moving an entry renumbers every later opcode. effSetChunk comes out as 24.
  effOpen = 0,
  effClose,
  effSetProgram,
  effGetProgram,
  effSetProgramName,
  effGetProgramName,
  effGetParamLabel,
  effGetParamDisplay,
  effGetParamName,
  effGetVu,
  effSetSampleRate,
  effSetBlockSize,
  effMainsChanged,
  effEditGetRect,
  effEditOpen,
  effEditClose,
  effEditDraw,
  effEditMouse,
  effEditKey,
  effEditIdle,
  effEditTop,
  effEditSleep,
  effIdentify,
  effGetChunk,
  effSetChunk,
  // One past the last version 1 opcode, so 25, which is also where the version 2 opcodes begin.
  effNumOpcodes
};

// Version 1 host opcodes.
enum AudioMasterOpcodes : VstInt32 {
  // These run 0 to 4; the version 2 list resumes at 6.
  audioMasterAutomate = 0,
  audioMasterVersion,
  audioMasterCurrentId,
  audioMasterIdle,
  audioMasterPinConnected,
};

// Editor rectangle in the interface's field order.
struct ERect {
  // The field order is top, left, bottom, right, not x before y. Each edge is a 16-bit signed
  // value, and the width is right − left.
  VstInt16 top;
  VstInt16 left;
  VstInt16 bottom;
  VstInt16 right;
};
