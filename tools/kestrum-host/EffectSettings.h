// The settings a command gives an effect before using it, as the command line names them: a
// program, a preset file, the saturation model and parameter values. render and preset save
// read and apply them alike.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/CommandLine.h"
#include "host/ParameterValue.h"
#include "host/PluginInstance.h"

namespace kestrum::cli {

struct EffectSettings {
  std::optional<std::string> program;  // an index or a name
  std::string presetPath;              // a .fxp or .fxb file; empty: none
  std::optional<int> model;
  std::vector<ParameterAssignment> parameters;  // in command-line order
};

// --program, --preset, --model and --param, as the commands' --help lists them.
std::vector<OptionSpec> effectSettingsOptions();

// The --help paragraph on --model (every model's number and name) and --param.
std::string effectSettingsHelp();

// Throws UsageError for a model or a parameter value that cannot be meant.
EffectSettings readEffectSettings(const ParsedArguments& args);

// Program, preset, model, then parameters: each later one changes what the earlier one set, so
// a preset can be loaded and then adjusted. Prints a summary line for each on out. Throws
// HostError (or UsageError) at the first setting the effect cannot take.
void applyEffectSettings(const host::PluginInstance& plugin, const EffectSettings& settings, std::ostream& out);

}  // namespace kestrum::cli
