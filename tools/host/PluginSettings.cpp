/*
 * Turns the names and values a person types into effect calls. Programs and parameters are matched
 * by sameWords against the names the effect reports, and text that is a whole number is taken as
 * an index first. The saturation model is read and written as an int at a fixed offset of the
 * program chunk. A value in display units is found by a search that sets the parameter and reads
 * back its display number. Errors list the choices, capped at 30 names.
 */
#include "host/PluginSettings.h"

#include <cmath>
#include <cstdint>

#include "common/ChunkLayout.h"
#include "common/LittleEndian.h"
#include "common/SaturationModelNames.h"
#include "frame/DAEffectX.h"
#include "host/CommandLine.h"
#include "host/HostError.h"

namespace kestrum::cli {
namespace {

using host::HostError;
using host::PluginInstance;

// More names than this in an error message would bury the message.
constexpr std::size_t kMaxListedNames = 30;

// Quotes each name and joins them with commas, so {A, B} gives 'A', 'B'. Past 30 names, the rest
// become ', ...'.
std::string quotedList(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < kMaxListedNames; ++i) {
    list += (list.empty() ? "'" : ", '") + names[i] + "'";
  }
  return names.size() > kMaxListedNames ? list + ", ..." : list;
}

// A whole number written as one ("7"), or nothing.
std::optional<long long> wholeNumber(const std::string& text) {
  const std::string digits = trimmed(text);
  // Only digits are accepted: a sign or decimal point ('-1', '3.0') makes the text a name instead.
  // At most nine digits keep stoll and the later int casts in range.
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return std::stoll(digits);
}

std::vector<std::uint8_t> programChunk(const PluginInstance& plugin) {
  std::vector<std::uint8_t> chunk = plugin.chunk(host::ChunkKind::Program);
  if (chunk.size() != static_cast<std::size_t>(ChunkLayout::kProgramSize)) {
    throw HostError("cannot reach the model: the effect's program chunk is " + std::to_string(chunk.size()) +
                    " bytes, not the " + std::to_string(ChunkLayout::kProgramSize) + " the model is kept in");
  }
  return chunk;
}

// "6.00 dB", but "Off" alone: the unit belongs to numbers.
std::string displayWithLabel(const PluginInstance& plugin, VstInt32 index) {
  const std::string label = plugin.parameterLabel(index);
  const std::string display = trimmed(plugin.parameterDisplay(index));
  const std::optional<double> number = parseDisplayNumber(display);
  // The label is added only to a finite number: 'Off' stays bare, while '6.00' with the label 'dB'
  // gives '6.00 dB'.
  return label.empty() || !number || std::isinf(*number) ? display : display + " " + label;
}

// The parameter's display as a number; a display that is no number cannot be searched.
double displayNumberAt(const PluginInstance& plugin, VstInt32 index, float normalised) {
  // Each probe leaves the parameter at the probed value.
  plugin.setParameter(index, normalised);
  const std::string display = plugin.parameterDisplay(index);
  const std::optional<double> number = parseDisplayNumber(display);
  if (!number) {
    throw HostError("cannot set '" + plugin.parameterName(index) + "' in display units: its display '" + display +
                    "' is not a number; give a normalised value 0..1 instead");
  }
  return *number;
}

float normalisedForDisplayUnits(const PluginInstance& plugin, VstInt32 index, const ParameterAssignment& assignment) {
  const std::string name = plugin.parameterName(index);
  const std::string label = plugin.parameterLabel(index);
  const ParameterValue& value = assignment.value;
  // When no unit is given, any label is accepted; a given unit must match the label by sameWords.
  if (!value.unit.empty() && !sameWords(value.unit, label)) {
    throw HostError("'" + name + "' is shown in " + (label.empty() ? "no unit" : "'" + label + "'") + ", not '" +
                    value.unit + "'" + (label.empty() ? "; give a normalised value 0..1" : ""));
  }
  // The earlier value is kept so the range probes below can put the parameter back. On success,
  // the caller sets the found value.
  const float previous = plugin.parameter(index);
  const std::optional<float> found = findNormalisedValue(
      [&](float normalised) { return displayNumberAt(plugin, index, normalised); }, value.number);
  // For an out-of-range value, the displays at 0 and 1 give the bounds for the message, and then
  // the parameter returns to its earlier value.
  if (!found) {
    plugin.setParameter(index, 0.0f);
    const std::string lowest = displayWithLabel(plugin, index);
    plugin.setParameter(index, 1.0f);
    const std::string highest = displayWithLabel(plugin, index);
    plugin.setParameter(index, previous);
    throw HostError(name + "=" + assignment.valueText + " is out of range: '" + name + "' goes from " + lowest +
                    " to " + highest);
  }
  return *found;
}

}  // namespace

const std::vector<std::string>& modelNames() {
  static const std::vector<std::string> names(SaturationModelNames::kNames,
                                              SaturationModelNames::kNames + SaturationModelNames::kCount);
  return names;
}

std::string numberedModelNames() {
  constexpr std::size_t kLineWidth = 80;
  const std::vector<std::string>& names = modelNames();
  std::string text, line;
  for (std::size_t index = 0; index < names.size(); ++index) {
    // Each item but the last ends with a comma. A line breaks when a space and the next item would
    // pass 80 characters, so an item longer than that still gets a line of its own.
    const std::string item = std::to_string(index) + " " + names[index] + (index + 1 < names.size() ? "," : "");
    if (!line.empty() && line.size() + 1 + item.size() > kLineWidth) {
      text += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + item;
  }
  return text + line;
}

int modelIndex(const std::string& indexOrName) {
  const std::vector<std::string>& names = modelNames();
  // A whole number is always taken as an index, never a name. wholeNumber admits no sign, so only
  // the upper bound needs a check.
  if (const std::optional<long long> index = wholeNumber(indexOrName)) {
    if (*index < static_cast<long long>(names.size())) {
      return static_cast<int>(*index);
    }
    throw UsageError("there are models 0 to " + std::to_string(names.size() - 1) + ", not " + indexOrName);
  }
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (sameWords(names[index], indexOrName)) {
      return static_cast<int>(index);
    }
  }
  throw UsageError("no model named '" + indexOrName + "'; the models are " + quotedList(names) + " (or 0 to " +
                   std::to_string(names.size() - 1) + ")");
}

VstInt32 selectProgram(const PluginInstance& plugin, const std::string& indexOrName) {
  const VstInt32 count = plugin.effect()->numPrograms;
  if (const std::optional<long long> index = wholeNumber(indexOrName)) {
    if (*index >= count) {
      throw HostError("there is no program " + indexOrName + ": the effect has " + std::to_string(count) +
                      " programs, from 0");
    }
    plugin.setProgram(static_cast<VstInt32>(*index));
    return static_cast<VstInt32>(*index);
  }
  std::vector<std::string> names;
  // Names are collected up to the first match so that a failure can list them all. programName may
  // switch programs briefly to read a name.
  for (VstInt32 index = 0; index < count; ++index) {
    names.push_back(plugin.programName(index));
    if (sameWords(names.back(), indexOrName)) {
      plugin.setProgram(index);
      return index;
    }
  }
  throw HostError("no program named '" + indexOrName + "'; the programs are " + quotedList(names));
}

int currentModel(const PluginInstance& plugin) {
  // The chunk is fetched fresh on each call, so the answer follows the effect's current program.
  return LittleEndian::LoadInt(&programChunk(plugin)[ChunkLayout::kModelOffset]);
}

void selectModel(const PluginInstance& plugin, int model) {
  // The effect's chunk memory is its own: change a copy and hand that back.
  std::vector<std::uint8_t> chunk = programChunk(plugin);
  LittleEndian::StoreInt(&chunk[ChunkLayout::kModelOffset], model);
  // The answer of setChunk is not relied on. Reading the chunk back catches both a refusal and an
  // effect that rewrites the model.
  plugin.setChunk(host::ChunkKind::Program, chunk);
  const int kept = currentModel(plugin);
  if (kept != model) {
    throw HostError("the effect did not take model " + std::to_string(model) + "; its program chunk says " +
                    std::to_string(kept));
  }
}

VstInt32 findParameter(const PluginInstance& plugin, const std::string& name) {
  std::vector<std::string> names;
  for (VstInt32 index = 0; index < plugin.effect()->numParams; ++index) {
    names.push_back(plugin.parameterName(index));
    if (sameWords(names.back(), name)) {
      return index;
    }
  }
  throw HostError("no parameter named '" + name + "'; the parameters are " + quotedList(names));
}

AppliedParameter applyParameter(const PluginInstance& plugin, const ParameterAssignment& assignment) {
  AppliedParameter applied;
  applied.index = findParameter(plugin, assignment.name);
  // The name is taken back from the effect so the result spells it the effect's way, e.g. 'drive'
  // found as 'Drive'.
  applied.name = plugin.parameterName(applied.index);
  applied.normalised = assignment.value.kind == ParameterValue::Kind::Normalised
                           ? static_cast<float>(assignment.value.number)
                           : normalisedForDisplayUnits(plugin, applied.index, assignment);
  // The value is set again after the search, since its probes may leave another value behind. The
  // display is read afterwards, so it shows the effect's own rounding.
  plugin.setParameter(applied.index, applied.normalised);
  applied.display = displayWithLabel(plugin, applied.index);
  return applied;
}

}  // namespace kestrum::cli
