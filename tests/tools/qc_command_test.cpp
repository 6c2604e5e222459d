// xbt qc: the flags of whole drops, the exit status, JSON Lines and the
// threshold table in the help; and quality control where data leaves the
// program (xbt bathy, bufr and plot), with --no-qc giving the unchecked output.
#include <eccodes.h>
#include <gtest/gtest.h>
#include <netcdf.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/cli_testing.h"
#include "formats/bufr/bufr_message.h"
#include "tools/record_input.h"
#include "cast/report_cast.h"
#include "views/profile_plot.h"
#include "tests/tools/drop_records.h"

namespace xbt::tools {

using bufr::EncodeBufrMessage;
namespace {

using testing::ScratchDirectory;

nlohmann::json JsonLine(const std::string& text, std::size_t line) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < line; ++i) start = text.find('\n', start) + 1;
  return nlohmann::json::parse(text.substr(start, text.find('\n', start) - start));
}

// A wire break ends the usable profile just above the clamp: the tail is
// bad, the profile good down to it, and the run does not fail for it.
TEST(Qc, WireBreakDropIsUsableToJustAboveTheClampAndPasses) {
  ScratchDirectory dir;
  const std::string broken = testing::WriteWireBreakDrop(dir / "broken.bin", 200);
  const std::string clean = testing::WriteWireBreakDrop(dir / "clean.bin", 0);

  const CliRun run = RunXbt({"qc", "--json", clean, broken});
  EXPECT_EQ(run.status, kExitOk) << run.err;
  const nlohmann::json good = JsonLine(run.out, 0);
  EXPECT_EQ(good["flag"], 1);
  EXPECT_EQ(good["usable_levels"], 600);
  EXPECT_TRUE(good["first_rejected_m"].is_null());

  const nlohmann::json bad = JsonLine(run.out, 1);
  EXPECT_EQ(bad["flag"], 1);
  EXPECT_EQ(bad["gtspp_flag"], 1);
  XbtReport report;
  testing::FillDrop(report, 601);
  const double clampDepth = report.GetSampleDepth(600);
  const double firstRejected = bad["first_rejected_m"];
  EXPECT_LE(firstRejected, clampDepth);
  EXPECT_GE(firstRejected, clampDepth - 5.0);
  EXPECT_EQ(bad["usable_to_m"], firstRejected);
  EXPECT_NE(std::find(bad["end_tests"].begin(), bad["end_tests"].end(), "wire_break"),
            bad["end_tests"].end());
  std::vector<std::string> fired;
  for (const auto& test : bad["tests"]) fired.push_back(test["test"]);
  EXPECT_NE(std::find(fired.begin(), fired.end(), "off_scale"), fired.end());
  EXPECT_NE(std::find(fired.begin(), fired.end(), "wire_break"), fired.end());

  EXPECT_EQ(RunXbt({"qc", clean}).status, kExitOk);
}

TEST(Qc, LevelsCarryEachFlagAndItsTests) {
  ScratchDirectory dir;
  const std::string broken = testing::WriteWireBreakDrop(dir / "broken.bin", 50);
  const CliRun run = RunXbt({"qc", "--json", "--levels", broken});
  const nlohmann::json levels = JsonLine(run.out, 0)["level_flags"];
  ASSERT_EQ(levels.size(), 650u);
  EXPECT_EQ(levels[0]["flag"], 3);
  EXPECT_EQ(levels[0]["tests"], nlohmann::json::array({"surface_layer"}));
  EXPECT_EQ(levels[300]["flag"], 1);
  EXPECT_EQ(levels[649]["flag"], 4);
  EXPECT_EQ(levels[649]["temperature_c"], 35.5);

  const CliRun text = RunXbt({"qc", "--levels", broken});
  EXPECT_NE(text.out.find("first rejected level:"), std::string::npos);
  EXPECT_NE(text.out.find("off_scale,wire_break"), std::string::npos);
}

// Each level line of the text is what printf makes of the level's values as
// the JSON output gives them: "  %6zu %9s %7s  %d  " with the numbers "%.2f",
// then the test names.
TEST(Qc, LevelLinesArePrintfsOfEachLevel) {
  ScratchDirectory dir;
  const std::string broken = testing::WriteWireBreakDrop(dir / "broken.bin", 50);
  const nlohmann::json levels =
      JsonLine(RunXbt({"qc", "--json", "--levels", broken}).out, 0)["level_flags"];
  const std::string text = RunXbt({"qc", "--levels", broken}).out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line) && line.find("usable") == std::string::npos) {
  }
  std::size_t index = 0;
  for (; std::getline(lines, line); ++index) {
    ASSERT_LT(index, levels.size());
    const nlohmann::json& level = levels[index];
    char depth[32];
    char temperature[32];
    std::snprintf(depth, sizeof depth, "%.2f", level["depth_m"].get<double>());
    std::snprintf(temperature, sizeof temperature, "%.2f", level["temperature_c"].get<double>());
    std::string tests;
    for (const auto& name : level["tests"]) tests += (tests.empty() ? "" : ",") + name.get<std::string>();
    char want[256];
    std::snprintf(want, sizeof want, "  %6zu %9s %7s  %d  %s", index, depth, temperature,
                  level["flag"].get<int>(), tests.c_str());
    ASSERT_EQ(line, want);
  }
  EXPECT_EQ(index, levels.size());
}

TEST(Qc, UnreadableInputIsTroubleAndTheOthersAreStillChecked) {
  ScratchDirectory dir;
  const std::string clean = testing::WriteWireBreakDrop(dir / "clean.bin", 0);
  const std::string absent = dir / "absent.bin";
  const CliRun run = RunXbt({"qc", absent, clean});
  EXPECT_EQ(run.status, kExitTrouble);
  EXPECT_NE(run.err.find("xbt: " + absent + ": "), std::string::npos);
  EXPECT_NE(run.out.find(clean + ": flag 1 (good)"), std::string::npos);
}

TEST(Qc, HelpPrintsTheThresholdTable) {
  const CliRun run = RunXbt({"qc", "--help"});
  EXPECT_EQ(run.status, kExitOk);
  EXPECT_NE(run.out.find("wire_break  flag 4  [-2.4 32 0.1 0]"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("CSIRO wire break"), std::string::npos);
}

// profile --qc adds each row's flag as a last column and changes nothing
// else: stripped of it, every line is the line without --qc.
TEST(QcOnOutput, ProfileCarriesAFlagColumnOnlyWithQc) {
  ScratchDirectory dir;
  const std::string broken = testing::WriteWireBreakDrop(dir / "broken.bin", 200);
  for (const bool csv : {false, true}) {
    std::vector<std::string> args = {"profile", broken};
    if (csv) args.push_back("--csv");
    const CliRun plain = RunXbt(args);
    args.push_back("--qc");
    const CliRun flagged = RunXbt(args);
    ASSERT_EQ(flagged.status, kExitOk) << flagged.err;
    std::istringstream plainLines(plain.out), flaggedLines(flagged.out);
    std::string plainLine, flaggedLine;
    std::vector<std::string> flags;
    while (std::getline(flaggedLines, flaggedLine)) {
      ASSERT_TRUE(std::getline(plainLines, plainLine));
      const std::size_t cut = csv ? flaggedLine.rfind(',') : plainLine.size();
      EXPECT_EQ(flaggedLine.substr(0, cut), plainLine);
      std::string flag = flaggedLine.substr(cut + (csv ? 1 : 0));
      flag.erase(0, flag.find_first_not_of(' '));
      flags.push_back(flag);
    }
    EXPECT_FALSE(std::getline(plainLines, plainLine));
    ASSERT_EQ(flags.size(), 801u);
    EXPECT_EQ(flags[0], "qc_flag");
    EXPECT_EQ(flags[1], "3");    // the surface layer
    EXPECT_EQ(flags[300], "1");  // the thermocline
    EXPECT_EQ(flags[800], "4");  // the clamp tail
  }
}

TEST(QcOnOutput, BathyOfAWireBreakDropEndsAboveTheTailAndNoQcKeepsTodaysText) {
  ScratchDirectory dir;
  const std::string broken = testing::WriteWireBreakDrop(dir / "broken.bin", 300);
  XbtReport report;
  testing::FillDrop(report, 601);
  const double clampDepth = report.GetSampleDepth(600);

  const CliRun checked = RunXbt({"bathy", broken});
  ASSERT_EQ(checked.status, kExitOk) << checked.err;
  EXPECT_NE(checked.err.find("quality control: samples from "), std::string::npos);
  XbtReport decoded;
  ASSERT_TRUE(decoded.DecodeBathy(checked.out, 2007));
  ASSERT_GT(decoded.GetInflectionCount(), 1);
  for (int k = 0; k < decoded.GetInflectionCount(); ++k) {
    EXPECT_LT(decoded.GetInflectionPoint(k).depth, clampDepth) << k;
    EXPECT_LT(decoded.GetInflectionPoint(k).temperature, 35.0f) << k;
  }

  // Without quality control: the text the library gives for the record.
  const CliRun unchecked = RunXbt({"bathy", "--no-qc", broken});
  XbtReport loaded;
  RecordFile file;
  std::ostringstream quiet;
  Console console{quiet, quiet};
  ASSERT_EQ(LoadRecord(broken, console, loaded, file, DamagedRecord::kShow).status, kExitOk);
  // xbt bathy prints the library's lines with LF ends and no trailing blanks.
  std::string expected = loaded.EncodeBathy(2);
  for (std::size_t at; (at = expected.find("\r\n")) != std::string::npos;)
    expected.erase(at, 1);
  expected.erase(expected.find_last_not_of(' ') + 1);
  EXPECT_EQ(unchecked.out, expected + "\n");
  EXPECT_EQ(unchecked.err, "");
  EXPECT_NE(unchecked.out, checked.out);

  // A clean drop's message is the same either way.
  const std::string clean = testing::WriteWireBreakDrop(dir / "clean.bin", 0);
  EXPECT_EQ(RunXbt({"bathy", clean}).out, RunXbt({"bathy", "--no-qc", clean}).out);
}

TEST(QcOnOutput, PlotDrawsRejectedLevelsOverTheLineAndNoQcKeepsTodaysPicture) {
  ScratchDirectory dir;
  const std::string broken = testing::WriteWireBreakDrop(dir / "broken.bin", 100);
  ASSERT_EQ(RunXbt({"plot", "-o", dir / "checked.svg", broken}).status, kExitOk);
  const std::string checked = testing::ReadFileText(dir / "checked.svg");
  EXPECT_NE(checked.find("class=\"qc-rejected\""), std::string::npos);
  EXPECT_NE(checked.find("levels rejected by quality control"), std::string::npos);

  ASSERT_EQ(RunXbt({"plot", "--no-qc", "-o", dir / "unchecked.svg", broken}).status, kExitOk);
  XbtReport report;
  RecordFile file;
  std::ostringstream quiet;
  Console console{quiet, quiet};
  ASSERT_EQ(LoadRecord(broken, console, report, file, DamagedRecord::kShow).status, kExitOk);
  const views::Drop unchecked = views::DropOfReport(report, broken, false, {});
  EXPECT_EQ(testing::ReadFileText(dir / "unchecked.svg"), views::ProfileSvg({&unchecked}));
}

// The temperature flags (0 33 050) of the one message in a BUFR file: the
// profile's flag before the levels, then per level the second flag of its
// pair; empty when the file holds no message.
std::vector<long> TemperatureFlags(const std::string& path, std::vector<long>& qualifiers) {
  std::vector<long> flags;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return flags;
  int error = 0;
  codes_handle* h = codes_handle_new_from_file(nullptr, file, PRODUCT_BUFR, &error);
  std::fclose(file);
  if (h == nullptr) return flags;
  EXPECT_EQ(codes_set_long(h, "unpack", 1), CODES_SUCCESS);
  std::size_t size = 0;
  codes_get_size(h, "globalGtsppQualityFlag", &size);
  std::vector<long> all(size);
  codes_get_long_array(h, "globalGtsppQualityFlag", all.data(), &size);
  codes_get_size(h, "qualifierForGtsppQualityFlag", &size);
  qualifiers.resize(size);
  codes_get_long_array(h, "qualifierForGtsppQualityFlag", qualifiers.data(), &size);
  codes_handle_delete(h);
  for (std::size_t i = 2; i < all.size(); i += 2) flags.push_back(all[i]);
  if (!all.empty()) flags.insert(flags.begin(), all[0]);  // the profile's flag first
  return flags;
}

// Each level's temperature flag, and the profile's flag before the levels
// (qualified as the whole temperature profile's); --no-qc leaves the levels'
// flags missing and gives the profile's as 0, unqualified.
TEST(QcOnOutput, BufrCarriesEachLevelsTemperatureFlagAndNoQcLeavesThemMissing) {
  ScratchDirectory dir;
  const std::string broken = testing::WriteWireBreakDrop(dir / "broken.bin", 100);
  const std::string out = dir / "out.bufr";
  ASSERT_EQ(RunXbt({"bufr", "-o", out, broken}).status, kExitOk);
  std::vector<long> qualifiers;
  const std::vector<long> flags = TemperatureFlags(out, qualifiers);
  ASSERT_EQ(flags.size(), 1u + 700);
  EXPECT_EQ(flags[0], 1);    // the profile: good down to the break
  EXPECT_EQ(flags[1], 3);    // the surface layer
  EXPECT_EQ(flags[301], 1);
  EXPECT_EQ(flags[700], 4);  // the clamp tail
  ASSERT_EQ(qualifiers.size(), 2u + 2 * 700);
  // The first qualifier stands before the profile's flag; the second is
  // the template's cancelling one, which stays missing.
  EXPECT_EQ(qualifiers[0], 1);   // the whole temperature profile
  EXPECT_EQ(qualifiers[1], CODES_MISSING_LONG);
  EXPECT_EQ(qualifiers[3], 11);  // water temperature at a level
  EXPECT_EQ(qualifiers[2], CODES_MISSING_LONG);

  // --no-qc: the message the encoder gives with the profile's flag 0 and no
  // level's, byte for byte.
  const std::string unchecked = dir / "unchecked.bufr";
  ASSERT_EQ(RunXbt({"bufr", "--no-qc", "-o", unchecked, broken}).status, kExitOk);
  XbtReport report;
  RecordFile file;
  std::ostringstream quiet;
  Console console{quiet, quiet};
  ASSERT_EQ(LoadRecord(broken, console, report, file, DamagedRecord::kShow).status, kExitOk);
  std::vector<std::uint8_t> message;
  std::string reason;
  bufr::BufrOptions unqualified;
  unqualified.profileFlag = 0;
  ASSERT_TRUE(EncodeBufrMessage(report, ReadRecordProfile(report), unqualified, message, reason));
  EXPECT_EQ(testing::ReadBytes(unchecked), std::vector<unsigned char>(message.begin(), message.end()));
  const std::vector<long> none = TemperatureFlags(unchecked, qualifiers);
  EXPECT_EQ(none[0], 0);  // no quality control: unqualified
  EXPECT_EQ(qualifiers[0], 1);
  EXPECT_EQ(none[700], CODES_MISSING_LONG);
}

// ---- one meaning of a flag in every output ---------------------------------

// A Deep Blue drop over water 150 m deep (the record's total water depth):
// the probe reads the thermocline, then lies on the floor reading one
// temperature while its reckoned depth goes on; and the same drop in deep
// water with one sample spiking by 3 C near 320 m (`spike`).
std::string WriteShelfDrop(const std::string& path, int waterDepth, int spike = -1) {
  XbtReport report;
  testing::FillDrop(report, 0);
  report.SetTotalWaterDepth(waterDepth);
  float floor = 0;
  for (int i = 0; i < 1000; ++i) {
    const double time = i / 10.0, z = 6.691 * time - 0.00225 * time * time;  // Deep Blue
    float t = static_cast<float>(24.0 - 8.0 * std::tanh((z - 100.0) / 60.0) - 0.005 * z);
    if (waterDepth < 300 && z > waterDepth) t = floor;
    floor = t;
    if (i == spike) t += 3.0f;
    report.AddTemperature(t);
  }
  bool ok = false;
  report.SetUniqueTag(report.ComputeUniqueTag(&ok));
  return testing::WriteRecord(report, 1, path);
}

std::vector<double> NetcdfDoubles(const std::string& path, const char* name) {
  int id = -1, var = -1;
  std::size_t length = 0;
  std::vector<double> values;
  if (nc_open(path.c_str(), NC_NOWRITE, &id) != NC_NOERR) return values;
  int dim = -1;
  if (nc_inq_varid(id, name, &var) == NC_NOERR && nc_inq_vardimid(id, var, &dim) == NC_NOERR &&
      nc_inq_dimlen(id, dim, &length) == NC_NOERR) {
    values.resize(length);
    nc_get_var_double(id, var, values.data());
  }
  nc_close(id);
  return values;
}

// The deepest depth of each output that sends the profile on.
double DeepestBathyDepth(const ScratchDirectory& dir, const std::string& record) {
  const CliRun bathy = RunXbt({"bathy", "--levels", record});
  const std::string text = dir.Write("message.txt", bathy.out);
  const CliRun decoded = RunXbt({"decode", "--json", text});
  const nlohmann::json profile = JsonLine(decoded.out, 0)["profile"]["depth_m"];
  return profile.empty() ? NAN : profile.back().get<double>();
}

TEST(QcOnOutput, ABottomHitIsBadInEveryOutputAndLeftOutOfEveryProfileSentOn) {
  ScratchDirectory dir;
  const std::string record = WriteShelfDrop(dir / "shelf.bin", 150);
  const CliRun qc = RunXbt({"qc", "--json", "--levels", record});
  ASSERT_EQ(qc.status, kExitOk) << qc.err;
  const nlohmann::json checked = JsonLine(qc.out, 0);
  EXPECT_EQ(checked["flag"], 1);
  const double end = checked["usable_to_m"];  // where it starts reading one temperature
  EXPECT_GT(end, 148.0);
  EXPECT_LT(end, 151.0);
  std::vector<int> levels;
  for (const auto& level : checked["level_flags"]) levels.push_back(level["flag"]);
  const std::size_t usable = checked["usable_levels"];
  for (std::size_t i = usable; i < levels.size(); ++i) ASSERT_EQ(levels[i], 4) << i;

  // profile --qc, netCDF, BUFR: the same flags level by level.
  const CliRun profile = RunXbt({"profile", "--csv", "--qc", record});
  std::istringstream rows(profile.out);
  std::string row;
  std::getline(rows, row);
  std::vector<int> profileFlags;
  while (std::getline(rows, row)) profileFlags.push_back(std::stoi(row.substr(row.rfind(',') + 1)));
  EXPECT_EQ(profileFlags, levels);
  const std::string nc = dir / "shelf.nc";
  ASSERT_EQ(RunXbt({"netcdf", "-o", nc, record}).status, kExitOk);
  const std::vector<double> ncFlags = NetcdfDoubles(nc, "temperature_qc");
  ASSERT_EQ(ncFlags.size(), levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) ASSERT_EQ(ncFlags[i], levels[i]) << i;
  const std::string bufr = dir / "shelf.bufr";
  ASSERT_EQ(RunXbt({"bufr", "-o", bufr, record}).status, kExitOk);
  std::vector<long> qualifiers;
  const std::vector<long> bufrFlags = TemperatureFlags(bufr, qualifiers);
  ASSERT_EQ(bufrFlags.size(), levels.size() + 1);
  EXPECT_EQ(bufrFlags[0], 1);  // the profile: good down to the floor
  for (std::size_t i = 0; i < levels.size(); ++i) ASSERT_EQ(bufrFlags[i + 1], levels[i]) << i;

  // BATHY and the survey profile stop above the floor.
  EXPECT_LE(DeepestBathyDepth(dir, record), 150.0);
  const CliRun survey = RunXbt({"soundspeed", record});
  ASSERT_EQ(survey.status, kExitOk) << survey.err;
  const std::string last = survey.out.substr(survey.out.rfind('\n', survey.out.size() - 2) + 1);
  EXPECT_LE(std::stod(last), 150.0) << last;
}

TEST(QcOnOutput, ASpikeIsLeftOutAndTheProfileGoesOnBelowIt) {
  ScratchDirectory dir;
  const std::string record = WriteShelfDrop(dir / "spike.bin", 4000, 480);
  const CliRun qc = RunXbt({"qc", "--json", "--levels", record});
  const nlohmann::json checked = JsonLine(qc.out, 0);
  EXPECT_EQ(checked["flag"], 3);
  EXPECT_EQ(qc.status, kExitOk);
  EXPECT_EQ(checked["usable_levels"], 1000);
  const double spikeDepth = checked["level_flags"][480]["depth_m"];
  EXPECT_EQ(checked["level_flags"][480]["flag"], 3);
  EXPECT_GT(spikeDepth, 300.0);

  EXPECT_GT(DeepestBathyDepth(dir, record), spikeDepth + 300.0);
  const CliRun survey = RunXbt({"soundspeed", record});
  ASSERT_EQ(survey.status, kExitOk) << survey.err;
  EXPECT_NE(survey.err.find("1 single rejected levels left out"), std::string::npos) << survey.err;
  char spikeRow[16];
  std::snprintf(spikeRow, sizeof spikeRow, "\n%.3f,", spikeDepth);
  EXPECT_EQ(survey.out.find(spikeRow), std::string::npos);
  const std::string last = survey.out.substr(survey.out.rfind('\n', survey.out.size() - 2) + 1);
  EXPECT_GT(std::stod(last), spikeDepth + 300.0);
}

// qc fails a run only on a bad level above the end of the usable profile,
// or when nothing below the surface layer is usable.
TEST(Qc, FailsOnlyOnBadUsableLevelsOrNoneUsable) {
  ScratchDirectory dir;
  XbtReport report;
  testing::FillDrop(report, 600);
  report.samples[300].SetValue(0);  // -5 C: outside the global range, flag 4
  bool ok = false;
  report.SetUniqueTag(report.ComputeUniqueTag(&ok));
  const std::string cold = testing::WriteRecord(report, 1, dir / "cold.bin");
  EXPECT_EQ(RunXbt({"qc", cold}).status, kExitFailed);
  XbtReport clamped;
  testing::FillDrop(clamped, 0);
  for (int i = 0; i < 600; ++i) clamped.AddTemperature(35.5f);
  clamped.SetUniqueTag(clamped.ComputeUniqueTag(&ok));
  const std::string dead = testing::WriteRecord(clamped, 1, dir / "dead.bin");
  EXPECT_EQ(RunXbt({"qc", dead}).status, kExitFailed);
  EXPECT_EQ(RunXbt({"qc", testing::WriteDrop(dir / "clean.bin")}).status, kExitOk);
}

// Without the background's files every command works as without a
// background and says so once a run.
TEST(Qc, AFolderWithoutTheBackgroundIsToldOnceAndChecksAsWithout) {
  ScratchDirectory dir;
  const std::string first = testing::WriteDrop(dir / "first.bin");
  const std::string second = testing::WriteWireBreakDrop(dir / "second.bin", 100);
  const std::string missing = (dir / "no_such_folder").string();
  const CliRun run = RunXbt({"qc", "--json", "--climatology", missing, first, second});
  const CliRun without = RunXbt({"qc", "--json", "--climatology", "none", first, second});
  EXPECT_EQ(run.status, without.status);
  EXPECT_EQ(run.out, without.out);
  EXPECT_EQ(without.err, "");
  EXPECT_EQ(run.err, "xbt: no climatology (" + missing +
                         "/levitus_climatology.cdf: cannot be read (No such file or directory)): "
                         "the climatology and sea-floor tests were skipped (--climatology DIR "
                         "names the folder of Debian's ferret-datasets)\n");
}

}  // namespace
}  // namespace xbt::tools
