// kestrum-host info: what a plug-in's effect record and dispatcher say about it.
#include <cstdio>
#include <ostream>
#include <string>

#include "host/HostCallback.h"
#include "host/PluginInstance.h"
#include "host/PluginLibrary.h"
#include "host/RecordText.h"
#include "host/HostError.h"
#include "host/PluginSettings.h"
#include "kestrum-host/Commands.h"
#include "kestrum-host/EffectSettings.h"

namespace kestrum::cli {
namespace {

// More entries than this means a broken record, not a plug-in worth listing in full.
constexpr VstInt32 kMaxListed = 10000;

// Formats with "%g": six significant digits, trailing zeros dropped, exponent form only for very
// small or large values, so 1.0 prints "1" and 0.000001 prints "1e-06"; 32 bytes hold any such
// text of a double.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Clamps a count taken from the record to the number of rows the tables will walk. The section
// headers still print the raw count, so the warning on err accounts for the difference: numParams
// of -3 lists none, 25000 lists the first 10000.
VstInt32 listedCount(VstInt32 count, const char* what, std::ostream& err) {
  if (count < 0) {
    err << "warning: the record's " << what << " is negative (" << count << "); listing none\n";
    return 0;
  }
  if (count > kMaxListed) {
    err << "warning: the record's " << what << " is " << count << "; listing the first " << kMaxListed << "\n";
    return kMaxListed;
  }
  return count;
}

// Rows follow the record's field order; magic and uniqueID each appear as hex and as four
// characters, uniqueID with the characters first.
void printRecord(const AEffect& effect, std::ostream& out) {
  TextTable table({"Field", "Value"});
  table.addRow({"magic", hex32(effect.magic) + " " + fourChars(effect.magic)});
  table.addRow({"numPrograms", std::to_string(effect.numPrograms)});
  table.addRow({"numParams", std::to_string(effect.numParams)});
  table.addRow({"numInputs", std::to_string(effect.numInputs)});
  table.addRow({"numOutputs", std::to_string(effect.numOutputs)});
  table.addRow({"flags", hex32(effect.flags) + " " + flagNames(effect.flags)});
  table.addRow({"initialDelay", std::to_string(effect.initialDelay)});
  table.addRow({"ioRatio", number(effect.ioRatio)});
  table.addRow({"uniqueID", fourChars(effect.uniqueID) + " " + hex32(effect.uniqueID)});
  table.addRow({"version", std::to_string(effect.version)});
  out << "Effect record\n" << table.render("  ");
}

// The header shows the record's own numParams while the rows stop at the clamped count, so a
// clamped table has fewer rows than its header says; each row asks the plug-in four times for the
// same index.
void printParameters(const host::PluginInstance& plugin, VstInt32 count, std::ostream& out) {
  out << "\nParameters (" << plugin.effect()->numParams << ")\n";
  if (count == 0) {
    out << "  none\n";
    return;
  }
  TextTable table({"#", "Name", "Display", "Label", "Value"});
  for (VstInt32 index = 0; index < count; ++index) {
    table.addRow({std::to_string(index), plugin.parameterName(index), plugin.parameterDisplay(index),
                  plugin.parameterLabel(index), number(plugin.parameter(index))});
  }
  out << table.render("  ");
}

void printPrograms(const host::PluginInstance& plugin, VstInt32 count, std::ostream& out) {
  // program() is asked separately from the record, so the current program appears even when the
  // clamped count lists none.
  out << "\nPrograms (" << plugin.effect()->numPrograms << ", current " << plugin.program() << ")\n";
  if (count == 0) {
    out << "  none\n";
    return;
  }
  TextTable table({"#", "Name"});
  for (VstInt32 index = 0; index < count; ++index) {
    table.addRow({std::to_string(index), plugin.programName(index)});
  }
  out << table.render("  ");
}

// Our plug-in keeps the current program's model in its chunk; other plug-ins have no such line.
void printModel(const host::PluginInstance& plugin, std::ostream& out) {
  // A HostError from currentModel means this plug-in keeps no model in its chunk, and the whole
  // Model section is then left out without a warning.
  int model = 0;
  try {
    model = currentModel(plugin);
  } catch (const host::HostError&) {
    return;
  }
  out << "\nModel " << model << " '" << modelNames()[static_cast<size_t>(model)] << "'\n";
}

// Order matters: the library is loaded, the host callback built with the version to answer, the
// instance created and opened, and the settings applied before anything is printed, so the tables
// show the effect as set.
int runInfo(const ParsedArguments& args, std::ostream& out, std::ostream& err) {
  // Whatever --host-version gives is the answer the callback returns to audioMasterVersion;
  // without it the host's default is used.
  const long long version = args.integer("host-version", host::kDefaultHostVersion);
  // front() relies on the command declaring exactly one operand (minOperands and maxOperands both
  // 1 below).
  const std::string& path = args.operands().front();

  const host::PluginLibrary library(path);
  host::HostCallback host(static_cast<VstIntPtr>(version));
  host::PluginInstance plugin(library, host);
  plugin.open();

  // The record is read only after open(), through the pointer the instance holds.
  const AEffect& effect = *plugin.effect();
  out << "Plug-in  " << library.path() << " (entry '" << library.entryName() << "')\n";
  // applyEffectSettings writes its own lines to out, so they appear between the plug-in line and
  // the record.
  applyEffectSettings(plugin, readEffectSettings(args), out);
  out << "\n";
  printRecord(effect, out);
  printParameters(plugin, listedCount(effect.numParams, "numParams", err), out);
  printPrograms(plugin, listedCount(effect.numPrograms, "numPrograms", err), out);
  printModel(plugin, out);
  plugin.close();
  return kExitOk;
}

}  // namespace

// The options are --host-version followed by the shared effect settings options, appended so info
// takes the same setting flags as render and preset save.
Command infoCommand() {
  Command command;
  command.name = "info";
  command.summary = "Show a plug-in's effect record, parameters and programs.";
  command.operands = "<plugin>";
  command.description =
      "Loads the plug-in, creates one effect through its entry, opens it and prints the\n"
      "record's fields, every parameter (name, display text, label, value) and every\n"
      "program name, then closes the effect. With --program, --preset, --model or\n"
      "--param it first sets the effect as render does, and shows it so set.\n";
  command.options = {
      {"host-version", 0, "N",
       "answer audioMasterVersion with N (default " + std::to_string(host::kDefaultHostVersion) + ")"},
  };
  const std::vector<OptionSpec> effect = effectSettingsOptions();
  command.options.insert(command.options.end(), effect.begin(), effect.end());
  command.minOperands = 1;
  command.maxOperands = 1;
  command.run = runInfo;
  return command;
}

}  // namespace kestrum::cli
