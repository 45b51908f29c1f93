/*
 * Exercises the command-line layer. parseArguments turns an option table and an argument list into
 * ParsedArguments, whose has, value, integer and operands accessors read the result.
 * runCommandLine chooses a command or a command group by name, writes help to the out stream and
 * errors to the err stream, and returns kExitOk, kExitUsage or kExitFailure. The fixture builds a
 * 'show' command, a 'fail' command that throws, and a 'grp' group whose 'sub' is a copy of 'show'.
 * Its runs counter shows whether a handler was actually reached, so help and usage errors can be
 * proved never to run anything.
 */
#include "host/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace kestrum::cli {
namespace {

// An empty value name makes an option a flag; a non-empty one such as HZ makes it take a value.
const std::vector<OptionSpec> kOptions{
    {"sample-rate", 'r', "HZ", "sample rate"},
    {"verbose", 'v', "", "say more"},
};

TEST(ParseArgumentsTest, ReadsEveryOptionSpellingAmongOperands) {
  // Options appear in long form with '=', as a short flag, and as a short option with a separate
  // value, mixed among the operands.
  const ParsedArguments parsed =
      parseArguments(kOptions, {"in.wav", "--sample-rate=48000", "-v", "out.wav", "-r", "44100"});
  EXPECT_TRUE(parsed.has("verbose"));
  EXPECT_EQ(parsed.value("sample-rate"), "44100") << "the last value given wins";
  EXPECT_EQ(parsed.operands(), (std::vector<std::string>{"in.wav", "out.wav"}));

  const ParsedArguments spaced = parseArguments(kOptions, {"--sample-rate", "96000"});
  EXPECT_EQ(spaced.integer("sample-rate", 0), 96000);
  EXPECT_FALSE(spaced.has("verbose"));
  // An absent option gives back the fallback passed to value.
  EXPECT_EQ(spaced.value("verbose", "fallback"), "fallback");
}

TEST(ParseArgumentsTest, TakesDashesAsOperandsWhereTheyCannotBeOptions) {
  // '-' alone is an operand, and '--' ends option parsing, so everything after it is an operand
  // while '--' itself is dropped.
  const ParsedArguments parsed = parseArguments(kOptions, {"-", "--", "--verbose", "-r"});
  EXPECT_FALSE(parsed.has("verbose"));
  EXPECT_EQ(parsed.operands(), (std::vector<std::string>{"-", "--verbose", "-r"}));
}

TEST(ParseArgumentsTest, AValueMayLookLikeAnOption) {
  // -r needs a value, so the next word is taken as that value even though it starts with a dash.
  const ParsedArguments parsed = parseArguments(kOptions, {"-r", "-5"});
  EXPECT_EQ(parsed.integer("sample-rate", 0), -5);
  EXPECT_TRUE(parsed.operands().empty());
}

TEST(ParseArgumentsTest, RejectsWrongOptions) {
  // '-rv' is one unknown option, not -r and -v together.
  const std::vector<std::vector<std::string>> wrong{
      {"--bogus"},           {"-x"},         {"-rv"},  // unknown, and no bundling
      {"--sample-rate"},     {"-r"},                   // value missing
      {"--verbose=yes"},                               // flag given a value
  };
  for (const auto& args : wrong) {
    EXPECT_THROW(parseArguments(kOptions, args), UsageError) << args.front();
  }
}

TEST(ParseArgumentsTest, IntegerValuesMustBeWholeNumbers) {
  for (const std::string text : {"", "12x", "1.5", "99999999999999999999"}) {
    // Parsing accepts any text; the UsageError comes only when integer converts it, which covers
    // empty text, trailing junk, a fraction, and a number past the range of long long.
    const ParsedArguments parsed = parseArguments(kOptions, {"--sample-rate=" + text});
    EXPECT_THROW(parsed.integer("sample-rate", 0), UsageError) << "'" << text << "'";
  }
  EXPECT_EQ(parseArguments(kOptions, {}).integer("sample-rate", 7), 7);
}

class RunCommandLineTest : public ::testing::Test {
 protected:
  RunCommandLineTest() {
    Command show;
    show.name = "show";
    show.summary = "Show a file.";
    show.operands = "<file>";
    show.options = {{"depth", 'd', "N", "how deep"}};
    show.minOperands = 1;
    show.maxOperands = 1;
    // Captures this so that each call bumps the fixture's runs counter; depth falls back to 1 when
    // it is not given.
    show.run = [this](const ParsedArguments& args, std::ostream& out, std::ostream&) {
      const long long depth = args.integer("depth", 1);
      ++runs;
      out << "showing " << args.operands().front() << " at depth " << depth;
      return kExitOk;
    };
    Command fail;
    fail.name = "fail";
    fail.summary = "Fail while running.";
    // A runtime_error thrown by a handler becomes kExitFailure, with its message on err after the
    // 'tool: ' prefix.
    fail.run = [](const ParsedArguments&, std::ostream&, std::ostream&) -> int {
      throw std::runtime_error("cannot load 'x'");
    };
    Command group;
    group.name = "grp";
    group.summary = "A group of commands.";
    group.description = "What the group is for.";
    // 'sub' copies show's run lambda, so running it also counts in runs.
    Command sub = show;
    sub.name = "sub";
    group.subcommands = {sub};
    commands = {show, fail, group};
  }

  // Clears both streams first, so each check sees only the output of this one call.
  int run(std::vector<std::string> args) {
    out.str("");
    err.str("");
    return runCommandLine("tool", commands, args, out, err);
  }

  std::vector<Command> commands;
  std::ostringstream out;
  std::ostringstream err;
  int runs = 0;
};

TEST_F(RunCommandLineTest, RunsTheNamedCommand) {
  EXPECT_EQ(run({"show", "-d", "3", "a.dll"}), kExitOk);
  EXPECT_EQ(out.str(), "showing a.dll at depth 3");
  EXPECT_EQ(err.str(), "");
}

TEST_F(RunCommandLineTest, HelpGoesToStandardOutputAndSucceeds) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}}) {
    EXPECT_EQ(run(args), kExitOk);
    // Command names and summaries are separated by two spaces in the listing.
    EXPECT_NE(out.str().find("show  Show a file."), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("fail  Fail while running."), std::string::npos) << out.str();
  }
  for (const auto& args : std::vector<std::vector<std::string>>{{"show", "--help"}, {"help", "show"},
                                                                {"show", "a.dll", "-h"}}) {
    EXPECT_EQ(run(args), kExitOk);
    EXPECT_NE(out.str().find("Usage: tool show [options] <file>"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("-d, --depth <N>"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("-h, --help"), std::string::npos) << out.str();
  }
  EXPECT_EQ(runs, 0);
}

TEST_F(RunCommandLineTest, WrongCommandLinesExitWithUsageStatus) {
  // Every row fails before a handler runs: a missing or unknown command, an option before the
  // command, or a command line that show's own options and operand limits reject.
  const std::vector<std::vector<std::string>> wrong{
      {},                          // no command
      {"frobnicate", "a.dll"},     // unknown command
      {"--verbose", "show"},       // option before the command
      {"help", "frobnicate"},      // help on an unknown command
      {"show"},                    // operand missing
      {"show", "a.dll", "b.dll"},  // one operand too many
      {"show", "--bogus", "a.dll"},
      {"show", "--depth", "deep", "a.dll"},  // the command rejects the value
  };
  for (const auto& args : wrong) {
    EXPECT_EQ(run(args), kExitUsage) << ::testing::PrintToString(args);
    EXPECT_FALSE(err.str().empty()) << ::testing::PrintToString(args);
    EXPECT_EQ(out.str(), "") << ::testing::PrintToString(args);
  }
  EXPECT_EQ(runs, 0);
}

TEST_F(RunCommandLineTest, UsageErrorsPointToTheRightHelp) {
  // Each message points to the help for the level where the error happened: the command for a bad
  // option, the tool for a bad command.
  run({"show", "--bogus", "a.dll"});
  EXPECT_NE(err.str().find("unknown option '--bogus'"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("'tool show --help'"), std::string::npos) << err.str();
  run({"frobnicate"});
  EXPECT_NE(err.str().find("'tool --help'"), std::string::npos) << err.str();
}

TEST_F(RunCommandLineTest, FailuresWhileRunningExitWithFailureStatus) {
  EXPECT_EQ(run({"fail"}), kExitFailure);
  EXPECT_EQ(err.str(), "tool: cannot load 'x'\n");
}

TEST_F(RunCommandLineTest, GroupsRunTheirCommandsAndListThemForHelp) {
  // The option may follow the operand inside a group's command.
  EXPECT_EQ(run({"grp", "sub", "b.dll", "--depth=2"}), kExitOk);
  EXPECT_EQ(out.str(), "showing b.dll at depth 2");

  for (const auto& args : std::vector<std::vector<std::string>>{{"grp", "--help"}, {"help", "grp"}}) {
    EXPECT_EQ(run(args), kExitOk);
    EXPECT_NE(out.str().find("Usage: tool grp <command>"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("What the group is for."), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("  sub  Show a file."), std::string::npos) << out.str();
  }
  for (const auto& args : std::vector<std::vector<std::string>>{{"grp", "sub", "--help"}, {"help", "grp", "sub"}}) {
    EXPECT_EQ(run(args), kExitOk);
    EXPECT_NE(out.str().find("Usage: tool grp sub [options] <file>"), std::string::npos) << out.str();
  }
  // Only the first call ran sub; the help requests did not.
  EXPECT_EQ(runs, 1);
}

TEST_F(RunCommandLineTest, WrongGroupCommandLinesNameTheWholeCommand) {
  // A group named without a command is a usage error, and its list of commands goes to err.
  EXPECT_EQ(run({"grp"}), kExitUsage);
  EXPECT_NE(err.str().find("  sub  Show a file."), std::string::npos) << "a bare group lists its commands";

  EXPECT_EQ(run({"grp", "frob"}), kExitUsage);
  EXPECT_EQ(err.str(), "tool: unknown command 'grp frob'\nRun 'tool grp --help' for usage.\n");
  EXPECT_EQ(run({"grp", "--depth", "2"}), kExitUsage);
  EXPECT_NE(err.str().find("options go after the command"), std::string::npos) << err.str();
  EXPECT_EQ(run({"grp", "sub"}), kExitUsage);
  EXPECT_EQ(err.str(), "tool: grp sub: missing <file>\nRun 'tool grp sub --help' for usage.\n");
  EXPECT_EQ(run({"help", "grp", "frob"}), kExitUsage);
  EXPECT_NE(err.str().find("unknown command 'grp frob'"), std::string::npos) << err.str();
  // 'help' with one word too many after a command that has no subcommands is a usage error.
  EXPECT_EQ(run({"help", "show", "more"}), kExitUsage) << "show has no commands of its own";
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace kestrum::cli
