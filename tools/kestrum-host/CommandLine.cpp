/*
 * Parses a command's arguments against a table of OptionSpec entries and dispatches subcommands.
 * runCommandLine picks the Command named by the first argument, adds the built-in help option with
 * withHelp, passes the remaining arguments through parseArguments, checks the operand count and
 * calls the command's run function. ParsedArguments keeps each option's values in the order given,
 * plus the operands; its accessors read the last value or all of them. Usage problems travel as
 * UsageError and end as exit status kExitUsage with a hint to the matching --help; other
 * exceptions end as kExitFailure.
 */
#include "kestrum-host/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ostream>
#include <sstream>

namespace kestrum::cli {
namespace {

// Added to a command's options unless one already uses the long name 'help'; its empty value name
// makes it a flag.
const OptionSpec kHelpOption{"help", 'h', "", "show this help and exit"};

const OptionSpec* findLong(const std::vector<OptionSpec>& options, const std::string& name) {
  for (const OptionSpec& option : options) {
    if (option.name == name) {
      return &option;
    }
  }
  return nullptr;
}

const OptionSpec* findShort(const std::vector<OptionSpec>& options, char name) {
  for (const OptionSpec& option : options) {
    // A shortName of 0 means the option has no short form, so it never matches.
    if (option.shortName != 0 && option.shortName == name) {
      return &option;
    }
  }
  return nullptr;
}

std::vector<OptionSpec> withHelp(const std::vector<OptionSpec>& options) {
  std::vector<OptionSpec> all = options;
  if (findLong(all, kHelpOption.name) == nullptr) {
    all.push_back(kHelpOption);
  }
  return all;
}

std::string optionLabel(const OptionSpec& option) {
  // Options without a short form get four spaces, the width of '-h, ', so every long name lines up
  // in the help table; e.g. {"program", 0, "N|NAME"} gives '    --program <N|NAME>'.
  std::string label = option.shortName != 0 ? std::string("-") + option.shortName + ", " : "    ";
  label += "--" + option.name;
  if (!option.valueName.empty()) {
    label += " <" + option.valueName + ">";
  }
  return label;
}

const Command* findCommand(const std::vector<Command>& commands, const std::string& name) {
  for (const Command& command : commands) {
    if (command.name == name) {
      return &command;
    }
  }
  return nullptr;
}

bool isHelpWord(const std::string& arg) { return arg == "--help" || arg == "-h"; }

int usageFailure(const std::string& program, const std::string& message, const std::string& helpHint,
                 std::ostream& err) {
  err << program << ": " << message << "\n"
      << "Run '" << helpHint << "' for usage.\n";
  return kExitUsage;
}

}  // namespace

bool ParsedArguments::has(const std::string& name) const { return options_.count(name) != 0; }

std::string ParsedArguments::value(const std::string& name, const std::string& fallback) const {
  auto it = options_.find(name);
  // An option given more than once keeps every value, and the last one given wins here; a flag has
  // an empty list, so it yields the fallback too.
  return it == options_.end() || it->second.empty() ? fallback : it->second.back();
}

std::vector<std::string> ParsedArguments::values(const std::string& name) const {
  auto it = options_.find(name);
  return it == options_.end() ? std::vector<std::string>{} : it->second;
}

long long ParsedArguments::integer(const std::string& name, long long fallback) const {
  if (!has(name)) {
    return fallback;
  }
  const std::string text = value(name);
  // strtoll sets errno only on failure, so it is cleared first to keep an earlier ERANGE from
  // being read as this call's.
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  // Trailing text, an empty value or a number outside long long is refused; e.g. '12ms' stops at
  // 'm' and throws.
  if (text.empty() || *end != '\0' || errno == ERANGE) {
    throw UsageError("option '--" + name + "' needs a whole number, not '" + text + "'");
  }
  return number;
}

ParsedArguments parseArguments(const std::vector<OptionSpec>& options, const std::vector<std::string>& args) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone '-', anything not starting with '-' and everything after '--' are operands, kept in
    // their order.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      parsed.operands_.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionSpec* option = nullptr;
    std::string inlineValue;
    bool hasInlineValue = false;
    if (arg[1] == '-') {
      const std::size_t equals = arg.find('=');
      // For '--name=value' the name ends at the first '='; e.g. '--param=Drive=6dB' gives name
      // 'param' and value 'Drive=6dB'.
      const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      option = findLong(options, name);
      if (option == nullptr) {
        throw UsageError("unknown option '--" + name + "'");
      }
      if (equals != std::string::npos) {
        hasInlineValue = true;
        inlineValue = arg.substr(equals + 1);
      }
    } else {
      // Short options cannot be bundled or carry an attached value: '-hv' or '-n5' is refused.
      if (arg.size() != 2) {
        throw UsageError("unknown option '" + arg + "'");
      }
      option = findShort(options, arg[1]);
      if (option == nullptr) {
        throw UsageError("unknown option '" + arg + "'");
      }
    }
    // The entry is created before the flag check, so a flag still gets a key that has() finds;
    // values go under the long name whichever form was typed.
    std::vector<std::string>& values = parsed.options_[option->name];
    if (option->valueName.empty()) {
      if (hasInlineValue) {
        throw UsageError("option '--" + option->name + "' takes no value");
      }
      continue;
    }
    if (hasInlineValue) {
      values.push_back(inlineValue);
    } else if (i + 1 < args.size()) {
      // The next argument is taken as the value even when it begins with '-', so '--after -1'
      // passes -1 on to be judged by the reader.
      values.push_back(args[++i]);
    } else {
      throw UsageError("option '--" + option->name + "' needs a value <" + option->valueName + ">");
    }
  }
  return parsed;
}

std::string overallHelp(const std::string& program, const std::vector<Command>& commands) {
  std::ostringstream text;
  text << "Usage: " << program << " <command> [options] <operands>\n"
       << "       " << program << " help [command]\n\n"
       << "A host for VST 2 plug-ins, for checking and exercising them from the command line.\n\n"
       << "Commands:\n";
  // Column width is the longest command name; each summary starts two spaces past it.
  std::size_t width = 0;
  for (const Command& command : commands) {
    width = std::max(width, command.name.size());
  }
  for (const Command& command : commands) {
    text << "  " << command.name << std::string(width - command.name.size() + 2, ' ') << command.summary << "\n";
  }
  text << "\nRun '" << program << " <command> --help' for a command's options.\n"
       << "Exit status: 0 success, 1 the command failed, 2 wrong command line.\n";
  return text.str();
}

std::string commandHelp(const std::string& program, const Command& command) {
  std::ostringstream text;
  text << "Usage: " << program << " " << command.name << " [options]";
  if (!command.operands.empty()) {
    text << " " << command.operands;
  }
  text << "\n\n" << command.summary << "\n";
  if (!command.description.empty()) {
    text << "\n" << command.description;
    if (command.description.back() != '\n') {
      text << "\n";
    }
  }
  // The listing includes the added help option, matching the table runCommandLine hands to
  // parseArguments.
  const std::vector<OptionSpec> options = withHelp(command.options);
  std::size_t width = 0;
  for (const OptionSpec& option : options) {
    width = std::max(width, optionLabel(option).size());
  }
  text << "\nOptions:\n";
  for (const OptionSpec& option : options) {
    const std::string label = optionLabel(option);
    text << "  " << label << std::string(width - label.size() + 2, ' ') << option.help << "\n";
  }
  return text.str();
}

int runCommandLine(const std::string& program, const std::vector<Command>& commands,
                   const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // No arguments at all prints the overview on err and counts as a usage error.
  if (args.empty()) {
    err << overallHelp(program, commands);
    return kExitUsage;
  }
  const std::string& first = args[0];
  if (isHelpWord(first) || first == "help") {
    if (first == "help" && args.size() > 1) {
      const Command* command = findCommand(commands, args[1]);
      if (command == nullptr) {
        return usageFailure(program, "unknown command '" + args[1] + "'", program + " --help", err);
      }
      out << commandHelp(program, *command);
      return kExitOk;
    }
    out << overallHelp(program, commands);
    return kExitOk;
  }
  // Options ahead of the command name are refused, since each command parses its own options.
  if (!first.empty() && first[0] == '-') {
    return usageFailure(program, "unknown option '" + first + "' (options go after the command)",
                        program + " --help", err);
  }
  const Command* command = findCommand(commands, first);
  if (command == nullptr) {
    return usageFailure(program, "unknown command '" + first + "'", program + " --help", err);
  }

  // From here on, usage errors point to this command's own help.
  const std::string hint = program + " " + command->name + " --help";
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  try {
    const ParsedArguments parsed = parseArguments(withHelp(command->options), rest);
    // Help is honoured before the operand counts are checked, so 'editor --help' works without a
    // plug-in path.
    if (parsed.has(kHelpOption.name)) {
      out << commandHelp(program, *command);
      return kExitOk;
    }
    const std::size_t count = parsed.operands().size();
    if (count < command->minOperands) {
      throw UsageError(command->name + ": missing " + command->operands);
    }
    if (count > command->maxOperands) {
      // The first operand beyond maxOperands is the one named in the error.
      throw UsageError(command->name + ": unexpected argument '" + parsed.operands()[command->maxOperands] + "'");
    }
    // A UsageError thrown inside run, such as from option readers, also gets this command's hint;
    // any other std::exception is reported as a plain failure.
    return command->run(parsed, out, err);
  } catch (const UsageError& error) {
    return usageFailure(program, error.what(), hint, err);
  } catch (const std::exception& error) {
    err << program << ": " << error.what() << "\n";
    return kExitFailure;
  }
}

}  // namespace kestrum::cli
