// xbt soundspeed: speeds by the chosen equation for every level of a record,
// thinning, extension, salinity, quality control, exports, outputs per drop,
// and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cast/cast.h"
#include "formats/wod/wod_cast.h"
#include "seawater/profile_speed.h"
#include "tests/tools/cli_testing.h"
#include "tests/tools/drop_records.h"

namespace xbt::tools {
namespace {

using testing::ReadFileText;
using testing::ScratchDirectory;
using testing::WriteDrop;

struct CsvLevel {
  double depth, speed, salinity, temperature;
};

// The levels of the CSV output, after its five header lines.
std::vector<CsvLevel> CsvLevels(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  for (int i = 0; i < 5 && std::getline(in, line); ++i) {
  }
  std::vector<CsvLevel> levels;
  while (std::getline(in, line)) {
    CsvLevel l{};
    if (std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf", &l.depth, &l.speed, &l.salinity,
                    &l.temperature) == 4)
      levels.push_back(l);
  }
  return levels;
}

TEST(SoundSpeed, EveryLevelBySoundSpeedAtDepthWithTheDropsPosition) {
  ScratchDirectory dir;
  const std::string record = WriteDrop(dir / "drop.bin", 1, 600);
  for (const auto& entry : seawater::SoundSpeedEquationNames()) {
    const CliRun run = RunXbt({"soundspeed", "--equation", std::string(entry.name), record});
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("Date, 2007-03-12\nTime, 14:30:00\nLatitude, -33.5123", 0), 0u)
        << run.out.substr(0, 80);
    const auto levels = CsvLevels(run.out);
    ASSERT_EQ(levels.size(), 600u) << entry.name;
    EXPECT_EQ(levels.front().depth, 0.0);
    for (const CsvLevel& l : levels) {
      EXPECT_EQ(l.salinity, 35.0);
      // The CSV prints depth and temperature to 1e-3; the speed moves by
      // less than 0.01 m/s over that.
      EXPECT_NEAR(
          l.speed,
          seawater::SoundSpeedAtDepth(entry.equation, 35.0, l.temperature, l.depth, -33.51234),
          0.01)
          << entry.name << " at " << l.depth;
    }
  }
}

TEST(SoundSpeed, SalinityThinningAndExtension) {
  ScratchDirectory dir;
  const std::string record = WriteDrop(dir / "drop.bin", 1, 600);
  const auto full = CsvLevels(RunXbt({"soundspeed", record}).out);
  const auto fresher = CsvLevels(RunXbt({"soundspeed", "--salinity", "30", record}).out);
  ASSERT_EQ(fresher.size(), full.size());
  EXPECT_EQ(fresher[10].salinity, 30.0);
  EXPECT_LT(fresher[10].speed, full[10].speed - 5.0);

  const auto thinned = CsvLevels(RunXbt({"soundspeed", "--thin", "0.05", record}).out);
  ASSERT_GE(thinned.size(), 2u);
  EXPECT_LT(thinned.size(), full.size() / 4);
  EXPECT_EQ(thinned.front().depth, full.front().depth);
  EXPECT_EQ(thinned.back().depth, full.back().depth);

  const auto capped = CsvLevels(RunXbt({"soundspeed", "--max-points", "7", record}).out);
  EXPECT_EQ(capped.size(), 7u);

  const auto extended =
      CsvLevels(RunXbt({"soundspeed", "--thin", "0.05", "--extend-to", "3000", record}).out);
  ASSERT_EQ(extended.size(), thinned.size() + 1);
  EXPECT_EQ(extended.back().depth, 3000.0);
  EXPECT_GT(extended.back().speed, thinned.back().speed);
  EXPECT_LT(extended.back().speed, 1675.8);
}

TEST(SoundSpeed, MissingSamplesAreLeftOut) {
  ScratchDirectory dir;
  const std::string record = WriteDrop(dir / "drop.bin", 1, 600, 250);
  const CliRun run = RunXbt({"soundspeed", record});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(CsvLevels(run.out).size(), 599u);
}

TEST(SoundSpeed, QualityControlEndsAboveAWireBreakTailAndNoQcKeepsIt) {
  ScratchDirectory dir;
  const std::string broken = testing::WriteWireBreakDrop(dir / "broken.bin", 200);
  XbtReport report;
  testing::FillDrop(report, 601);
  const double clampDepth = report.GetSampleDepth(600);

  const CliRun checked = RunXbt({"soundspeed", broken});
  ASSERT_EQ(checked.status, kExitOk) << checked.err;
  EXPECT_EQ(checked.err.rfind("xbt: " + broken + ": quality control: levels from ", 0), 0u)
      << checked.err;
  const auto kept = CsvLevels(checked.out);
  ASSERT_GT(kept.size(), 550u);
  EXPECT_LT(kept.size(), 601u);
  for (const CsvLevel& l : kept) {
    EXPECT_LT(l.depth, clampDepth);
    EXPECT_LT(l.temperature, 35.0);
  }

  const CliRun unchecked = RunXbt({"soundspeed", "--no-qc", broken});
  ASSERT_EQ(unchecked.status, kExitOk) << unchecked.err;
  EXPECT_EQ(unchecked.err, "");
  const auto all = CsvLevels(unchecked.out);
  ASSERT_EQ(all.size(), 800u);
  EXPECT_EQ(all.back().temperature, 35.5);

  // A clean drop loses nothing and tells nothing.
  const CliRun clean = RunXbt({"soundspeed", testing::WriteWireBreakDrop(dir / "clean.bin", 0)});
  EXPECT_EQ(clean.err, "");
  EXPECT_EQ(CsvLevels(clean.out).size(), 600u);
}

// A newer-layout EDF export of a T-5 with `rows` samples from 10 Hz sample
// `first` on, the temperature falling 0.01 degree a sample from 20, and the
// header's salinity line when `salinity` is not empty.
std::string Edf(int first, int rows, const std::string& salinity) {
  std::string text =
      "// MK21 EXPORT DATA FILE  (EDF)\r\n"
      "// Probe Information\r\n"
      "Probe Type       :  T-5\r\n"
      "Depth Coeff. 1   :  0.0\r\n"
      "Depth Coeff. 2   :  6.828\r\n"
      "Depth Coeff. 3   :  -0.00182\r\n"
      "Depth Coeff. 4   :  0.0\r\n"
      "// Launch Information\r\n"
      "Date of Launch   :  01/17/2023\r\n"
      "Time of Launch   :  21:54:24\r\n"
      "Latitude         :  33 30.75146N\r\n"
      "Longitude        :  118 47.86035W\r\n";
  if (!salinity.empty())
    text += "// Information - XBT\r\nSalinity          :  " + salinity + " ppt\r\n";
  text +=
      "// Data Fields\r\n"
      "Num Data Fields   :  3\r\n"
      "Field1            :  Time (sec)\r\n"
      "Field2            :  Depth (m)\r\n"
      "Field3            :  Temperature (\xb0" "C)\r\n"
      "// Data\r\n";
  for (int i = first; i < first + rows; ++i) {
    const double t = i / 10.0;
    char row[64];
    std::snprintf(row, sizeof row, "%.1f\t%.2f\t%.2f\r\n", t, 6.828 * t - 0.00182 * t * t,
                  20.0 - 0.01 * i);
    text += row;
  }
  return text;
}

TEST(SoundSpeed, ExportsGiveTheirSalinityAndLevelsOnlyWhereThereIsATemperature) {
  ScratchDirectory dir;
  struct Case {
    const char* name;
    int first;
    std::string salinity;
    std::vector<std::string> extra;
    double expectedSalinity;
  };
  for (const Case& c : {Case{"salty.edf", 0, "33.00", {}, 33.0},
                        Case{"plain.edf", 0, "", {}, 35.0},
                        Case{"given.edf", 0, "33.00", {"--salinity", "31"}, 31.0}}) {
    const std::string path = dir.Write(c.name, Edf(c.first, 300, c.salinity)).string();
    std::vector<std::string> args{"soundspeed"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.push_back(path);
    const CliRun run = RunXbt(args);
    ASSERT_EQ(run.status, kExitOk) << c.name << ": " << run.err;
    const auto levels = CsvLevels(run.out);
    ASSERT_EQ(levels.size(), 300u) << c.name;
    for (const CsvLevel& l : levels) {
      EXPECT_EQ(l.salinity, c.expectedSalinity) << c.name;
      EXPECT_NEAR(l.speed,
                  seawater::SoundSpeedAtDepth(seawater::SoundSpeedEquation::kUnesco,
                                              c.expectedSalinity, l.temperature, l.depth,
                                              33.5125243),
                  0.01)
          << c.name << " at " << l.depth;
    }
  }

  // A late start: the export's first row is sample 25, so samples 0 to 24
  // are missing and give no level.
  const std::string late = dir.Write("late.edf", Edf(25, 300, "33.00")).string();
  const CliRun run = RunXbt({"soundspeed", late});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const auto levels = CsvLevels(run.out);
  ASSERT_EQ(levels.size(), 300u);
  const double t = 2.5;
  EXPECT_NEAR(levels.front().depth, 6.828 * t - 0.00182 * t * t, 0.02);
  EXPECT_NEAR(levels.front().temperature, 19.75, 0.006);
  for (const CsvLevel& l : levels) EXPECT_FALSE(std::isnan(l.temperature));
}

// CSV writes what a drop gives: the export's launch time to the second,
// and empty position fields when it has none. A format whose header needs
// what is missing names it; --latitude, --longitude and --time give it.
TEST(SoundSpeed, ADropWithoutAPositionOrTimeWritesWhatThereIs) {
  ScratchDirectory dir;
  std::string text = Edf(0, 50, "33.00");
  const std::string placed = dir.Write("placed.edf", text).string();
  for (const char* line : {"Latitude         :  33 30.75146N\r\n",
                           "Longitude        :  118 47.86035W\r\n"})
    text.erase(text.find(line), std::string(line).size());
  const std::string unplaced = dir.Write("unplaced.edf", text).string();
  const std::string timeLine = "Time of Launch   :  21:54:24\r\n";
  text.erase(text.find(timeLine), timeLine.size());
  const std::string neither = dir.Write("neither.edf", text).string();

  CliRun run = RunXbt({"soundspeed", placed});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_TRUE(run.out.starts_with("Date, 2023-01-17\nTime, 21:54:24\nLatitude, 33.5125200\n"))
      << run.out;
  run = RunXbt({"soundspeed", unplaced});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_TRUE(run.out.starts_with("Date, 2023-01-17\nTime, 21:54:24\nLatitude, \nLongitude, \n"))
      << run.out;
  // The speeds take their pressure at 45 degrees.
  const auto levels = CsvLevels(run.out);
  ASSERT_EQ(levels.size(), 50u);
  EXPECT_NEAR(levels.back().speed,
              seawater::SoundSpeedAtDepth(seawater::SoundSpeedEquation::kUnesco, 33.0,
                                          levels.back().temperature, levels.back().depth, 45.0),
              0.001);
  run = RunXbt({"soundspeed", neither});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_TRUE(run.out.starts_with("Date, \nTime, \nLatitude, \nLongitude, \n")) << run.out;

  struct Case {
    std::vector<std::string> args;
    const char* says;  // empty: written
  };
  const std::vector<Case> cases = {
      {{"--format", "caris", unplaced},
       "no position: the caris header needs one (--latitude and --longitude give it)"},
      {{"--format", "sonardyne", neither}, "no date and time: the sonardyne header needs them "
                                           "(--time gives them)"},
      {{"--format", "caris", neither}, "no date, time or position: the caris header needs them "
                                       "(--time, --latitude and --longitude give them)"},
      {{"--format", "sonardyne", unplaced}, ""},
      {{"--format", "caris", "--latitude", "-9.5", "--longitude", "150.25", unplaced}, ""},
      {{"--format", "caris", "--latitude", "-9.5", "--longitude", "150.25", "--time",
        "2023-01-17T21:54", neither},
       ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"soundspeed"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    run = RunXbt(args);
    SCOPED_TRACE(args[2] + " " + args.back());
    if (*c.says == '\0') {
      EXPECT_EQ(run.status, kExitOk) << run.err;
      EXPECT_FALSE(run.out.empty());
    } else {
      EXPECT_EQ(run.status, kExitFailed);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, "xbt: " + args.back() + ": " + c.says + "\n");
    }
  }
  run = RunXbt({"soundspeed", "--format", "caris", "--latitude", "-9.5", "--longitude", "150.25",
                "--time", "2023-01-17T21:54:05", neither});
  EXPECT_NE(run.out.find("Section 2023-017 21:54:05 -09:30:00.00 150:15:00.00\r\n"),
            std::string::npos)
      << run.out;
  for (const char* time : {"2023-02-30T10:00", "2023-01-17 21:54", "2023-01-17T21:54:60",
                           "2068-01-01T00:00"})
    EXPECT_EQ(RunXbt({"soundspeed", "--time", time, neither}).status, kExitTrouble) << time;
}

TEST(SoundSpeed, OneFilePerDropNamedFromTheDrop) {
  ScratchDirectory dir;
  const std::string a = WriteDrop(dir / "T5_00001.bin", 1, 300);
  const std::string b = WriteDrop(dir / "T5_00002.bin", 2, 300);
  std::filesystem::create_directory(dir / "out");
  const CliRun run = RunXbt({"soundspeed", "--format", "caris", "--output-dir", dir / "out", a, b});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_EQ(run.out, "");
  for (const char* name : {"T5_00001.svp", "T5_00002.svp"}) {
    const std::string text = ReadFileText(dir / "out" / name);
    EXPECT_EQ(text.rfind("[SVP_VERSION_2]\r\n", 0), 0u) << name;
    EXPECT_NE(text.find("Section 2007-071 14:30:00 -33:30:44.42 151:15:00.00\r\n"),
              std::string::npos)
        << text.substr(0, 80);
  }
  const CliRun single = RunXbt({"soundspeed", "--format", "hypack", "-o", dir / "one.vel", a});
  ASSERT_EQ(single.status, kExitOk) << single.err;
  EXPECT_EQ(ReadFileText(dir / "one.vel").rfind("FTP NEW 3 -33.512", 0), 0u);
}

TEST(SoundSpeed, Refusals) {
  ScratchDirectory dir;
  const std::string a = WriteDrop(dir / "a.bin", 1, 300);
  const std::string b = WriteDrop(dir / "b.bin", 1, 300);
  const std::string before = ReadFileText(a);

  CliRun run = RunXbt({"soundspeed", a, b});
  EXPECT_EQ(run.status, kExitTrouble);
  EXPECT_NE(run.err.find("--output-dir"), std::string::npos) << run.err;

  run = RunXbt({"soundspeed", "-o", a, a});
  EXPECT_EQ(run.status, kExitTrouble);
  EXPECT_EQ(ReadFileText(a), before);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"soundspeed", "--equation", "teos", a},
        {"soundspeed", "--format", "qps", a},
        {"soundspeed", "--max-points", "1", a},
        {"soundspeed", "--thin", "-1", a},
        {"soundspeed", "--extend-to", "13000", a},
        {"soundspeed", "--salinity", "50", a}}) {
    EXPECT_EQ(RunXbt(args).status, kExitTrouble) << args[1] << " " << args[2];
  }

  const std::string notRecord = dir.Write("junk.bin", std::string("not a record"));
  run = RunXbt({"soundspeed", notRecord});
  EXPECT_NE(run.status, kExitOk);
  EXPECT_NE(run.err.find("xbt: " + notRecord + ": "), std::string::npos) << run.err;

  // Same drop name from two directories: the second is refused, not written over the first.
  std::filesystem::create_directory(dir / "x");
  std::filesystem::create_directory(dir / "out");
  const std::string twin = WriteDrop(dir / "x" / "a.bin", 1, 100);
  run = RunXbt({"soundspeed", "--output-dir", dir / "out", a, twin});
  EXPECT_EQ(run.status, kExitTrouble);
  EXPECT_NE(run.err.find("already written"), std::string::npos) << run.err;
  EXPECT_EQ(CsvLevels(ReadFileText(dir / "out" / "a.csv")).size(), 300u);
}

// A record names no salinity: the climatology's at each level's depth, the
// entry transient from the first good level, and below the drop the
// climatology, each said in the header of a format that has comments.
TEST(SoundSpeed, FromTheBackground) {
  if (!std::filesystem::exists(std::filesystem::path(XBT_CLIMATOLOGY_DIR) / "etopo5.cdf"))
    GTEST_SKIP() << "no ferret-datasets in " << XBT_CLIMATOLOGY_DIR;
  ScratchDirectory dir;
  // The test drops' position lies on the shelf off Sydney, and their water
  // below the thermocline is of one temperature: this drop is in the deep
  // Tasman Sea and cools on below.
  XbtReport report;
  testing::FillDrop(report, 0);
  report.SetLongitude(153.5);
  for (int i = 0; i < 600; ++i)
    report.AddTemperature(24.0f - 8.0f * std::tanh((i - 300) / 60.0f) - 0.004f * i);
  bool ok = false;
  report.SetUniqueTag(report.ComputeUniqueTag(&ok));
  const std::string record = testing::WriteRecord(report, 1, dir / "drop.bin");
  const CliRun run = RunXbt({"soundspeed", "--climatology", XBT_CLIMATOLOGY_DIR, "--extend-to",
                             "3000", record});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const auto levels = CsvLevels(run.out);
  ASSERT_GT(levels.size(), 600u);
  // The Tasman Sea: 35.6 at the surface, fresher at depth, never the 35 of old.
  EXPECT_NEAR(levels[10].salinity, 35.6, 0.2);
  EXPECT_LT(levels[599].salinity, levels[10].salinity);
  // The surface layer reads the first good level.
  EXPECT_EQ(levels[0].temperature, levels[6].temperature);
  EXPECT_LT(levels[5].depth, 3.6);
  // Below the drop: the climatology's standard depths, down to 3000 m.
  EXPECT_EQ(levels[600].depth, 400);
  EXPECT_EQ(levels.back().depth, 3000);
  EXPECT_LT(levels.back().temperature, 3.0);
  EXPECT_LT(levels.back().speed, 1510.0);

  const CliRun unb = RunXbt({"soundspeed", "--climatology", XBT_CLIMATOLOGY_DIR, "--format",
                             "unb", "--extend-to", "floor", record});
  ASSERT_EQ(unb.status, kExitOk) << unb.err;
  EXPECT_NE(unb.out.find("# salinity from the Levitus (1982) annual climatology\n"),
            std::string::npos);
  EXPECT_NE(unb.out.find("# surface layer (6 levels above "), std::string::npos);
  EXPECT_NE(unb.out.find("# below the deepest level: the Levitus (1982) annual climatology\n"),
            std::string::npos);

  // A salinity asked for still holds for every level; words that are none
  // are a usage error.
  const auto fixed = CsvLevels(
      RunXbt({"soundspeed", "--climatology", XBT_CLIMATOLOGY_DIR, "--salinity", "34", record}).out);
  ASSERT_FALSE(fixed.empty());
  EXPECT_EQ(fixed[100].salinity, 34.0);
  EXPECT_EQ(RunXbt({"soundspeed", "--salinity", "salty", record}).status, kExitTrouble);
  EXPECT_EQ(RunXbt({"soundspeed", "--extend-to", "deep", record}).status, kExitTrouble);
}

struct UnbLevel {
  double depth, speed, temperature, salinity;
};

// The levels of a UNB file, after its header.
std::vector<UnbLevel> UnbLevels(const std::string& text) {
  std::vector<UnbLevel> levels;
  std::istringstream in(text.substr(text.find("# index depth speed temperature salinity\n")));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    UnbLevel l{};
    int index = 0;
    if (std::sscanf(line.c_str(), "%d %lf %lf %lf %lf", &index, &l.depth, &l.speed,
                    &l.temperature, &l.salinity) == 5)
      levels.push_back(l);
  }
  return levels;
}

// A WOD cast that carries salinity, one level without: each level's own
// salinity, the one asked for (or 35) only where the cast gives none, as
// the UNB header says.
TEST(SoundSpeed, ACastsOwnSalinityAtEachLevel) {
  Cast cast;
  cast.meta.time = {1990, 6, 1, 12, 0, 0.0};
  cast.meta.latitude = -30.0;
  cast.meta.longitude = 150.0;
  cast.meta.wodProbeType = 4;  // a CTD
  cast.levels.depth = {0, 10, 20, 50, 100};
  cast.levels.temperature = {20.0, 19.5, 18.0, 15.0, 12.0};
  cast.levels.salinity = {35.1, 35.2, kNoValue, 34.9, 34.8};
  std::string text, reason;
  std::vector<std::string> notes;
  ASSERT_TRUE(wod::AppendWodCast(cast, text, notes, reason)) << reason;
  ScratchDirectory dir;
  const std::string path = dir.Write("ctd.dat", text).string();

  struct Case {
    std::vector<std::string> options;
    double elsewhere;  // the salinity of the level without one
    const char* note;
  };
  for (const Case& c :
       {Case{{}, 35.0, "# salinity: the cast's own at 4 of 5 levels, 35 at the others\n"},
        Case{{"--salinity", "33"}, 33.0,
             "# salinity: the cast's own at 4 of 5 levels, 33 (given) at the others\n"}}) {
    std::vector<std::string> args = {"soundspeed", "--no-qc", "--climatology", "none",
                                     "--format", "unb"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(path);
    const CliRun run = RunXbt(args);
    ASSERT_EQ(run.status, kExitOk) << run.err;
    EXPECT_NE(run.out.find(c.note), std::string::npos) << run.out;
    const std::vector<UnbLevel> levels = UnbLevels(run.out);
    ASSERT_EQ(levels.size(), 5u);
    for (std::size_t i = 0; i < levels.size(); ++i) {
      const double salinity = std::isnan(cast.levels.salinity[i]) ? c.elsewhere
                                                                  : cast.levels.salinity[i];
      EXPECT_EQ(levels[i].salinity, salinity) << i;
      // UNB prints to 1e-3; the speed moves by less than 0.01 m/s over that.
      EXPECT_NEAR(levels[i].speed,
                  seawater::SoundSpeedAtDepth(seawater::SoundSpeedEquation::kUnesco, salinity,
                                              levels[i].temperature, levels[i].depth, -30.0),
                  0.01)
          << i;
    }
  }

  // Salinity at every level: the cast's alone.
  cast.levels.salinity[2] = 35.0;
  text.clear();
  ASSERT_TRUE(wod::AppendWodCast(cast, text, notes, reason)) << reason;
  const std::string whole = dir.Write("whole.dat", text).string();
  const CliRun run = RunXbt({"soundspeed", "--no-qc", "--climatology", "none", "--salinity",
                             "30", "--format", "unb", whole});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  EXPECT_NE(run.out.find("# salinity: the cast's own at every level\n"), std::string::npos)
      << run.out;
  for (const UnbLevel& l : UnbLevels(run.out)) EXPECT_GT(l.salinity, 34.0);
}

}  // namespace
}  // namespace xbt::tools
