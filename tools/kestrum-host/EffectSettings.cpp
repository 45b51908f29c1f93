/*
 * Turns the command-line effect settings into an EffectSettings value and applies it to an open
 * plug-in instance. readEffectSettings only parses, checking model and parameter text;
 * applyEffectSettings then selects the program, loads the preset, selects the model and sets each
 * parameter in that order, printing a labelled line for each.
 */
#include "kestrum-host/EffectSettings.h"

#include <cstdio>
#include <ostream>

#include "host/PluginSettings.h"
#include "host/PresetFile.h"
#include "host/RecordText.h"
#include "kestrum-host/PresetTransfer.h"

namespace kestrum::cli {
namespace {

std::string sixDecimals(double value) {
  char text[32];
  // A fixed six decimals keeps the printed normalised value steady in form; e.g. 0.5 prints as
  // 0.500000.
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// "0-8": the model numbers.
std::string modelRange() { return "0-" + std::to_string(modelNames().size() - 1); }

}  // namespace

std::vector<OptionSpec> effectSettingsOptions() {
  return {
      {"program", 0, "N|NAME", "select a program by index or by name (any case)"},
      {"preset", 0, "FILE", "load a preset file: .fxp into the current program, .fxb as the whole bank"},
      {"model", 0, "N|NAME", "saturation model, " + modelRange() + " or by name (see below)"},
      {"param", 0, "NAME=VALUE", "set a parameter (repeatable; see below)"},
  };
}

std::string effectSettingsHelp() {
  return "--model takes a model " + modelRange() + " or its name:\n" + numberedModelNames() +
         ";\n"
         "--param NAME=VALUE a normalised value 0..1 or one in the parameter's display unit\n"
         "(\"Drive=6dB\").\n";
}

EffectSettings readEffectSettings(const ParsedArguments& args) {
  EffectSettings settings;
  if (args.has("program")) {
    settings.program = trimmed(args.value("program"));
  }
  // value returns an empty string when --preset is absent, which stands for no preset.
  settings.presetPath = args.value("preset");
  if (args.has("model")) {
    settings.model = modelIndex(args.value("model"));
  }
  for (const std::string& assignment : args.values("param")) {
    settings.parameters.push_back(parseParameterAssignment(assignment));
  }
  return settings;
}

void applyEffectSettings(const host::PluginInstance& plugin, const EffectSettings& settings, std::ostream& out) {
  if (settings.program) {
    selectProgram(plugin, *settings.program);
  }
  if (!settings.presetPath.empty()) {
    const host::PresetFile preset = loadPresetFile(plugin, settings.presetPath);
    out << labelledLine("Preset", settings.presetPath + ": " + presetSummary(preset));
  }
  // The program line is printed whether or not one was chosen, after any preset load that may have
  // changed it.
  out << labelledLine("Program", std::to_string(plugin.program()) + " '" + plugin.currentProgramName() + "'");
  if (settings.model) {
    selectModel(plugin, *settings.model);
    // The line shows the model's name from modelNames alongside its number.
    out << labelledLine("Model", std::to_string(*settings.model) + " '" + modelNames()[*settings.model] + "'");
  }
  for (const ParameterAssignment& assignment : settings.parameters) {
    const AppliedParameter applied = applyParameter(plugin, assignment);
    // Each line shows the parameter's display text and its normalised value after it was set.
    out << labelledLine("Parameter",
                        applied.name + " = " + applied.display + " (" + sixDecimals(applied.normalised) + ")");
  }
}

}  // namespace kestrum::cli
