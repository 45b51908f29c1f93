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

// Sizes effGetChunk reports: 0 while the plug-in keeps no programs in chunks; 144 for one
// program (index 1) and 4625 for the whole bank (index 0) once it does.
constexpr VstIntPtr kProgramChunkSize = 0;
constexpr VstIntPtr kBankChunkSize = 0;

// The name of each factory program.
inline std::string programName(VstInt32 /*index*/) { return "Default"; }

}  // namespace kestrum::e2e
