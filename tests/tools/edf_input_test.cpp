// EDF exports wherever a drop is read: xbt convert finds and tells them by
// content, and the commands that show a drop take one as convert reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/test_files.h"
#include "tests/tools/cli_testing.h"

namespace xbt::tools {
namespace {

std::string Export(const std::string& name) {
  std::ifstream in(xbt::testing::FixturePath("converter/edf/" + name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(EdfInput, ConvertFindsExportsOfEitherNameAndRefusesOtherProbes) {
  const xbt::testing::ScratchDirectory dir;
  dir.Write("T7_00040.EDF", Export("older_t7.edf"));
  dir.Write("t5_00004.edf", Export("newer_t5.edf"));
  // Told by its content, whatever its name says.
  dir.Write("T5_00005.prf", Export("newer_t5.edf"));
  dir.Write("C3_00010.EDF", Export("older_xctd.edf"));
  dir.Write("notes.txt", Export("older_t7.edf"));
  const CliRun run = RunXbt({"convert", "--call-sign", "TEST", dir.Path().string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "converted 3, empty 0, failed 1\n");
  EXPECT_EQ(run.err, "xbt: " + (dir / "C3_00010.EDF").string() +
                         ": not an XBT drop: probe XCTD-1\n");
  for (const char* record : {"T7_00040.bin", "T5_00004.bin", "T5_00005.bin"})
    EXPECT_TRUE(std::filesystem::exists(dir / record)) << record;
  EXPECT_FALSE(std::filesystem::exists(dir / "C3_00010.bin"));
  EXPECT_FALSE(std::filesystem::exists(dir / "NOTES.TXT.bin"));
}

TEST(EdfInput, ConvertNamesAnAmbiguousDateWhenVerboseAndTakesTheOrderGiven) {
  const xbt::testing::ScratchDirectory dir;
  std::string text = Export("older_t7.edf");
  text.replace(text.find("07/14/2017"), 10, "05/04/2011");
  const std::string path = dir.Write("T7_00041.edf", text).string();
  const CliRun quiet = RunXbt({"convert", "--call-sign", "TEST", path});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  const CliRun verbose = RunXbt({"convert", "--call-sign", "TEST", "--verbose", path});
  EXPECT_NE(verbose.err.find("note: line 3, column 18: launch date 05/04/2011 is ambiguous"),
            std::string::npos)
      << verbose.err;
  const std::string record = (dir / "T7_00041.bin").string();
  const std::string monthFirst = RunXbt({"dump", "--json", record}).out;
  EXPECT_NE(monthFirst.find("\"obsMonth\":5,\"obsDay\":4,"), std::string::npos) << monthFirst;
  EXPECT_EQ(RunXbt({"convert", "--call-sign", "TEST", "--date-order", "dmy", path}).status, 0);
  const std::string dayFirst = RunXbt({"dump", "--json", record}).out;
  EXPECT_NE(dayFirst.find("\"obsMonth\":4,\"obsDay\":5,"), std::string::npos) << dayFirst;
}

TEST(EdfInput, AnExportWithoutPositionConvertsWithOneGiven) {
  const xbt::testing::ScratchDirectory dir;
  std::string text = Export("newer_t5.edf");
  for (const char* value : {"33 30.75146N", "118 47.86035W"}) text.erase(text.find(value), 12);
  const std::string path = dir.Write("T5_00386.EDF", text).string();
  const CliRun without = RunXbt({"convert", "--call-sign", "TEST", "--verbose", path});
  EXPECT_EQ(without.status, 1);
  EXPECT_NE(without.out.find("empty"), std::string::npos);
  EXPECT_NE(without.out.find("no position"), std::string::npos);
  // The profile shows without a call sign or position.
  const CliRun profile = RunXbt({"profile", "--csv", path});
  EXPECT_EQ(profile.status, 0) << profile.err;
  EXPECT_NE(profile.out.find("0.68,14.91"), std::string::npos) << profile.out;
  const CliRun with = RunXbt({"convert", "--call-sign", "TEST", "--latitude", "-9.5",
                              "--longitude", "150.25", path});
  EXPECT_EQ(with.status, 0) << with.err;
  const CliRun dump = RunXbt({"dump", "--json", (dir / "T5_00386.bin").string()});
  EXPECT_NE(dump.out.find("\"latitude\":-9.5"), std::string::npos) << dump.out;
}

TEST(EdfInput, EveryCommandThatShowsADropTakesAnExport) {
  const xbt::testing::ScratchDirectory dir;
  const std::string path = dir.Write("T7_00040.EDF", Export("older_t7.edf")).string();
  // Named by content as well as by name.
  const std::string unnamed = dir.Write("drop.txt", Export("older_t7.edf")).string();
  const std::string svg = (dir / "drop.svg").string();
  const std::string bufr = (dir / "drop.bufr").string();

  const CliRun dump = RunXbt({"dump", "--json", "--call-sign", "TEST", unnamed});
  EXPECT_EQ(dump.status, 0) << dump.err;
  EXPECT_NE(dump.out.find("\"shipName\":\"NOAAS TEST SHIP\""), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("\"code\":42"), std::string::npos);
  EXPECT_EQ(RunXbt({"profile", path}).status, 0);
  EXPECT_EQ(RunXbt({"plot", "-o", svg, path}).status, 0);
  // Its five samples reach 3 m: too shallow for a message with a level.
  const CliRun bathy = RunXbt({"bathy", "--call-sign", "TEST", path});
  EXPECT_EQ(bathy.status, 1);
  EXPECT_EQ(bathy.err,
            "xbt: " + path + ": no BATHY message without levels: the profile reaches only 3 m\n");
  EXPECT_EQ(RunXbt({"bufr", "--call-sign", "TEST", "-o", bufr, path}).status, 0);
  // The export and the record convert wrote of it hold the same report.
  ASSERT_EQ(RunXbt({"convert", "--call-sign", "TEST", path}).status, 0);
  const CliRun same =
      RunXbt({"compare", "--call-sign", "TEST", path, (dir / "T7_00040.bin").string()});
  EXPECT_EQ(same.status, 0) << same.out << same.err;
  // Another probe kind is refused by every command alike.
  const std::string xctd = dir.Write("C3_00010.EDF", Export("older_xctd.edf")).string();
  const CliRun refused = RunXbt({"profile", xctd});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "xbt: " + xctd + ": not an XBT drop: probe XCTD-1\n");
}

// The .prf layout is told by its name alone, in any letter case.
TEST(EdfInput, AnExportNamedInCapitalsIsReadAsOne) {
  const xbt::testing::ScratchDirectory dir;
  const std::string lower = std::string(XBT_EXAMPLES_DIR) + "/T7_00102.prf";
  std::filesystem::copy_file(lower, dir / "T7_00102.PRF");
  const CliRun capitals = RunXbt({"profile", "--csv", (dir / "T7_00102.PRF").string()});
  EXPECT_EQ(capitals.status, 0) << capitals.err;
  EXPECT_EQ(capitals.out, RunXbt({"profile", "--csv", lower}).out);
  EXPECT_NE(capitals.out.find("depth_m,temperature_c\n"), std::string::npos);
}

// A launch date that does not exist, or lies in the future (a two-digit
// year 68 is 2068), is refused by name wherever a drop is read: convert
// writes no record and the commands that pass data on refuse it, unless
// --force; the commands that show a drop show it with a warning, status 1.
TEST(EdfInput, AnImpossibleLaunchDateIsRefusedByNameUnlessForced) {
  const xbt::testing::ScratchDirectory dir;
  std::string text = Export("older_t7.edf");
  text.replace(text.find("07/14/2017"), 10, "02/30/2023");
  const std::string feb30 = dir.Write("T7_00030.EDF", text).string();
  text.replace(text.find("02/30/2023"), 10, "07/14/68");
  const std::string future = dir.Write("T7_00068.EDF", text).string();
  const std::string bufr = (dir / "out.bufr").string();
  const std::string says30 = ": launch date 2023-02-30 does not exist";
  const std::string says68 = ": launch date 2068-07-14 lies in the future";

  const CliRun convert = RunXbt({"convert", "--call-sign", "TEST", feb30, future});
  EXPECT_EQ(convert.status, 1);
  EXPECT_EQ(convert.out, "converted 0, empty 0, failed 2\n");
  EXPECT_EQ(convert.err, "xbt: " + feb30 + says30 + ", no record written (--force writes it)\n" +
                             "xbt: " + future + says68 +
                             ", no record written (--force writes it)\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "T7_00030.bin"));
  const CliRun forced = RunXbt({"convert", "--force", "--call-sign", "TEST", feb30, future});
  EXPECT_EQ(forced.status, 0) << forced.err;
  const std::string record = (dir / "T7_00030.bin").string();
  ASSERT_TRUE(std::filesystem::exists(record));

  for (const std::string& input : {feb30, record}) {
    SCOPED_TRACE(input);
    const CliRun refused = RunXbt({"bufr", "--call-sign", "TEST", "-o", bufr, input});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "xbt: " + input + says30 + ", not passed on (--force passes it on)\n" +
                               "xbt: " + bufr + ": not written: no record could be encoded\n");
    const CliRun passed = RunXbt({"bufr", "--force", "--call-sign", "TEST", "-o", bufr, input});
    EXPECT_EQ(passed.status, 0);
    EXPECT_EQ(passed.err, "xbt: " + input + ": warning:" + says30.substr(1) +
                              ", passed on (--force)\n");
    const CliRun shown = RunXbt({"dump", "--call-sign", "TEST", input});
    EXPECT_EQ(shown.status, 1);
    EXPECT_NE(shown.out.find("obsDay               DAY OF MONTH                                   30"),
              std::string::npos)
        << shown.out;
    EXPECT_EQ(shown.err, "xbt: " + input + ": warning:" + says30.substr(1) + "\n");
  }
}

}  // namespace
}  // namespace xbt::tools
