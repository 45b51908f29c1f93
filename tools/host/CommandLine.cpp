/*
 * Turns a program's argument list into one run of a command from a tree of commands, with help
 * texts and exit codes. runCommandLine picks a top-level command by the first word. runNamed then
 * sends a group to runGroup, which consumes the next word and recurses, and a leaf to runLeaf.
 * runLeaf parses the rest with parseArguments against the command's options plus --help, checks
 * the operand count and calls run. A UsageError on that path becomes exit 2 with a hint naming the
 * --help to run; any other std::exception becomes exit 1.
 */
#include "host/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>

namespace kestrum::cli {
namespace {

// Appended by withHelp, so every leaf accepts -h/--help without declaring it.
const OptionSpec kHelpOption{"help", 'h', "", "show this help and exit"};

// The first spec with that long name wins; the pointer points into the caller's vector and is
// usable only while that vector lives unchanged.
const OptionSpec* findLong(const std::vector<OptionSpec>& options, const std::string& name) {
  for (const OptionSpec& option : options) {
    if (option.name == name) {
      return &option;
    }
  }
  return nullptr;
}

// Specs with shortName 0 have no short form and never match.
const OptionSpec* findShort(const std::vector<OptionSpec>& options, char name) {
  for (const OptionSpec& option : options) {
    if (option.shortName != 0 && option.shortName == name) {
      return &option;
    }
  }
  return nullptr;
}

// A copy, so the command's own list is untouched; a command that declares its own "help" keeps
// that spec, and both parsing and its help text use it.
std::vector<OptionSpec> withHelp(const std::vector<OptionSpec>& options) {
  std::vector<OptionSpec> all = options;
  if (findLong(all, kHelpOption.name) == nullptr) {
    all.push_back(kHelpOption);
  }
  return all;
}

// Example: name "sample-rate", shortName 'r', valueName "hz" gives "-r, --sample-rate <hz>";
// without a short name four spaces stand in for "-r, " so the long names line up.
std::string optionLabel(const OptionSpec& option) {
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

// Only these exact words count; "--help=1" or "-hx" are not help words here.
bool isHelpWord(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// One line per command, names padded to the longest.
std::string commandList(const std::vector<Command>& commands) {
  // Names "info" and "preset" give width 6, so each summary starts two spaces after the longer
  // name: "info" is followed by four spaces, "preset" by two.
  std::size_t width = 0;
  for (const Command& command : commands) {
    width = std::max(width, command.name.size());
  }
  std::string text;
  for (const Command& command : commands) {
    text += "  " + command.name + std::string(width - command.name.size() + 2, ' ') + command.summary + "\n";
  }
  return text;
}

// The description as its own paragraph, ending in a newline; nothing when there is none.
std::string descriptionText(const Command& command) {
  if (command.description.empty()) {
    return "";
  }
  // The leading newline leaves a blank line after the summary; a description already ending in a
  // newline gets none added.
  return "\n" + command.description + (command.description.back() == '\n' ? "" : "\n");
}

std::string groupHelp(const std::string& program, const Command& group) {
  const std::string prefix = program + " " + group.name;
  return "Usage: " + prefix + " <command> [options] <operands>\n\n" + group.summary + "\n" +
         descriptionText(group) + "\nCommands:\n" + commandList(group.subcommands) + "\nRun '" + prefix +
         " <command> --help' for a command's options.\n";
}

// Always answers kExitUsage, so callers return it directly.
int usageFailure(const std::string& program, const std::string& message, const std::string& helpHint,
                 std::ostream& err) {
  err << program << ": " << message << "\n"
      << "Run '" << helpHint << "' for usage.\n";
  return kExitUsage;
}

}  // namespace

// True for a flag too: parseArguments creates the option's entry before looking for a value, so a
// given flag leaves an empty list.
bool ParsedArguments::has(const std::string& name) const { return options_.count(name) != 0; }

// Last value wins: "--rate 1 --rate 2" gives "2". A flag, whose list is empty, answers fallback.
std::string ParsedArguments::value(const std::string& name, const std::string& fallback) const {
  auto it = options_.find(name);
  return it == options_.end() || it->second.empty() ? fallback : it->second.back();
}

std::vector<std::string> ParsedArguments::values(const std::string& name) const {
  auto it = options_.find(name);
  return it == options_.end() ? std::vector<std::string>{} : it->second;
}

// Fallback only when the option is absent. errno is cleared first because strtoll sets it only on
// a range error. strtoll skips leading whitespace and takes a sign, so " 12" and "-3" pass, while
// "12 ", "0x10", an empty "--n=" value and a number past the long long range throw.
long long ParsedArguments::integer(const std::string& name, long long fallback) const {
  if (!has(name)) {
    return fallback;
  }
  const std::string text = value(name);
  errno = 0;
  char* end = nullptr;
  const long long number = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno == ERANGE) {
    throw UsageError("option '--" + name + "' needs a whole number, not '" + text + "'");
  }
  return number;
}

// The fallback goes through the same range check as a given value.
long long ParsedArguments::integerIn(const std::string& name, long long fallback, long long lowest,
                                     long long highest) const {
  const long long number = integer(name, fallback);
  if (number < lowest || number > highest) {
    throw UsageError("--" + name + " takes " + std::to_string(lowest) + " to " + std::to_string(highest) + ", not " +
                     std::to_string(number));
  }
  return number;
}

// Only spaces are trimmed, since from_chars accepts neither surrounding whitespace nor a leading
// '+'. The test !(number > 0.0) also refuses a NaN. Example: " 2.5 " gives 2.5; "0", "-1", "2.5s"
// and a value above highest throw.
double ParsedArguments::seconds(const std::string& name, double fallback, double highest) const {
  if (!has(name)) {
    return fallback;
  }
  const std::string text = value(name);
  const auto first = text.find_first_not_of(' ');
  const auto last = text.find_last_not_of(' ');
  double number = 0.0;
  // An empty or all-space text makes begin equal end, which the check below refuses.
  const char* begin = first == std::string::npos ? text.data() + text.size() : text.data() + first;
  const char* end = last == std::string::npos ? begin : text.data() + last + 1;
  const auto result = std::from_chars(begin, end, number);
  if (begin == end || result.ec != std::errc() || result.ptr != end || !(number > 0.0) || number > highest) {
    char limit[32];
    // %g keeps the limit short in the message: 3600 prints as "3600".
    std::snprintf(limit, sizeof limit, "%g", highest);
    throw UsageError("--" + name + " takes a length in seconds above 0 and up to " + limit + ", not '" + text + "'");
  }
  return number;
}

// Walks args once. A word shorter than two characters or not starting with '-' is an operand, so
// "-" and "" are operands, and after "--" every word is, a second "--" included. A value-taking
// option given without '=' takes the next word whatever it is: "--gain -3" stores "-3". Short
// options are single letters only: "-rv" and "-r5" are refused, not split.
ParsedArguments parseArguments(const std::vector<OptionSpec>& options, const std::vector<std::string>& args) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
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
      // "--rate=48000" gives name "rate" and, below, value "48000"; "--rate=" gives an empty
      // value.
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
      if (arg.size() != 2) {
        throw UsageError("unknown option '" + arg + "'");
      }
      option = findShort(options, arg[1]);
      if (option == nullptr) {
        throw UsageError("unknown option '" + arg + "'");
      }
    }
    // Created here, before the value checks, so has() sees a flag that was given.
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
      // Consumes the next word as the value, so the loop skips it.
      values.push_back(args[++i]);
    } else {
      throw UsageError("option '--" + option->name + "' needs a value <" + option->valueName + ">");
    }
  }
  return parsed;
}

namespace {

std::string overallHelp(const std::string& program, const std::vector<Command>& commands) {
  std::ostringstream text;
  text << "Usage: " << program << " <command> [options] <operands>\n"
       << "       " << program << " help [command]\n\n"
       << "A host for VST 2 plug-ins, for checking and exercising them from the command line.\n\n"
       << "Commands:\n"
       << commandList(commands)
       << "\nRun '" << program << " <command> --help' for a command's options.\n"
       << "Exit status: 0 success, 1 the command failed, 2 wrong command line.\n";
  return text.str();
}

// program is what comes before the command's name: "kestrum-host", or "kestrum-host preset"
// for a command of that group. A group's help lists its commands.
std::string commandHelp(const std::string& program, const Command& command) {
  // A group's help lists its commands instead of options.
  if (!command.subcommands.empty()) {
    return groupHelp(program, command);
  }
  std::ostringstream text;
  text << "Usage: " << program << " " << command.name << " [options]";
  if (!command.operands.empty()) {
    text << " " << command.operands;
  }
  text << "\n\n" << command.summary << "\n" << descriptionText(command);
  // --help is listed even when the command declares no such option, matching what runLeaf accepts.
  const std::vector<OptionSpec> options = withHelp(command.options);
  // Labels are padded to the longest plus two spaces, as in commandList.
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

// Where a command sits: the tool ("kestrum-host") and the group words before the command's
// name ("preset"), so messages and help name it in full.
struct Place {
  std::string tool;
  std::string group;

  // With tool "tool" and group "preset": prefix() is "tool preset" and within("save") is "preset
  // save".
  std::string prefix() const { return group.empty() ? tool : tool + " " + group; }
  std::string within(const std::string& name) const { return group.empty() ? name : group + " " + name; }
};

// Declared ahead because runGroup and runNamed call each other, one level per group word.
int runNamed(const Place& place, const Command& command, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err);

int runLeaf(const Place& place, const Command& command, const std::vector<std::string>& args, std::ostream& out,
            std::ostream& err) {
  const std::string name = place.within(command.name);
  const std::string hint = place.tool + " " + name + " --help";
  try {
    // Parse errors come before --help: "save --bogus --help" fails as usage rather than printing
    // help.
    const ParsedArguments parsed = parseArguments(withHelp(command.options), args);
    // Help is answered before operands are counted, so "save --help" works without the operands
    // save needs.
    if (parsed.has(kHelpOption.name)) {
      out << commandHelp(place.prefix(), command);
      return kExitOk;
    }
    const std::size_t count = parsed.operands().size();
    if (count < command.minOperands) {
      throw UsageError(name + ": missing " + command.operands);
    }
    if (count > command.maxOperands) {
      // The first operand past the limit is named: with maxOperands 1 and operands a and b, the
      // message names 'b'.
      throw UsageError(name + ": unexpected argument '" + parsed.operands()[command.maxOperands] + "'");
    }
    return command.run(parsed, out, err);
  } catch (const UsageError& error) {
    return usageFailure(place.tool, error.what(), hint, err);
  } catch (const std::exception& error) {
    err << place.tool << ": " << error.what() << "\n";
    return kExitFailure;
  }
}

// The group's help on a bare group or on --help; otherwise the named command of the group.
int runGroup(const Place& place, const Command& group, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err) {
  // The group's name joins the path, so nested commands and their messages read "tool preset
  // save".
  const Place inside{place.tool, place.within(group.name)};
  const std::string hint = inside.prefix() + " --help";
  // A bare group is a wrong command line: help to err and exit 2, whereas asked-for help goes to
  // out with exit 0.
  if (args.empty()) {
    err << groupHelp(place.prefix(), group);
    return kExitUsage;
  }
  const std::string& first = args[0];
  if (isHelpWord(first)) {
    out << groupHelp(place.prefix(), group);
    return kExitOk;
  }
  // Options before the subcommand's name are refused rather than parsed.
  if (!first.empty() && first[0] == '-') {
    return usageFailure(place.tool, "unknown option '" + first + "' (options go after the command)", hint, err);
  }
  const Command* command = findCommand(group.subcommands, first);
  if (command == nullptr) {
    return usageFailure(place.tool, "unknown command '" + inside.within(first) + "'", hint, err);
  }
  // Drops the group's word and recurses, so groups may nest.
  return runNamed(inside, *command, std::vector<std::string>(args.begin() + 1, args.end()), out, err);
}

int runNamed(const Place& place, const Command& command, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err) {
  return command.subcommands.empty() ? runLeaf(place, command, args, out, err)
                                     : runGroup(place, command, args, out, err);
}

// "help preset save": the help of the command the words lead to.
int printHelpFor(const std::string& program, const std::vector<Command>& commands,
                 const std::vector<std::string>& words, std::ostream& out, std::ostream& err) {
  // place.group grows by a word only when a further word follows a found command, so at the end it
  // names the path to the command's parent. For "preset save": preset is found, then group becomes
  // "preset" and save is found, and help prints under prefix "tool preset". Words past a leaf meet
  // an empty choice list and fail as unknown.
  Place place{program, ""};
  const std::vector<Command>* choices = &commands;
  const Command* command = nullptr;
  for (const std::string& word : words) {
    if (command != nullptr) {
      place.group = place.within(command->name);
    }
    command = choices->empty() ? nullptr : findCommand(*choices, word);
    if (command == nullptr) {
      return usageFailure(program, "unknown command '" + place.within(word) + "'", place.prefix() + " --help", err);
    }
    choices = &command->subcommands;
  }
  // command is set here, as runCommandLine calls this only with at least one word.
  out << commandHelp(place.prefix(), *command);
  return kExitOk;
}

}  // namespace

int runCommandLine(const std::string& program, const std::vector<Command>& commands,
                   const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Nothing given: the overall help on err and exit 2, as for a bare group.
  if (args.empty()) {
    err << overallHelp(program, commands);
    return kExitUsage;
  }
  const std::string& first = args[0];
  // "-h", "--help" and a lone "help" print the overall help; words after "-h" or "--help" are
  // ignored, while words after "help" select a command's help.
  if (isHelpWord(first) || first == "help") {
    if (first == "help" && args.size() > 1) {
      return printHelpFor(program, commands, std::vector<std::string>(args.begin() + 1, args.end()), out, err);
    }
    out << overallHelp(program, commands);
    return kExitOk;
  }
  if (!first.empty() && first[0] == '-') {
    return usageFailure(program, "unknown option '" + first + "' (options go after the command)",
                        program + " --help", err);
  }
  const Command* command = findCommand(commands, first);
  if (command == nullptr) {
    return usageFailure(program, "unknown command '" + first + "'", program + " --help", err);
  }
  return runNamed(Place{program, ""}, *command, std::vector<std::string>(args.begin() + 1, args.end()), out, err);
}

}  // namespace kestrum::cli
