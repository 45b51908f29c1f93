// kestrum-host preset save | show | export-factory: VST preset files (.fxp, .fxb) made from a
// plug-in's programs, and read back without one.
#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include "host/HostCallback.h"
#include "host/HostError.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "host/PresetFile.h"
#include "host/RecordText.h"
#include "kestrum-host/Commands.h"
#include "kestrum-host/EffectSettings.h"
#include "kestrum-host/PresetTransfer.h"

namespace kestrum::cli {
namespace {

using host::ChunkKind;
using host::PresetFile;

// One opened effect of the plug-in file, closed when it goes.
struct OpenedEffect {
  // The members are constructed in declaration order, so library and host exist before plugin,
  // which takes both, and the effect is opened as soon as it is built.
  explicit OpenedEffect(const std::string& path) : library(path), plugin(library, host) { plugin.open(); }

  // Declared first so the library is built before and destroyed after the instance that uses it.
  host::PluginLibrary library;
  host::HostCallback host;
  host::PluginInstance plugin;
};

void printPlugin(const OpenedEffect& opened, std::ostream& out) {
  out << labelledLine("Plug-in", opened.library.path() + " (entry '" + opened.library.entryName() + "')");
}

// The output name and the settings are checked before the plug-in is loaded, so a usage error
// never runs plug-in code. The settings are applied before the capture, so the file holds the
// effect as set; the chunk kind follows the output's extension.
int runSave(const ParsedArguments& args, std::ostream& out, std::ostream&) {
  const std::string outputPath = args.value("output");
  if (outputPath.empty()) {
    throw UsageError("preset save needs --output <FILE>");
  }
  const EffectSettings settings = readEffectSettings(args);

  OpenedEffect opened(args.operands().front());
  printPlugin(opened, out);
  applyEffectSettings(opened.plugin, settings, out);
  // capturePreset throws when the effect hands out no chunk of that kind, and then no file is
  // written.
  const PresetFile preset = capturePreset(opened.plugin, presetKindForPath(outputPath));
  host::writeFileBytes(outputPath, host::encodePreset(preset));
  out << labelledLine("Saved", outputPath + ": " + presetSummary(preset));
  return kExitOk;
}

// count means programs in a bank and parameters in a program file, matching how capturePreset
// fills it; a bank shows the current program and a program file its name.
void printHeader(const PresetFile& preset, std::ostream& out) {
  if (preset.isBank) {
    out << labelledLine("Kind", "bank ('FBCh': every program in one chunk)");
  } else {
    out << labelledLine("Kind", "program ('FPCh': one program as a chunk)");
  }
  out << labelledLine("Plug-in", fourChars(preset.pluginId) + " " + hex32(preset.pluginId) + ", version " +
                                     std::to_string(preset.pluginVersion));
  if (preset.isBank) {
    out << labelledLine("Programs", std::to_string(preset.count));
    out << labelledLine("Current", std::to_string(preset.currentProgram));
  } else {
    out << labelledLine("Params", std::to_string(preset.count));
    out << labelledLine("Name", "'" + preset.programName + "'");
  }
  out << labelledLine("Chunk", std::to_string(preset.chunk.size()) + " bytes");
}

// No plug-in is loaded: the file is only decoded, with its path passed so a decode error names it.
int runShow(const ParsedArguments& args, std::ostream& out, std::ostream&) {
  const std::string& path = args.operands().front();
  const PresetFile preset = host::decodePreset(host::readFileBytes(path), path);
  out << labelledLine("File", path);
  printHeader(preset, out);
  return kExitOk;
}

// An existing directory is no error; the is_directory test catches the case where
// create_directories reports nothing but the name belongs to something that is not a directory.
void makeDirectory(const std::string& directory) {
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (error || !std::filesystem::is_directory(directory)) {
    throw host::HostError("cannot create the directory " + directory +
                          (error ? ": " + error.message() : ": something else has that name"));
  }
}

// The plug-in is opened before the directory is made, so a plug-in that fails to load leaves no
// new directory behind. Each program is selected and then captured as a program chunk, so the
// effect ends on its last program; a count of 0 or less writes nothing and reports 0 programs.
int runExportFactory(const ParsedArguments& args, std::ostream& out, std::ostream&) {
  const std::string& directory = args.operands().at(1);
  OpenedEffect opened(args.operands().at(0));
  printPlugin(opened, out);
  makeDirectory(directory);

  const VstInt32 count = opened.plugin.effect()->numPrograms;
  for (VstInt32 index = 0; index < count; ++index) {
    opened.plugin.setProgram(index);
    const PresetFile preset = capturePreset(opened.plugin, ChunkKind::Program);
    // count is passed so every file gets the same number width: with 120 programs the fifth
    // becomes "005 ...".
    const std::string name = factoryPresetFileName(index, count, preset.programName);
    host::writeFileBytes((std::filesystem::path(directory) / name).string(), host::encodePreset(preset));
    out << labelledLine("Wrote", name);
  }
  out << labelledLine("Exported", std::to_string(count) + " programs to " + directory);
  return kExitOk;
}

// The help ends with effectSettingsHelp, the same settings text render uses.
Command saveCommand() {
  Command command;
  command.name = "save";
  command.summary = "Save a program (.fxp) or the whole bank (.fxb) of a plug-in.";
  command.operands = "<plugin> -o <file>";
  command.description =
      "Loads the plug-in, opens one effect, applies the settings in the order program,\n"
      "preset, model, parameters (as render does; see 'kestrum-host render --help') and\n"
      "writes what the effect hands out as its chunk. A file name ending in .fxb gets the\n"
      "whole bank ('FBCh', with the current program); any other gets the current program\n"
      "('FPCh', with its name).\n"
      "\n" +
      effectSettingsHelp();
  // The shared effect settings options follow --output, so save takes the same flags as render.
  command.options = {{"output", 'o', "FILE", "the preset file to write: .fxp for a program, .fxb for the bank"}};
  const std::vector<OptionSpec> settings = effectSettingsOptions();
  command.options.insert(command.options.end(), settings.begin(), settings.end());
  command.minOperands = 1;
  command.maxOperands = 1;
  command.run = runSave;
  return command;
}

Command showCommand() {
  Command command;
  command.name = "show";
  command.summary = "Show a preset file's header, without loading any plug-in.";
  command.operands = "<file>";
  command.description =
      "Reads and checks a .fxp or .fxb file and prints its kind, the plug-in id and\n"
      "version it was saved for, its parameter or program count, its program name or\n"
      "current program, and its chunk's size. A broken file is named with its fault.\n";
  command.minOperands = 1;
  command.maxOperands = 1;
  command.run = runShow;
  return command;
}

Command exportFactoryCommand() {
  Command command;
  command.name = "export-factory";
  command.summary = "Write every factory program of a plug-in as its own .fxp file.";
  command.operands = "<plugin> <directory>";
  command.description =
      "Loads the plug-in, opens one effect and selects each program in turn, writing it\n"
      "into the directory (made when it does not exist) as \"01 Default.fxp\", \"02 ...\":\n"
      "the number, then the program's name with characters file systems refuse replaced.\n"
      "Files of the same names are overwritten.\n";
  command.minOperands = 2;
  command.maxOperands = 2;
  command.run = runExportFactory;
  return command;
}

}  // namespace

// This command has no run of its own: it only groups save, show and export-factory.
Command presetCommand() {
  Command command;
  command.name = "preset";
  command.summary = "Save, show and export VST preset files (.fxp, .fxb).";
  command.description =
      "Preset files keep a program (.fxp) or a whole bank (.fxb) the way VST hosts\n"
      "exchange them. 'kestrum-host render --preset FILE' plays through one.\n";
  command.subcommands = {saveCommand(), showCommand(), exportFactoryCommand()};
  return command;
}

}  // namespace kestrum::cli
