// What the plug-in promises its hosts, in one place.
#pragma once

#include <cstddef>
#include <string>

#include "common/ChunkLayout.h"
#include "frame/DAEffectX.h"

namespace kestrum::suite {

constexpr VstInt32 kUniqueId = CCONST('K', 'R', 'E', 'P');
constexpr VstInt32 kVersion = 1;
constexpr VstInt32 kProgramCount = ChunkLayout::kVisibleProgramCount;
constexpr VstInt32 kChannels = 2;
constexpr int kModelCount = 9;

// Every build has an editor (a Win32 window, an X11 one natively).
constexpr VstInt32 kFlags = effFlagsHasEditor | effFlagsCanMono | effFlagsCanReplacing | effFlagsProgramChunks;
static_assert(kFlags == 0x39, "flags of every build");

constexpr ERect kEditorRect{0, 0, 340, 530};

// The parameters in index order, with their unit and their text in program 0 ("Default",
// which differs from the declared defaults only in "EQ 1 Q").
struct ExpectedParameter {
  const char* name;
  const char* label;
  const char* defaultDisplay;
};
constexpr ExpectedParameter kParameters[] = {
    {"Drive", "dB", "0.00"},     {"Out Gain", "dB", "0.00"},  {"EQ 1 Freq", "Hz", "140"},
    {"EQ 1 Gain", "dB", "0.00"}, {"EQ 1 Q", "oct", "1.00"},   {"EQ 2 Freq", "Hz", "288"},
    {"EQ 2 Gain", "dB", "0.00"}, {"EQ 2 Q", "oct", "1.00"},   {"EQ 3 Freq", "Hz", "593"},
    {"EQ 3 Gain", "dB", "0.00"}, {"EQ 3 Q", "oct", "1.00"},   {"EQ 4 Freq", "Hz", "1222"},
    {"EQ 4 Gain", "dB", "0.00"}, {"EQ 4 Q", "oct", "1.00"},   {"FR Freq", "Hz", "2517"},
    {"FR Gain", "dB", "0.00"},   {"FR Q", "oct", "0.00"},     {"Dry Gain", "dB", "Off"},
};
constexpr VstInt32 kParameterCount = sizeof(kParameters) / sizeof(kParameters[0]);
static_assert(kParameterCount == ChunkLayout::kParameterCount, "a chunk cell for every parameter");

// Parameters whose index the tests name.
constexpr VstInt32 kDrive = 0;
constexpr VstInt32 kOutGain = 1;
constexpr VstInt32 kFrGain = 15;
constexpr VstInt32 kDryGain = 17;
// Level parameters: 0..1 maps to -36..+36 dB (Dry Gain: off, then -48..+48 dB).
constexpr VstInt32 kGainParameters[] = {0, 1, 3, 6, 9, 12, 17};

// Sizes effGetChunk reports: one program (index 1), the whole bank (index 0).
constexpr std::size_t kProgramChunkSize = ChunkLayout::kProgramSize;
constexpr std::size_t kBankChunkSize = ChunkLayout::kBankSize;

// The name of each factory program.
inline std::string programName(VstInt32 index) {
  static const char* const kNames[kProgramCount] = {
      "Default",          "Crisp Air",          "Crisp EQ",           "Guitar Amp A",
      "Guitar Amp B",     "Guitar Amp C",       "New Tubes",          "Overthrust",
      "1962 Telewatt Amp", "Magic Dust EQ",     "Vintage",            "Mellow",
      "Fatten",           "Tube Vitalizer A",   "Tube Vitalizer B",   "Tube EQ",
      "Tube Mic Pre-Amp A", "Tube Mic Pre-Amp B", "Tube Mic Pre-Amp C", "Hard",
      "Enliven",          "Mix Tube Sweetening", "Shining Vocals",    "Vintage Vocal Exciter"};
  return index >= 0 && index < kProgramCount ? kNames[index] : "";
}

}  // namespace kestrum::suite
