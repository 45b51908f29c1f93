// VST 2 preset files: ".fxp" holds one program, ".fxb" a bank, both as the plug-in's opaque
// chunk behind the standard 'CcnK' header (big-endian header fields).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrum::host {

struct PresetFile {
  bool isBank = false;
  int32_t pluginId = 0;       // the plug-in's unique id ('KREP')
  int32_t pluginVersion = 0;  // the plug-in's version
  int32_t count = 0;          // parameters (program file) or programs (bank file)
  std::string programName;    // program files only; at most 27 characters are kept
  int32_t currentProgram = 0; // bank files only
  std::vector<uint8_t> chunk;
};

// The file's bytes.
std::vector<uint8_t> encodePreset(const PresetFile& preset);

// Parses and checks a file's bytes; throws HostError with a message that names the fault
// (too short, wrong magic, sizes that disagree, not an opaque-chunk preset).
PresetFile decodePreset(const std::vector<uint8_t>& bytes, const std::string& source);

// Checks that the preset belongs to the plug-in with this id and carries a chunk of the
// expected size; throws HostError otherwise.
void checkPresetFits(const PresetFile& preset, int32_t pluginId, int32_t expectedChunkSize,
                     const std::string& source);

std::vector<uint8_t> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace kestrum::host
