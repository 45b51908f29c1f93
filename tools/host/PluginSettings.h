// Setting up an effect the way a person names things: programs and parameters by their names,
// parameter values in display units, and Kestrum Ardentwerker's saturation model, which lives
// in its program chunk rather than in a parameter.
#pragma once

#include <string>
#include <vector>

#include "frame/DAEffect.h"
#include "host/ParameterValue.h"
#include "host/PluginInstance.h"

namespace kestrum::cli {

// The saturation models, by index.
const std::vector<std::string>& modelNames();
// "0 Classic, 1 Crisp, ...", broken into lines of at most 80 characters, for --help.
std::string numberedModelNames();
// A model by index ("7") or name (any case: "tube 1"); throws UsageError naming the choices.
int modelIndex(const std::string& indexOrName);

// Selects a program by index ("3") or name (any case); answers its index.
// Throws HostError when there is no such program.
VstInt32 selectProgram(const host::PluginInstance& plugin, const std::string& indexOrName);

// Sets the current program's model through its chunk (effGetChunk / effSetChunk with index 1,
// one program, laid out as common/ChunkLayout.h says) and checks that the effect kept it.
// Throws HostError when the chunk is not the expected program chunk.
void selectModel(const host::PluginInstance& plugin, int model);
// The current program's model as the chunk has it; throws HostError as selectModel does.
int currentModel(const host::PluginInstance& plugin);

// The parameter with this name (any case); throws HostError listing the names there are.
VstInt32 findParameter(const host::PluginInstance& plugin, const std::string& name);

// What setting a parameter came to.
struct AppliedParameter {
  VstInt32 index = 0;
  std::string name;     // as the effect names it
  float normalised = 0.0f;
  std::string display;  // the effect's display text and label afterwards: "6.00 dB"
};

// Sets the named parameter to the value, searching for a value in display units among the
// effect's own display texts. Throws HostError for an unknown name, a unit other than the
// parameter's label, a display that is not a number, or a value outside the parameter's range.
AppliedParameter applyParameter(const host::PluginInstance& plugin, const ParameterAssignment& assignment);

}  // namespace kestrum::cli
