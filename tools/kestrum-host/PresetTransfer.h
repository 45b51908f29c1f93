// Preset files to and from an effect, moved as a host moves them: the chunk through effGetChunk
// and effSetChunk, the header's id, version and counts from the effect record.
#pragma once

#include <string>

#include "frame/DAEffect.h"
#include "host/PluginInstance.h"
#include "host/PresetFile.h"

namespace kestrum::cli {

// The current program (a program file: its name and the effect's parameter count) or the whole
// bank (a bank file: the program count and the current program) as the effect hands it out.
// Throws HostError when the effect hands out no such chunk.
host::PresetFile capturePreset(const host::PluginInstance& plugin, host::ChunkKind kind);

// Checks the preset against the effect (its unique id; a chunk of the size the effect's own
// effGetChunk gives) and hands the chunk over with effSetChunk. A program file then names the
// current program as the file does; a bank file selects the program that was current when it
// was saved. Throws HostError naming source and the fault (the effect's own refusal included);
// a preset refused before effSetChunk leaves the effect as it was.
void loadPreset(const host::PluginInstance& plugin, const host::PresetFile& preset, const std::string& source);

// Reads and decodes the file, then loads it as loadPreset does; answers what it loaded.
host::PresetFile loadPresetFile(const host::PluginInstance& plugin, const std::string& path);

// A bank when the file name ends in ".fxb" (any case), one program otherwise.
host::ChunkKind presetKindForPath(const std::string& path);

// "Bank of 24 programs, current 5, 4625-byte chunk" or "program 'Default', 144-byte chunk".
std::string presetSummary(const host::PresetFile& preset);

// The name with what file systems refuse or treat specially (path separators, Windows' reserved
// characters, control and non-ASCII bytes) replaced by '_', and without leading or trailing
// blanks and trailing dots.
std::string safeFileName(const std::string& name);

// "01 Default.fxp": the program's number from 1, at least two digits and as many as the
// largest number needs, then its name made safe.
std::string factoryPresetFileName(VstInt32 index, VstInt32 count, const std::string& programName);

}  // namespace kestrum::cli
