// The program's own command line: version, help and usage errors.
#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/cli_testing.h"
#include "tools/command.h"
#include "xbt/version.h"

namespace xbt::tools {
namespace {

TEST(Cli, VersionAndHelpSucceedOnStandardOutput) {
  const CliRun version = RunXbt({"--version"});
  EXPECT_EQ(version.status, kExitOk);
  EXPECT_EQ(version.out, std::string("xbt ") + kVersion + "\n");
  const CliRun help = RunXbt({"--help"});
  EXPECT_EQ(help.status, kExitOk);
  EXPECT_NE(help.out.find("Usage: xbt"), std::string::npos);
  EXPECT_EQ(help.err, "");
}

// An option takes its own values and no more, so that the files after it
// stay files: no option but a command's file list takes what follows.
TEST(Cli, NoOptionSwallowsTheFilesAfterIt) {
  CLI::App app;
  Action chosen;
  AddRegisteredCommands(app, chosen);
  int options = 0;
  for (const CLI::App* command : app.get_subcommands({}))
    for (const CLI::Option* option : command->get_options()) {
      if (option->get_positional()) continue;
      ++options;
      EXPECT_FALSE(option->get_allow_extra_args())
          << command->get_name() << " " << option->get_name() << " takes what follows it";
    }
  EXPECT_GT(options, 30);
}

// Every usage error is the program's own message on stderr, each line
// starting "xbt: ", the parser's included.
TEST(Cli, UsageErrorsExitWithTwoAndSpeakAsTheProgram) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{}, "xbt: no command given (xbt --help lists them)\n"},
      {{"no-such-command"}, "xbt: no-such-command: no such command (xbt --help lists them)\n"},
      {{"--no-such-option"}, "xbt: "},
      {{"dump", "--no-such-option", "a.bin"}, "xbt: "},
      {{"bufr", "a.bin"}, "xbt: "},  // no -o
      {{"bufr", "--centre", "65536", "-o", "x.bufr", "a.bin"}, "xbt: "},
  };
  for (const Case& c : cases) {
    const CliRun run = RunXbt(c.args);
    const std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(run.status, kExitTrouble) << name;
    EXPECT_TRUE(run.err.starts_with(c.says)) << name << ": " << run.err;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line.starts_with("xbt: ")) << name << ": " << line;
    EXPECT_EQ(run.out, "") << name;
  }
}

// Options that enter a report are checked where they enter: an instrument
// code the table does not hold, a call sign that is not 1 to 9 letters and
// digits (a "=" would end a BATHY message early).
TEST(Cli, ProbeCodesAndCallSignsAreCheckedOnEntry) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"bathy", "--probe", "999", "a.prf"}, "no instrument code 999"},
      {{"bathy", "--probe", "-1", "a.prf"}, "no instrument code -1"},
      {{"convert", "--call-sign", "VLMJ", "--probe", "999", "a.prf"}, "no instrument code 999"},
      {{"convert", "--call-sign", "VLMJ", "--probe", "0", "a.prf"}, "no instrument code 0"},
      {{"bathy", "--probe", "T-99", "a.prf"}, "neither an instrument code nor a known probe"},
      {{"bathy", "--call-sign", "A<&>\"=", "a.prf"}, "a call sign is 1 to 9 letters and digits"},
      {{"convert", "--call-sign", "ABCDEFGHIJ", "a.prf"}, "a call sign is 1 to 9 letters"},
      {{"convert", "--call-sign", "", "a.prf"}, "a call sign is 1 to 9 letters"},
      {{"bathy", "--call-sign", "VL MJ", "a.prf"}, "a call sign is 1 to 9 letters"},
  };
  for (const Case& c : cases) {
    const CliRun run = RunXbt(c.args);
    EXPECT_EQ(run.status, kExitTrouble) << c.args[2];
    EXPECT_TRUE(run.err.starts_with("xbt: ")) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args[2] << ": " << run.err;
    EXPECT_EQ(run.out, "");
  }
  // The valid codes are named, from the instrument table.
  const CliRun probe = RunXbt({"bathy", "--probe", "999", "a.prf"});
  EXPECT_NE(probe.err.find("(the codes of the instrument table: 1 2 11 21 "), std::string::npos)
      << probe.err;
  EXPECT_NE(probe.err.find(" 910 995 996)"), std::string::npos) << probe.err;
}

}  // namespace
}  // namespace xbt::tools
