// xbt correct: what each drop came to, the report and JSON, the record a
// corrected drop becomes, refusals and their exit status, the real exports
// recorded on the original equation; the netCDF files of corrected drops;
// and xbt qc --correct.
#include <gtest/gtest.h>
#include <netcdf.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "corrections/fall_rate.h"
#include "tests/test_files.h"
#include "tests/tools/cli_testing.h"
#include "tests/tools/drop_records.h"

namespace xbt::tools {
namespace {

using testing::ScratchDirectory;

std::vector<nlohmann::json> JsonLines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// A record of a Deep Blue drop on the original equation (51) or the new (52).
std::string DeepBlue(const ScratchDirectory& dir, const std::string& name, int code,
                     int samples = 600) {
  return testing::WriteDrop((dir / name).string(), 1, samples, -1, code);
}

TEST(Correct, OneLinePerDropAndARefusalFailsTheRun) {
  const ScratchDirectory dir;
  const std::string old = DeepBlue(dir, "old.bin", 51);
  const std::string recent = DeepBlue(dir, "new.bin", 52);
  const CliRun run = RunXbt({"correct", "--scheme", "h95", old, recent});
  EXPECT_EQ(run.status, kExitFailed);
  EXPECT_EQ(run.out,
            old + ": h95 applied: 051 Sippican Deep Blue onto 052 Hanawa et al. (1995), largest "
                  "depth change +12.80 m\n" +
                recent + ": h95 refused: the depths are already on the new equation (052 "
                         "Sippican Deep Blue: the probe code's equation)\n");
  EXPECT_EQ(run.err, "xbt: " + recent +
                         ": not corrected: the depths are already on the new equation (052 "
                         "Sippican Deep Blue: the probe code's equation)\n");
  // A probe the scheme does not cover passes, and the run succeeds.
  const std::string t10 = testing::WriteDrop((dir / "t10.bin").string(), 1, 300, -1, 61);
  const CliRun passed = RunXbt({"correct", "--scheme", "ch14", t10});
  EXPECT_EQ(passed.status, kExitOk) << passed.err;
  EXPECT_EQ(passed.out, t10 + ": ch14 passed: CH14 has no constants for T-10 (061)\n");
}

TEST(Correct, JsonKeepsTheRawLevelsBesideTheCorrectedOnes) {
  const ScratchDirectory dir;
  const std::string old = DeepBlue(dir, "old.bin", 51);
  const CliRun run = RunXbt({"correct", "--scheme", "h95", "--json", old});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const nlohmann::json drop = JsonLines(run.out).at(0);
  EXPECT_EQ(drop["outcome"], "applied");
  EXPECT_EQ(drop["state"]["equation"], "original");
  EXPECT_EQ(drop["state"]["applied"][0]["scheme"], "h95");
  const auto& depth = drop["levels"]["depth_m"];
  const auto& raw = drop["levels"]["depth_raw_m"];
  ASSERT_EQ(depth.size(), 600u);
  ASSERT_EQ(raw.size(), 600u);
  for (std::size_t i = 0; i < depth.size(); ++i) {
    const double t = static_cast<double>(i) / 10.0;
    EXPECT_NEAR(depth[i].get<double>(), corrections::DepthAtTime(corrections::kHanawa1995Equation, t),
                0.00006);
    EXPECT_NEAR(raw[i].get<double>(), corrections::DepthAtTime(corrections::kOriginalEquation, t),
                0.005);
  }
  EXPECT_EQ(drop["levels"]["temperature_c"], drop["levels"]["temperature_raw_c"]);
}

TEST(Correct, ReportNamesTheGroupAndTheTermsOfCh14) {
  const ScratchDirectory dir;
  const std::string old = DeepBlue(dir, "old.bin", 51);
  const CliRun run = RunXbt({"correct", "--scheme", "ch14", "--report", old});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  for (const char* line :
       {": ch14 applied\n", "  probe                        051 Sippican Deep Blue\n",
        "  group                        G1 Sippican T-7/Deep Blue\n",
        "  year of the tables           2007\n", "  A                            6.",
        "  B                            0.", "  Offset                       ",
        "  T100                         ", "  largest depth change         ",
        "  largest temperature change   ", "  time                         each level's elapsed time\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;
}

TEST(Correct, ARecordHoldsADropPutOntoItsNewEquationCode) {
  const ScratchDirectory dir;
  const std::string old = DeepBlue(dir, "old.bin", 51);
  const std::string out = (dir / "corrected.bin").string();
  const CliRun run = RunXbt({"correct", "--scheme", "h95", "-o", out, old});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  // The record reads back as a Deep Blue on the new equation, its depths those
  // h95 gives.
  const nlohmann::json dump = JsonLines(RunXbt({"dump", "--json", out}).out).at(0);
  EXPECT_EQ(dump["instrumentType"]["code"], 52);
  EXPECT_EQ(dump["tagValid"], true);
  const nlohmann::json corrected =
      JsonLines(RunXbt({"correct", "--scheme", "h95", "--json", old}).out).at(0);
  const auto& depths = dump["profile"]["depth_m"];
  ASSERT_EQ(depths.size(), 600u);
  for (std::size_t i = 0; i < depths.size(); i += 37)
    EXPECT_NEAR(depths[i].get<double>(), corrected["levels"]["depth_m"][i].get<double>(), 0.0051);

  // CH14 depths are no probe's equation: no record, with the reason.
  const CliRun ch14 = RunXbt({"correct", "--scheme", "ch14", "-o", (dir / "ch14.bin").string(), old});
  EXPECT_EQ(ch14.status, kExitFailed);
  EXPECT_NE(ch14.err.find("not written: a record holds depths only as a probe code's fall-rate "
                          "equation"),
            std::string::npos)
      << ch14.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "ch14.bin"));
  // Never over an input.
  const CliRun over = RunXbt({"correct", "--scheme", "h95", "-o", old, old});
  EXPECT_EQ(over.status, kExitTrouble);
}

TEST(Correct, UsageErrors) {
  const ScratchDirectory dir;
  const std::string old = DeepBlue(dir, "old.bin", 51);
  EXPECT_EQ(RunXbt({"correct", old}).status, kExitTrouble);  // no scheme
  const CliRun unknown = RunXbt({"correct", "--scheme", "gr10", old});
  EXPECT_EQ(unknown.status, kExitTrouble);
  EXPECT_NE(unknown.err.find("unknown scheme \"gr10\" (h95, h95-linear or ch14)"), std::string::npos)
      << unknown.err;
  EXPECT_EQ(RunXbt({"correct", "--scheme", "h95", (dir / "missing.bin").string()}).status,
            kExitTrouble);
}

TEST(QcCorrect, ChecksTheCorrectedLevels) {
  const ScratchDirectory dir;
  const std::string old = DeepBlue(dir, "old.bin", 51);
  const nlohmann::json plain = JsonLines(RunXbt({"qc", "--json", old}).out).at(0);
  const CliRun run = RunXbt({"qc", "--json", "--correct", "h95", old});
  ASSERT_EQ(run.err, "");
  const nlohmann::json corrected = JsonLines(run.out).at(0);
  // The same levels, deeper by the new equation.
  EXPECT_EQ(corrected["levels"], plain["levels"]);
  const double t = 59.9;
  EXPECT_NEAR(corrected["usable_m"].get<double>(),
              corrections::DepthAtTime(corrections::kHanawa1995Equation, t), 0.005);
  EXPECT_NEAR(plain["usable_m"].get<double>(),
              corrections::DepthAtTime(corrections::kOriginalEquation, t), 0.005);
  // A drop the scheme leaves alone is checked as it is, with the reason.
  const std::string recent = DeepBlue(dir, "new.bin", 52);
  const CliRun left = RunXbt({"qc", "--correct", "h95", recent});
  EXPECT_NE(left.err.find(": warning: not corrected (h95 refused): the depths are already on"),
            std::string::npos)
      << left.err;
}

// The real MK21 exports recorded on the original equation: h95 gives each
// level the Hanawa et al. depth of its time, and an export on the new
// equation is refused with the reason.
TEST(CorrectRealExports, OldEquationExportsGetTheExactRecomputation) {
  const std::string folder = xbt::testing::SharedDataFile("xbt/edf_mk21/hyo2ssm___T4_00080.EDF");
  if (folder.empty()) GTEST_SKIP() << "the real exports are not in the real data folder";
  const char* old[] = {"hyo2ssm___T4_00080.EDF", "pythonctd__XBT.EDF", "hyo2ssm__T7_00070.EDF",
                       "hyo2ssm__TD_00822.EDF", "hyo2ssm__TD_00831.edf"};
  for (const char* name : old) {
    const std::string path = xbt::testing::SharedDataFile(std::string("xbt/edf_mk21/") + name);
    const CliRun run = RunXbt({"correct", "--scheme", "h95", "--json", path});
    ASSERT_EQ(run.status, kExitOk) << name << run.err;
    const nlohmann::json drop = JsonLines(run.out).at(0);
    ASSERT_EQ(drop["outcome"], "applied") << name;
    const auto& depth = drop["levels"]["depth_m"];
    const auto& raw = drop["levels"]["depth_raw_m"];
    ASSERT_GT(depth.size(), 100u) << name;
    for (std::size_t i = 0; i < depth.size(); ++i) {
      const double t = static_cast<double>(i) / 10.0;
      ASSERT_NEAR(depth[i].get<double>(),
                  corrections::DepthAtTime(corrections::kHanawa1995Equation, t), 0.00006)
          << name << " level " << i;
      // The exact form of the recorded (centimetre) depth agrees to within
      // what the centimetre leaves open.
      ASSERT_NEAR(depth[i].get<double>(), corrections::Hanawa1995Exact(raw[i].get<double>()),
                  0.0055)
          << name << " level " << i;
    }
  }
  const std::string recent = xbt::testing::SharedDataFile("xbt/edf_mk21/hyo2ssm__T7_00007.EDF");
  const CliRun refused = RunXbt({"correct", "--scheme", "h95", recent});
  EXPECT_EQ(refused.status, kExitFailed);
  EXPECT_EQ(refused.out, recent + ": h95 refused: the depths are already on the new equation (042 "
                                  "Sippican T-7: the probe code's equation)\n");
}

}  // namespace
}  // namespace xbt::tools

namespace xbt::tools {
namespace {

using testing::ScratchDirectory;

std::vector<nlohmann::json> Lines(const std::string& text) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

std::string GlobalText(int nc, const char* name) {
  std::size_t length = 0;
  if (nc_inq_attlen(nc, NC_GLOBAL, name, &length) != NC_NOERR) return "(none)";
  std::string text(length, '\0');
  nc_get_att_text(nc, NC_GLOBAL, name, text.data());
  return text;
}

bool HasVariable(int nc, const char* name) {
  int id = -1;
  return nc_inq_varid(nc, name, &id) == NC_NOERR;
}

// The cruise file keeps the corrected levels, the raw ones and each drop's
// state, and reads back into the same: a second h95 is refused by name.
TEST(CorrectNetcdf, CruiseFileRoundTripKeepsRawAndCorrectedValuesAndTheState) {
  const ScratchDirectory dir;
  const std::string old = testing::WriteDrop((dir / "old.bin").string(), 1, 600, -1, 51);
  const std::string recent = testing::WriteDrop((dir / "new.bin").string(), 1, 600, -1, 52);
  const std::string cruise = (dir / "cruise.nc").string();
  const CliRun run = RunXbt({"correct", "--scheme", "h95", "--json", "-o", cruise, old, recent});
  ASSERT_EQ(run.status, kExitFailed) << run.err;  // the new-equation drop is refused
  const std::vector<nlohmann::json> written = Lines(run.out);

  int nc = -1;
  ASSERT_EQ(nc_open(cruise.c_str(), NC_NOWRITE, &nc), NC_NOERR);
  for (const char* name : {"depth", "depth_raw", "temperature", "temperature_raw", "depth_equation",
                           "corrections", "correction_basis", "correction_inferred"})
    EXPECT_TRUE(HasVariable(nc, name)) << name;
  EXPECT_EQ(GlobalText(nc, "xbt_correction_scheme"), "h95");
  EXPECT_NE(GlobalText(nc, "references").find("Hanawa et al. (1995)"), std::string::npos);
  nc_close(nc);

  const CliRun back = RunXbt({"correct", "--scheme", "h95", "--json", cruise});
  EXPECT_EQ(back.status, kExitFailed);
  const std::vector<nlohmann::json> read = Lines(back.out);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0]["outcome"], "refused");
  EXPECT_EQ(read[0]["reason"], "already corrected by h95");
  EXPECT_EQ(read[0]["state"]["equation"], "original");
  EXPECT_EQ(read[0]["state"]["applied"][0]["scheme"], "h95");
  EXPECT_EQ(read[1]["state"]["equation"], "hanawa-1995");
  EXPECT_TRUE(read[1]["state"]["applied"].empty());
  // Float storage: the values come back to the float's precision.
  const auto& depth = read[0]["levels"]["depth_m"];
  const auto& wrote = written[0]["levels"]["depth_m"];
  ASSERT_EQ(depth.size(), wrote.size());
  for (std::size_t i = 0; i < depth.size(); ++i)
    EXPECT_NEAR(depth[i].get<double>(), wrote[i].get<double>(), 1e-4 + 1e-7 * wrote[i].get<double>());
  // Read back, ch14 starts from the times the corrected file still knows.
  const nlohmann::json ch14 = Lines(RunXbt({"correct", "--scheme", "ch14", "--json", cruise}).out).at(0);
  const nlohmann::json direct = Lines(RunXbt({"correct", "--scheme", "ch14", "--json", old}).out).at(0);
  EXPECT_EQ(ch14["outcome"], "applied");
  for (std::size_t i = 0; i < depth.size(); i += 53)
    EXPECT_NEAR(ch14["levels"]["depth_m"][i].get<double>(), direct["levels"]["depth_m"][i].get<double>(),
                0.001);
}

TEST(CorrectNetcdf, NetcdfCorrectWritesBothLayoutsWithTheRawColumns) {
  const ScratchDirectory dir;
  const std::string old = testing::WriteDrop((dir / "old.bin").string(), 1, 600, -1, 51);
  const std::string cruise = (dir / "cruise.nc").string();
  ASSERT_EQ(RunXbt({"netcdf", "--correct", "ch14", "-o", cruise, old}).status, kExitOk);
  const nlohmann::json drop = Lines(RunXbt({"correct", "--scheme", "ch14", "--json", cruise}).out).at(0);
  EXPECT_EQ(drop["reason"], "already corrected by ch14 (2023)");
  EXPECT_NE(drop["levels"]["temperature_c"], drop["levels"]["temperature_raw_c"]);

  const std::filesystem::path archive = dir / "archive";
  std::filesystem::create_directory(archive);
  ASSERT_EQ(RunXbt({"netcdf", "--correct", "h95", "--per-profile", "--output-dir", archive.string(), old})
                .status,
            kExitOk);
  const auto file = std::filesystem::directory_iterator(archive)->path().string();
  int nc = -1;
  ASSERT_EQ(nc_open(file.c_str(), NC_NOWRITE, &nc), NC_NOERR);
  EXPECT_TRUE(HasVariable(nc, "depth_raw"));
  nc_close(nc);
  const nlohmann::json archived = Lines(RunXbt({"correct", "--scheme", "h95", "--json", file}).out).at(0);
  EXPECT_EQ(archived["reason"], "already corrected by h95");

  // The output is a regular file or absent: a link is refused, not followed.
  const std::filesystem::path link = dir / "link.nc";
  std::filesystem::create_symlink(dir / "elsewhere.nc", link);
  EXPECT_EQ(RunXbt({"correct", "--scheme", "h95", "-o", link.string(), old}).status, kExitTrouble);
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.nc"));

  // Without --correct the layouts are as they always were.
  const std::string plain = (dir / "plain.nc").string();
  ASSERT_EQ(RunXbt({"netcdf", "-o", plain, old}).status, kExitOk);
  ASSERT_EQ(nc_open(plain.c_str(), NC_NOWRITE, &nc), NC_NOERR);
  EXPECT_FALSE(HasVariable(nc, "depth_raw"));
  nc_close(nc);
}

// The cruise file opens with xarray, both depth variables on the levels.
TEST(CorrectNetcdf, OpensWithXarrayWithBothDepthVariables) {
  if (std::system("/usr/bin/python3 -c 'import xarray' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no xarray for /usr/bin/python3";
  const ScratchDirectory dir;
  const std::string old = testing::WriteDrop((dir / "old.bin").string(), 1, 600, -1, 51);
  const std::string cruise = (dir / "cruise.nc").string();
  ASSERT_EQ(RunXbt({"correct", "--scheme", "h95", "-o", cruise, old}).status, kExitOk);
  const std::string script =
      "import sys, xarray\n"
      "d = xarray.open_dataset(sys.argv[1])\n"
      "assert d['depth'].dims == ('obs',) and d['depth_raw'].dims == ('obs',)\n"
      "change = float((d['depth'] - d['depth_raw']).max())\n"
      "assert 12 < change < 14, change\n"
      "assert d['corrections'].values[0].decode() == 'h95'\n";
  const std::filesystem::path path = dir.Write("check.py", script);
  EXPECT_EQ(std::system(("/usr/bin/python3 " + path.string() + " " + cruise).c_str()), 0);
}

}  // namespace
}  // namespace xbt::tools

namespace xbt::tools {
namespace {

// The quota subset (WOD ASCII) through the command: --report names the group
// of every XBT cast and its constants or why none applies; h95 corrects only
// the casts whose depths were not re-computed.
TEST(CorrectWod, QuotaSubsetReportsTheGroupOfEveryXbtCast) {
  const std::string path = xbt::testing::SharedDataFile("wod/autoqc__quota_subset.dat");
  if (path.empty()) GTEST_SKIP() << "the quota subset is not in the real data folder";
  const CliRun report = RunXbt({"correct", "--scheme", "ch14", "--report", path});
  ASSERT_EQ(report.status, kExitOk) << report.err;
  int xbts = 0;
  std::istringstream lines(report.out);
  for (std::string line; std::getline(lines, line);) {
    if (line != "  probe                        XBT of unknown type") continue;
    ++xbts;
    std::string group, next;
    std::getline(lines, group);
    EXPECT_EQ(group.rfind("  group                        G", 0), 0u) << group;
    // Then the terms (A, B, Offset, T100) or the reason none applies.
    bool said = false;
    while (std::getline(lines, next) && next.rfind("  ", 0) == 0)
      said = said || next.rfind("  A  ", 0) == 0 || next.rfind("  reason ", 0) == 0;
    EXPECT_TRUE(said) << group;
  }
  EXPECT_EQ(xbts, 77);

  const CliRun h95 = RunXbt({"correct", "--scheme", "h95", path});
  EXPECT_EQ(h95.status, kExitFailed);  // the re-computed casts are refused
  std::map<std::string, int> outcomes;
  std::istringstream out(h95.out);
  for (std::string line; std::getline(out, line);) {
    const std::string what = line.substr(line.find(": h95 ") + 6);
    if (what.find("WOD secondary header 33 = 1") != std::string::npos) ++outcomes["re-computed"];
    else if (what.rfind("applied: XBT of unknown type", 0) == 0) ++outcomes["applied"];
    else if (what.rfind("passed: not an XBT (WOD probe type", 0) == 0) ++outcomes["not an XBT"];
    else ++outcomes[what];
  }
  EXPECT_EQ(outcomes["re-computed"], 52);
  // The 24 of header 54 = -1 and cast 66451017, whose observed depths header
  // 54 = 1 says still need the fix.
  EXPECT_EQ(outcomes["applied"], 25);
  EXPECT_EQ(outcomes["not an XBT"], 73);
  EXPECT_EQ(outcomes.size(), 3u);  // nothing refused but the re-computed
}

}  // namespace
}  // namespace xbt::tools
