/*
 * Moves presets between files and a running effect. capturePreset builds a PresetFile from the
 * effect's chunk and record; loadPreset checks a decoded file against the effect before
 * effSetChunk, then gives a program file's name to the current program or selects a bank's saved
 * program; loadPresetFile chains reading, decoding and loading. The naming helpers turn a program
 * name into a numbered .fxp file name.
 */
#include "kestrum-host/PresetTransfer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "frame/DAEffectX.h"
#include "host/HostError.h"

namespace kestrum::cli {
namespace {

using host::ChunkKind;
using host::HostError;
using host::PluginInstance;
using host::PresetFile;

const char* kindWord(ChunkKind kind) { return kind == ChunkKind::Bank ? "bank" : "program"; }

ChunkKind kindOf(const PresetFile& preset) { return preset.isBank ? ChunkKind::Bank : ChunkKind::Program; }

// What the effect's own effGetChunk says the chunk must be.
VstInt32 expectedChunkSize(const PluginInstance& plugin, ChunkKind kind) {
  // Calls effGetChunk through chunk() and keeps only the size, so a file is measured against what
  // the effect hands out now.
  return static_cast<VstInt32>(plugin.chunk(kind).size());
}

// A program file carries the program's name beside the chunk; hosts give it to the current
// program, as the file was named after it.
void nameCurrentProgram(const PluginInstance& plugin, const std::string& name) {
  // An empty name leaves the program's own name in place.
  if (name.empty()) {
    return;
  }
  // Writable and roomy, as the effect may expect of any text buffer a host hands it.
  std::array<char, PluginInstance::kTextBufferSize> text{};
  // At most size - 1 characters are copied into the zero-filled array, so the text is always
  // terminated and a longer name is cut short.
  std::copy_n(name.begin(), std::min(name.size(), text.size() - 1), text.begin());
  plugin.dispatch(effSetProgramName, 0, 0, text.data());
}

// A bank file records the program that was current when it was saved.
void selectSavedProgram(const PluginInstance& plugin, const PresetFile& bank) {
  // Only an index within the effect's programs and different from the current one is selected; a
  // negative or out-of-range saved index is ignored.
  if (bank.currentProgram >= 0 && bank.currentProgram < plugin.effect()->numPrograms &&
      bank.currentProgram != plugin.program()) {
    plugin.setProgram(bank.currentProgram);
  }
}

bool endsWithNoCase(const std::string& text, const std::string& end) {
  // Compares from the last character backwards, folding case byte by byte: "Song.FXB" matches
  // ".fxb".
  return text.size() >= end.size() &&
         std::equal(end.rbegin(), end.rend(), text.rbegin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

bool refusedInFileNames(char c) {
  const auto byte = static_cast<unsigned char>(c);
  // Control bytes below 32, 127 and every byte above it, and the characters in the list count as
  // refused.
  return byte < 32 || byte >= 127 || std::strchr("<>:\"/\\|?*", c) != nullptr;
}

}  // namespace

// The chunk is fetched first so an effect without one throws before any header field is filled;
// the counts differ by kind as the header describes.
PresetFile capturePreset(const PluginInstance& plugin, ChunkKind kind) {
  PresetFile preset;
  preset.chunk = plugin.chunk(kind);
  if (preset.chunk.empty()) {
    throw HostError(std::string("the effect hands out no ") + kindWord(kind) +
                    " chunk; only presets that carry a chunk can be written");
  }
  const AEffect& record = *plugin.effect();
  preset.isBank = kind == ChunkKind::Bank;
  preset.pluginId = record.uniqueID;
  preset.pluginVersion = record.version;
  if (preset.isBank) {
    preset.count = record.numPrograms;
    preset.currentProgram = plugin.program();
  } else {
    preset.count = record.numParams;
    preset.programName = plugin.currentProgramName();
  }
  return preset;
}

void loadPreset(const PluginInstance& plugin, const PresetFile& preset, const std::string& source) {
  const ChunkKind kind = kindOf(preset);
  // The check runs before setChunk, so a file refused here never reaches the effect.
  host::checkPresetFits(preset, plugin.effect()->uniqueID, expectedChunkSize(plugin, kind), source);
  if (!plugin.setChunk(kind, preset.chunk)) {
    throw HostError(source + ": the effect refused the " + kindWord(kind) + " chunk (effSetChunk answered 0)");
  }
  if (preset.isBank) {
    selectSavedProgram(plugin, preset);
  } else {
    nameCurrentProgram(plugin, preset.programName);
  }
}

PresetFile loadPresetFile(const PluginInstance& plugin, const std::string& path) {
  const PresetFile preset = host::decodePreset(host::readFileBytes(path), path);
  loadPreset(plugin, preset, path);
  return preset;
}

ChunkKind presetKindForPath(const std::string& path) {
  return endsWithNoCase(path, ".fxb") ? ChunkKind::Bank : ChunkKind::Program;
}

std::string presetSummary(const PresetFile& preset) {
  const std::string chunk = std::to_string(preset.chunk.size()) + "-byte chunk";
  if (preset.isBank) {
    return "bank of " + std::to_string(preset.count) + " programs, current " +
           std::to_string(preset.currentProgram) + ", " + chunk;
  }
  return "program '" + preset.programName + "', " + chunk;
}

// Refused characters become '_', then leading blanks and trailing blanks and dots are cut: "
// A/B.. " becomes "A_B". A name of only blanks, or only blanks and dots, gives "".
std::string safeFileName(const std::string& name) {
  std::string safe = name;
  std::replace_if(safe.begin(), safe.end(), refusedInFileNames, '_');
  const auto first = safe.find_first_not_of(' ');
  if (first == std::string::npos) {
    return "";
  }
  const auto last = safe.find_last_not_of(" .");
  return last == std::string::npos || last < first ? "" : safe.substr(first, last - first + 1);
}

std::string factoryPresetFileName(VstInt32 index, VstInt32 count, const std::string& programName) {
  // The width is the larger of 2 and the digit count of count: 9 programs give "01".."09", 120
  // give "001".."120". An empty safe name yields just "05.fxp".
  const std::size_t width = std::max<std::size_t>(2, std::to_string(std::max(count, 1)).size());
  std::string number = std::to_string(index + 1);
  number.insert(0, width > number.size() ? width - number.size() : 0, '0');
  const std::string name = safeFileName(programName);
  return number + (name.empty() ? "" : " " + name) + ".fxp";
}

}  // namespace kestrum::cli
