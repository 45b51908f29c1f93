// Subcommand dispatch and option parsing for kestrum-host:
//   kestrum-host <command> [options] <operands...>
//   kestrum-host <group> <command> [options] <operands...>   (kestrum-host preset save ...)
// Every command takes -h/--help; "kestrum-host --help" and "kestrum-host help [command...]" list them.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrum::cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailure = 1,  // the command ran and failed (plug-in would not load, file unreadable, ...)
  kExitUsage = 2,    // the command line itself is wrong
};

// Thrown for a wrong command line; the message names what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OptionSpec {
  std::string name;      // long name without the dashes: "sample-rate"
  char shortName = 0;    // 'r' for -r, or 0
  std::string valueName; // empty for a flag; otherwise the option takes a value, shown as <valueName>
  std::string help;
};

class ParsedArguments {
 public:
  bool has(const std::string& name) const;
  // The last value given for the option, or fallback when it was not given.
  std::string value(const std::string& name, const std::string& fallback = {}) const;
  // Every value given for a repeatable option, in command-line order.
  std::vector<std::string> values(const std::string& name) const;
  // The value as a whole decimal number; throws UsageError when it is not one.
  long long integer(const std::string& name, long long fallback) const;
  // The same, also refused (naming the range) outside lowest..highest.
  long long integerIn(const std::string& name, long long fallback, long long lowest, long long highest) const;
  // The value as a number of seconds ("2.5"), above 0 and up to highest; throws UsageError.
  double seconds(const std::string& name, double fallback, double highest) const;
  const std::vector<std::string>& operands() const { return operands_; }

 private:
  friend ParsedArguments parseArguments(const std::vector<OptionSpec>&, const std::vector<std::string>&);
  std::map<std::string, std::vector<std::string>> options_;
  std::vector<std::string> operands_;
};

// Accepts --name, --name=value, --name value, -x and -x value, in any order with the operands;
// "--" ends the options and a lone "-" is an operand. Throws UsageError.
ParsedArguments parseArguments(const std::vector<OptionSpec>& options, const std::vector<std::string>& args);

struct Command {
  std::string name;
  std::string summary;      // one line, for the command list
  std::string operands;     // e.g. "<plugin>"
  std::string description;  // paragraphs shown by --help
  std::vector<OptionSpec> options;
  std::size_t minOperands = 0;
  std::size_t maxOperands = 0;
  // Answers an exit code; may throw UsageError (exit 2) or any std::exception (exit 1).
  std::function<int(const ParsedArguments&, std::ostream& out, std::ostream& err)> run;
  // A group ("preset") runs none of its own: the next word names one of these, which then
  // reads the rest of the command line. Options, operands and run are not used.
  std::vector<Command> subcommands;
};

// Runs the command line (args without the program name) and answers the exit code.
int runCommandLine(const std::string& program, const std::vector<Command>& commands,
                   const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kestrum::cli
