// Every subcommand on bytes that are no record, no export and no message:
// an answer and an exit status, never a crash or a hang. And the built
// program itself: exit statuses, standard input and xbt help.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/tools/cli_testing.h"
#include "tests/tools/record_files.h"
#include "xbt/version.h"

namespace xbt::tools {
namespace {

TEST(AnyInput, EverySubcommandAnswersArbitraryBytes) {
  const ScratchDir dir;
  const Bytes record = ExampleRecord("T7_00103.prf");
  std::mt19937 random(20261216);
  std::vector<std::string> files = {
      dir.Write("empty.bin", Bytes{}),
      dir.Write("one.bin", Bytes{0x00}),
      dir.Write("head.bin", Bytes(record.begin(), record.begin() + 80)),
      dir.Write("ones.bin", Bytes(300, 0xFF)),
      dir.Write("zeros.bin", Bytes(300, 0x00)),
      dir.Write("drop.bin", ReadBytesOf(ExamplePath("DB_00101.prf"))),
      dir.Write("message.bin", std::string("JJVV 05034 1407/ 745123 012346 88888 05211 ABCD=")),
  };
  for (int n : {10, 77, 78, 300, 4000}) {
    Bytes noise(static_cast<std::size_t>(n));
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    files.push_back(dir.Write("noise" + std::to_string(n) + ".bin", noise));
    files.push_back(dir.Write("noise" + std::to_string(n) + ".prf", noise));
  }
  // Records with one field set to all ones or zeros, and random cuts.
  for (std::size_t at : {0u, 10u, 54u, 62u, 75u, 76u, 77u}) {
    for (std::uint8_t v : {0x00, 0xFF}) {
      Bytes b = record;
      b[at] = v;
      files.push_back(dir.Write("field" + std::to_string(at) + "_" + std::to_string(v) + ".bin", b));
    }
  }
  files.push_back(dir.Path("missing.bin"));
  files.push_back(dir.Path(""));  // the directory itself

  for (const std::string& file : files) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"dump", file},
                                               {"dump", "--json", file},
                                               {"profile", "--csv", file},
                                               {"verify", file},
                                               {"compare", file, file},
                                               {"bathy", file},
                                               {"bathy", "--levels", file},
                                               {"decode", "--json", file}}) {
      const CliRun run = RunXbt(args);
      EXPECT_GE(run.status, kExitOk) << args[0] << " " << file;
      EXPECT_LE(run.status, kExitTrouble) << args[0] << " " << file;
      // A failure is always named on stderr.
      if (run.status != kExitOk && args[0] != "verify" && args[0] != "compare") {
        EXPECT_NE(run.err.find("xbt: "), std::string::npos) << args[0] << " " << file;
      }
    }
  }
}

// A file that holds no drop, whatever its name says, is refused by every
// command that reads drops: named, exit 2, nothing written. So are the real
// files of formats the program does not read (ODF, UBT).
TEST(AnyInput, AFileThatHoldsNoDropIsRefusedByEveryCommand) {
  const ScratchDir dir;
  Bytes noise(10000);
  std::mt19937 random(27001);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  const std::string utf16("\xFF\xFE/\0/\0 \0M\0K\0""2\0""1\0\n\0", 18);
  std::vector<std::string> files = {
      dir.Write("empty.edf", Bytes{}),
      dir.Write("noise.edf", noise),
      dir.Write("noise.bin", noise),
      dir.Write("utf16.edf", utf16),
      dir.Write("text.prf", std::string("Temperature profile of 2024-03-21\n0 18.5\n10 18.4\n")),
  };
  for (const char* real : {"xbt/odf/oce-issues__1808_XBT_1992020_10_1_.ODF",
                           "xbt/ubt/oce-issues__2289_44687.ubt",
                           "xbt/short_samples/oce__xbt_noaa2.ubt"})
    if (std::filesystem::exists(testing::RealDataPath(real)))
      files.push_back(testing::RealDataPath(real));
  const std::string out = dir.Path("out");
  for (const std::string& file : files) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"dump", file},
             {"dump", "--json", file},
             {"profile", file},
             {"qc", file},
             {"plot", "-o", out + ".svg", file},
             {"bathy", "--call-sign", "VLMJ", file},
             {"bufr", "-o", out + ".bufr", file},
             {"netcdf", "-o", out + ".nc", file},
             {"soundspeed", file}}) {
      const CliRun run = RunXbt(args);
      EXPECT_EQ(run.status, kExitTrouble) << args[0] << " " << file;
      EXPECT_NE(run.err.find("xbt: " + file + ": "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("holds no drop"), std::string::npos) << args[0] << " " << run.err;
      EXPECT_EQ(run.out, "") << args[0] << " " << file;
    }
    for (const char* ending : {".svg", ".bufr", ".nc"})
      EXPECT_FALSE(std::filesystem::exists(out + ending)) << file << ending;
  }
}

// One rule for every command that reads drops: an empty file (the empty
// record of an incomplete drop) fails with status 1; one that holds no drop
// (random bytes, a record cut short) and one that cannot be read are
// trouble, 2.
TEST(AnyInput, EveryCommandGivesOneStatusForAFileThatHoldsNoRecord) {
  const ScratchDir dir;
  const Bytes record = ExampleRecord("T7_00103.prf");
  std::mt19937 random(20270104);
  Bytes noise(10240);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  const std::vector<std::pair<std::string, int>> files = {
      {dir.Write("empty.bin", Bytes{}), kExitFailed},
      {dir.Write("random.bin", noise), kExitTrouble},
      {dir.Write("cut.bin", Bytes(record.begin(), record.begin() + 100)), kExitTrouble},
      {dir.Path("missing.bin"), kExitTrouble},
  };
  for (const auto& [file, status] : files) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"dump", file},
             {"profile", file},
             {"qc", file},
             {"bathy", file},
             {"bufr", "-o", dir.Path("out.bufr"), file},
             {"netcdf", "-o", dir.Path("out.nc"), file},
             {"plot", "-o", dir.Path("out.svg"), file},
             {"soundspeed", file}}) {
      const CliRun run = RunXbt(args);
      EXPECT_EQ(run.status, status) << args[0] << " " << file << ": " << run.err;
    }
  }
}

TEST(Help, HelpCommandIsTheCommandsOwnHelp) {
  for (const char* command : {"dump", "profile", "verify", "compare", "bathy", "decode"}) {
    const CliRun help = RunXbt({"help", command});
    const CliRun own = RunXbt({command, "--help"});
    EXPECT_EQ(help.status, kExitOk) << command;
    EXPECT_EQ(help.out, own.out) << command;
    EXPECT_NE(help.out.find(std::string("xbt ") + command), std::string::npos) << help.out;
  }
  EXPECT_EQ(RunXbt({"help"}).out, RunXbt({"--help"}).out);
  EXPECT_EQ(RunXbt({"help", "no-such-command"}).status, kExitTrouble);
}

// Runs the built program through the shell; its stdout and exit status.
CliRun Shell(const std::string& command) {
  CliRun run{-1, {}, {}};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(Program, ExitStatusesAndStandardInput) {
  const ScratchDir dir;
  const std::string xbt = XBT_CLI_PATH;
  const std::string good = dir.Write("good.bin", ExampleRecord("T7_00103.prf"));
  const std::string empty = dir.Write("empty.bin", Bytes{});

  EXPECT_EQ(Shell(xbt + " verify - < " + good).out, "-: OK\n1 passed, 0 failed\n");
  EXPECT_EQ(Shell(xbt + " verify " + good).status, kExitOk);
  EXPECT_EQ(Shell(xbt + " verify " + good + " " + empty + " 2>/dev/null").status, kExitFailed);
  EXPECT_EQ(Shell(xbt + " dump " + dir.Path("missing.bin") + " 2>/dev/null").status, kExitTrouble);
  EXPECT_EQ(Shell(xbt + " dump --no-such-option " + good + " 2>/dev/null").status, kExitTrouble);
  EXPECT_EQ(Shell(xbt + " --version").out, std::string("xbt ") + kVersion + "\n");

  const CliRun json = Shell("cat " + good + " | " + xbt + " dump --json -");
  EXPECT_EQ(json.status, kExitOk);
  EXPECT_NE(json.out.find("\"file\":\"-\",\"tagValid\":true,\"callSign\":\"KXYZ9\""),
            std::string::npos);

  const CliRun decoded = Shell("printf 'SOVX01 KWBC 151200\\r\\r\\nJJVV 05034 1407/ 745123 "
                               "012346 88888 05211 02215 ABCD=\\r\\r\\n' | " +
                               xbt + " decode --json --reference-year 2024 -");
  EXPECT_EQ(decoded.status, kExitOk);
  EXPECT_NE(decoded.out.find("\"callSign\":\"ABCD\""), std::string::npos) << decoded.out;

  // The bathy text of the record, read from standard input.
  const CliRun bathy = Shell(xbt + " bathy - < " + good);
  EXPECT_EQ(bathy.status, kExitOk);
  EXPECT_EQ(bathy.out.rfind("JJVV 23034 0915/ 342905 148361 88888 04206", 0), 0u) << bathy.out;
}

}  // namespace
}  // namespace xbt::tools
