// The program's own command line: version, help and usage errors.
#include <gtest/gtest.h>

#include "tests/tools/cli_testing.h"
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

TEST(Cli, UsageErrorsExitWithTwo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"no-such-command"}, {"--no-such-option"}}) {
    const CliRun run = RunXbt(args);
    EXPECT_EQ(run.status, kExitTrouble) << (args.empty() ? "" : args[0]);
    EXPECT_NE(run.err, "");
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
}  // namespace xbt::tools
