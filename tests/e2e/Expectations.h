// What the plug-in promises its hosts, in one place.
#pragma once

#include <string>

#include "frame/DAEffectX.h"

namespace kestrum::e2e {

constexpr VstInt32 kUniqueId = CCONST('K', 'R', 'E', 'P');
constexpr VstInt32 kVersion = 1;
constexpr VstInt32 kProgramCount = 24;
constexpr VstInt32 kChannels = 2;

// Only the Windows build has an editor.
#ifdef _WIN32
constexpr VstInt32 kFlags = effFlagsHasEditor | effFlagsCanMono | effFlagsCanReplacing | effFlagsProgramChunks;
static_assert(kFlags == 0x39, "flags of the Windows build");
#else
constexpr VstInt32 kFlags = effFlagsCanMono | effFlagsCanReplacing | effFlagsProgramChunks;
static_assert(kFlags == 0x38, "flags of the native build");
#endif

constexpr ERect kEditorRect{0, 0, 340, 530};

// The parameters in index order, with their unit and the text of their default value.
struct ExpectedParameter {
  const char* name;
  const char* label;
  const char* defaultDisplay;
};
constexpr ExpectedParameter kParameters[] = {
    {"Drive", "dB", "0.00"},     {"Out Gain", "dB", "0.00"},  {"EQ 1 Freq", "Hz", "140"},
    {"EQ 1 Gain", "dB", "0.00"}, {"EQ 1 Q", "oct", "5.00"},   {"EQ 2 Freq", "Hz", "288"},
    {"EQ 2 Gain", "dB", "0.00"}, {"EQ 2 Q", "oct", "1.00"},   {"EQ 3 Freq", "Hz", "593"},
    {"EQ 3 Gain", "dB", "0.00"}, {"EQ 3 Q", "oct", "1.00"},   {"EQ 4 Freq", "Hz", "1222"},
    {"EQ 4 Gain", "dB", "0.00"}, {"EQ 4 Q", "oct", "1.00"},   {"FR Freq", "Hz", "2517"},
    {"FR Gain", "dB", "0.00"},   {"FR Q", "oct", "0.00"},     {"Dry Gain", "dB", "Off"},
};
constexpr VstInt32 kParameterCount = sizeof(kParameters) / sizeof(kParameters[0]);

// Sizes effGetChunk reports: 0 while the plug-in keeps no programs in chunks; 144 for one
// program (index 1) and 4625 for the whole bank (index 0) once it does.
constexpr VstIntPtr kProgramChunkSize = 0;
constexpr VstIntPtr kBankChunkSize = 0;

// The name of each factory program.
inline std::string programName(VstInt32 /*index*/) { return "Default"; }

}  // namespace kestrum::e2e
