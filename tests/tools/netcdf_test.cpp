// xbt netcdf and the netCDF inputs: a cruise of three drops read back with
// the netCDF library, the CF rules a profile checker enforces, the header
// against a committed CDL, sound speed in both layouts, records that come
// back byte for byte, MQNC files
// with their expert flags and history, and files that are no such thing.
#include <gtest/gtest.h>
#include <netcdf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "tests/codec/record_testing.h"
#include "tests/tools/cli_testing.h"
#include "tests/tools/drop_records.h"
#include "tests/tools/record_files.h"
#include "seawater/profile_speed.h"
#include "formats/netcdf/netcdf_layout.h"
#include "formats/netcdf/netcdf_reader.h"

namespace xbt::tools {

using netcdf::NetcdfProfile;
using netcdf::LevelsOf;
using netcdf::CruiseWriter;
using netcdf::ReadNetcdfProfiles;
namespace {

using nlohmann::json;

// ---- fixtures -------------------------------------------------------------------

// Writes `report` as WriteRecord does, its unique tag first made that of its
// samples, so that the record is sound after the fixture changed it.
std::string WriteTagged(XbtReport& report, int type, const std::string& path) {
  bool ok = false;
  report.SetUniqueTag(report.ComputeUniqueTag(&ok));
  return xbt::testing::WriteRecord(report, type, path);
}

// Three drops: 600 samples with sample 40 missing and the ship's heading and
// speed; a late start, its first 25 samples missing, with heading and speed;
// and 300 samples of a report without heading and speed.
std::vector<std::string> ThreeDrops(const ScratchDir& dir) {
  std::vector<std::string> files;
  {
    XbtReport report;
    xbt::testing::FillDrop(report, 600, 40);
    testing::InsertHeadingAndSpeed(report, 135, 512);
    files.push_back(WriteTagged(report, 1, dir.Path("missing_sample.bin")));
  }
  {
    XbtReport report;
    xbt::testing::FillDrop(report, 0);
    report.SetCallSign("LATE1");
    for (int i = 0; i < 400; ++i) report.AddTemperature(i < 25 ? 40.0f : 20.0f - 0.01f * static_cast<float>(i));
    testing::InsertHeadingAndSpeed(report, 10, 100);
    files.push_back(WriteTagged(report, 1, dir.Path("late_start.bin")));
  }
  {
    XbtReport report;
    xbt::testing::FillDrop(report, 300);
    report.SetLatitude(-0.00001);  // just south of the equator
    files.push_back(WriteTagged(report, 1, dir.Path("no_heading.bin")));
  }
  return files;
}

// A small netCDF reader for the assertions: the library's answers, or a
// failed expectation.
struct Nc {
  int id = -1;
  explicit Nc(const std::string& path) { EXPECT_EQ(nc_open(path.c_str(), NC_NOWRITE, &id), NC_NOERR) << path; }
  ~Nc() { if (id >= 0) nc_close(id); }
  int Var(const char* name) const {
    int v = -1;
    EXPECT_EQ(nc_inq_varid(id, name, &v), NC_NOERR) << name;
    return v;
  }
  std::size_t Dim(const char* name) const {
    int d = -1;
    std::size_t n = 0;
    EXPECT_EQ(nc_inq_dimid(id, name, &d), NC_NOERR) << name;
    nc_inq_dimlen(id, d, &n);
    return n;
  }
  std::string Text(int var, const char* name) const {
    std::size_t n = 0;
    if (nc_inq_attlen(id, var, name, &n) != NC_NOERR) return "<absent>";
    std::string text(n, '\0');
    nc_get_att_text(id, var, name, text.data());
    return text;
  }
  std::vector<double> Doubles(const char* name) const {
    const int v = Var(name);
    int rank = 0;
    int dims[NC_MAX_VAR_DIMS];
    nc_inq_var(id, v, nullptr, nullptr, &rank, dims, nullptr);
    std::size_t total = 1;
    for (int r = 0; r < rank; ++r) {
      std::size_t n = 0;
      nc_inq_dimlen(id, dims[r], &n);
      total *= n;
    }
    std::vector<double> values(total);
    EXPECT_EQ(nc_get_var_double(id, v, values.data()), NC_NOERR) << name;
    return values;
  }
  std::string Row(const char* name, std::size_t row, std::size_t length) const {
    std::string text(length, '\0');
    const std::size_t start[] = {row, 0}, count[] = {1, length};
    EXPECT_EQ(nc_get_vara_text(id, Var(name), start, count, text.data()), NC_NOERR);
    return text.substr(0, text.find('\0'));
  }
};

std::vector<std::unique_ptr<NetcdfProfile>> ReadAll(const std::string& path) {
  std::vector<std::unique_ptr<NetcdfProfile>> profiles;
  std::string reason;
  EXPECT_TRUE(ReadNetcdfProfiles(
      path,
      [&](NetcdfProfile& p) {
        profiles.push_back(std::make_unique<NetcdfProfile>(std::move(p)));
        return true;
      },
      reason))
      << reason;
  return profiles;
}

Bytes Packed(XbtReport& report, int type) { return CopyRecord(report.Pack(type)); }

std::string Ncdump(const std::string& args) {
  std::string text;
  if (FILE* pipe = popen(("ncdump " + args + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// ---- the cruise -------------------------------------------------------------------

TEST(NetcdfCruise, ThreeDropsReadBackWithTheLibrary) {
  const ScratchDir dir;
  std::vector<std::string> files = ThreeDrops(dir);
  const std::string out = dir.Path("cruise.nc");
  std::vector<std::string> args = {"netcdf", "-o", out};
  args.insert(args.end(), files.begin(), files.end());
  const CliRun run = RunXbt(args);
  ASSERT_EQ(run.status, kExitOk) << run.err;

  const Nc nc(out);
  EXPECT_EQ(nc.Dim("profile"), 3u);
  EXPECT_EQ(nc.Dim("obs"), 600u + 400u + 300u);
  EXPECT_EQ(nc.Doubles("rowSize"), (std::vector<double>{600, 400, 300}));
  EXPECT_EQ(nc.Row("call_sign", 1, 9), "LATE1");
  EXPECT_EQ(nc.Row("ship_name", 2, 30), "TEST SHIP");
  // 2007-03-12 14:30 UTC.
  EXPECT_EQ(nc.Doubles("time"), (std::vector<double>(3, 1173709800.0)));
  EXPECT_EQ(nc.Doubles("lat")[2], -0.00001);
  EXPECT_EQ(nc.Doubles("lon")[0], 151.25);
  EXPECT_EQ(nc.Doubles("instrument_type"), (std::vector<double>(3, 52)));
  EXPECT_EQ(nc.Row("instrument_name", 0, 64), "Sippican Deep Blue");
  EXPECT_EQ(nc.Doubles("fall_rate_a")[0], 6.691);
  EXPECT_EQ(nc.Doubles("recorder_type")[1], 6);
  EXPECT_EQ(nc.Doubles("imo_number")[0], 9123456);
  EXPECT_EQ(nc.Doubles("ship_heading"), (std::vector<double>{135, 10, NC_FILL_INT}));
  EXPECT_EQ(nc.Doubles("ship_speed")[0], 5.12);
  EXPECT_EQ(nc.Doubles("ship_speed")[2], NC_FILL_DOUBLE);
  EXPECT_EQ(nc.Doubles("wind_speed")[0], 5.1);  // 10 knots, stored in tenths of m/s

  const std::vector<double> temperature = nc.Doubles("temperature");
  const std::vector<double> depth = nc.Doubles("depth");
  const std::vector<double> flags = nc.Doubles("temperature_qc");
  EXPECT_EQ(temperature[40], NC_FILL_FLOAT);                 // the missing sample
  EXPECT_NE(temperature[39], NC_FILL_FLOAT);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(temperature[600 + i], NC_FILL_FLOAT) << i;
  EXPECT_FLOAT_EQ(temperature[625], 19.75f);
  EXPECT_EQ(depth[0], 0.0);
  EXPECT_FLOAT_EQ(depth[1], 0.67f);  // 6.691 m/s for a tenth of a second
  EXPECT_EQ(depth[600], 0.0);        // each drop starts again at the surface
  // The automatic quality control's flags: the probe's entry into the water,
  // missing samples, and good levels below.
  EXPECT_EQ(flags[0], 3);
  EXPECT_EQ(flags[40], 9);
  EXPECT_EQ(flags[100], 1);
  EXPECT_EQ(flags[600], 9);
  EXPECT_EQ(flags[700], 1);
  const std::string unchecked = dir.Path("unchecked.nc");
  args[2] = unchecked;
  args.push_back("--no-qc");
  ASSERT_EQ(RunXbt(args).status, kExitOk);
  const std::vector<double> none = Nc(unchecked).Doubles("temperature_qc");
  EXPECT_EQ(none.size(), flags.size());
  EXPECT_TRUE(std::all_of(none.begin(), none.end(), [](double f) { return f == 0; }));

  EXPECT_EQ(nc.Text(NC_GLOBAL, "featureType"), "profile");
  EXPECT_EQ(nc.Text(NC_GLOBAL, "Conventions"), "CF-1.8, ACDD-1.3");
  EXPECT_EQ(nc.Text(NC_GLOBAL, "time_coverage_start"), "2007-03-12T14:30:00Z");
  EXPECT_NE(nc.Text(NC_GLOBAL, "source").find("xbt netcdf"), std::string::npos);
  EXPECT_NE(nc.Text(NC_GLOBAL, "history").find("xbt netcdf -o"), std::string::npos);
  int format = 0;
  nc_inq_format(nc.id, &format);
  EXPECT_EQ(format, NC_FORMAT_NETCDF4);
}

// The rules of CF discrete sampling geometries that a profile checker
// enforces, on the cruise file and on an archive file.
void ExpectCfProfileRules(const std::string& path, bool ragged) {
  const Nc nc(path);
  EXPECT_EQ(nc.Text(NC_GLOBAL, "featureType"), "profile");
  int vars = 0;
  nc_inq_nvars(nc.id, &vars);
  int roles = 0;
  for (int v = 0; v < vars; ++v) {
    char name[NC_MAX_NAME + 1] = {};
    int rank = 0;
    int dims[NC_MAX_VAR_DIMS];
    nc_type type;
    nc_inq_var(nc.id, v, name, &type, &rank, dims, nullptr);
    const std::string var = name;
    if (nc.Text(v, "cf_role") != "<absent>") {
      ++roles;
      EXPECT_EQ(nc.Text(v, "cf_role"), "profile_id") << var;
    }
    // Units that udunits parses (udunits2 exits 1 on a unit it does not know).
    const std::string units = nc.Text(v, "units");
    if (units != "<absent>") {
      const std::string parse = "udunits2 -H '" + units + "' -W '' </dev/null >/dev/null 2>&1";
      EXPECT_EQ(std::system(parse.c_str()), 0) << var << " " << units;
    }
    // Every data variable names its coordinates.
    const bool coordinate = var == "time" || var == "lat" || var == "lon" || var == "depth" ||
                            var == "z" || var == "rowSize" || var == "profile_id" || var == "crs";
    if (!coordinate) {
      EXPECT_NE(nc.Text(v, "coordinates"), "<absent>") << var;
    }
    if (nc.Text(v, "flag_meanings") != "<absent>") {
      std::size_t count = 0;
      nc_inq_attlen(nc.id, v, "flag_values", &count);
      std::istringstream words(nc.Text(v, "flag_meanings"));
      std::size_t meanings = 0;
      for (std::string word; words >> word;) ++meanings;
      EXPECT_EQ(count, meanings) << var;
      nc_type flagType;
      nc_inq_atttype(nc.id, v, "flag_values", &flagType);
      EXPECT_EQ(flagType, type) << var;
    }
  }
  EXPECT_EQ(roles, 1);
  if (ragged) {
    EXPECT_EQ(nc.Text(nc.Var("rowSize"), "sample_dimension"), "obs");
    const std::vector<double> rows = nc.Doubles("rowSize");
    EXPECT_EQ(std::accumulate(rows.begin(), rows.end(), 0.0), static_cast<double>(nc.Dim("obs")));
  } else {
    EXPECT_EQ(nc.Text(NC_GLOBAL, "ncei_template_version"),
              "NCEI_NetCDF_Profile_Orthogonal_Template_v2.0");
    EXPECT_EQ(nc.Text(NC_GLOBAL, "cdm_data_type"), "Station");
    EXPECT_EQ(nc.Dim("profile"), 1u);
  }
  for (const char* attribute : {"title", "summary", "Conventions", "date_created", "source",
                                "history", "geospatial_lat_min", "geospatial_vertical_max",
                                "time_coverage_end"}) {
    std::size_t n = 0;
    EXPECT_EQ(nc_inq_attlen(nc.id, NC_GLOBAL, attribute, &n), NC_NOERR) << attribute;
  }
}

TEST(NetcdfCruise, FollowsTheCfProfileRules) {
  const ScratchDir dir;
  std::vector<std::string> args = {"netcdf", "-o", dir.Path("cruise.nc")};
  for (const std::string& file : ThreeDrops(dir)) args.push_back(file);
  ASSERT_EQ(RunXbt(args).status, kExitOk);
  ExpectCfProfileRules(dir.Path("cruise.nc"), true);

  ASSERT_EQ(RunXbt({"netcdf", "--per-profile", "--output-dir", dir.Path(""), dir.Path("no_heading.bin")}).status,
            kExitOk);
  ExpectCfProfileRules(dir.Path("XBT_ABCD1_20070312T143000Z.nc"), false);
}

// Every level's sound_speed against UNESCO 1983 at `salinity` and the
// profile's latitude from the file's own depth and temperature; the fill
// value exactly where there is no temperature. `rows` gives the profiles'
// level counts (one profile for the orthogonal layout).
void ExpectSoundSpeeds(const Nc& nc, const char* depthName, const std::vector<double>& rows,
                       const std::vector<double>& salinity) {
  const int var = nc.Var("sound_speed");
  EXPECT_EQ(nc.Text(var, "standard_name"), "speed_of_sound_in_sea_water");
  EXPECT_EQ(nc.Text(var, "units"), "m s-1");
  float fill = 0;
  EXPECT_EQ(nc_get_att_float(nc.id, var, "_FillValue", &fill), NC_NOERR);
  EXPECT_EQ(fill, NC_FILL_FLOAT);
  const std::vector<double> speed = nc.Doubles("sound_speed");
  const std::vector<double> temperature = nc.Doubles("temperature");
  const std::vector<double> depth = nc.Doubles(depthName);
  const std::vector<double> lat = nc.Doubles("lat");
  ASSERT_EQ(speed.size(), temperature.size());
  std::size_t at = 0, filled = 0;
  for (std::size_t p = 0; p < rows.size(); ++p)
    for (std::size_t i = 0; i < static_cast<std::size_t>(rows[p]); ++i, ++at) {
      if (temperature[at] == NC_FILL_FLOAT) {
        EXPECT_EQ(speed[at], NC_FILL_FLOAT) << at;
        ++filled;
        continue;
      }
      EXPECT_NEAR(speed[at],
                  seawater::SoundSpeedAtDepth(seawater::SoundSpeedEquation::kUnesco, salinity[p],
                                              temperature[at], depth[at], lat[p]),
                  0.001)
          << "profile " << p << " level " << i;
    }
  EXPECT_EQ(at, speed.size());
  EXPECT_EQ(filled, static_cast<std::size_t>(
                        std::count(temperature.begin(), temperature.end(), NC_FILL_FLOAT)));
}

TEST(NetcdfSoundSpeed, BothLayoutsCarryTheSurveyDefaultWithTheExportsSalinity) {
  const ScratchDir dir;
  std::vector<std::string> args = {"netcdf", "--sound-speed", "-o", dir.Path("cruise.nc")};
  for (const std::string& file : ThreeDrops(dir)) args.push_back(file);
  // An EDF export whose header states 33.00 ppt, with missing temperatures.
  args.push_back(xbt::testing::FixturePath("converter/edf/newer_t5.edf"));
  CliRun run = RunXbt(args);
  ASSERT_EQ(run.status, kExitOk) << run.err;
  {
    const Nc nc(dir.Path("cruise.nc"));
    const std::vector<double> rows = nc.Doubles("rowSize");
    ASSERT_EQ(rows.size(), 4u);
    ExpectSoundSpeeds(nc, "depth", rows, {35, 35, 35, 33});
    EXPECT_NE(nc.Text(NC_GLOBAL, "history").find("--sound-speed"), std::string::npos);
  }
  ExpectCfProfileRules(dir.Path("cruise.nc"), true);
  EXPECT_EQ(ReadAll(dir.Path("cruise.nc")).size(), 4u);

  // Without the option there is no such variable.
  ASSERT_EQ(RunXbt({"netcdf", "-o", dir.Path("plain.nc"), dir.Path("late_start.bin")}).status,
            kExitOk);
  int var = -1;
  EXPECT_EQ(nc_inq_varid(Nc(dir.Path("plain.nc")).id, "sound_speed", &var), NC_ENOTVAR);

  std::filesystem::create_directory(dir.Path("out"));
  run = RunXbt({"netcdf", "--sound-speed", "--per-profile", "--output-dir", dir.Path("out"),
                dir.Path("late_start.bin")});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const std::string archive = dir.Path("out") + "/XBT_LATE1_20070312T143000Z.nc";
  {
    const Nc nc(archive);
    ExpectSoundSpeeds(nc, "z", {static_cast<double>(nc.Dim("z"))}, {35});
    EXPECT_EQ(nc.Dim("z"), 400u);
  }
  ExpectCfProfileRules(archive, false);
}

// The launch second of an export (EDF 21:54:24, the .prf layout's 22 07 48)
// is kept in both layouts and read back; a record holds minutes only.
TEST(NetcdfCruise, LaunchSecondsOfAnExportAreKept) {
  const ScratchDir dir;
  const std::string edf = xbt::testing::FixturePath("converter/edf/newer_t5.edf");
  const std::string prf = ExamplePath("T7_00102.prf");
  const std::string record = dir.Write("T7_00102.bin", ExampleRecord("T7_00102.prf"));
  const std::string cruise = dir.Path("cruise.nc");
  const CliRun run = RunXbt({"netcdf", "--call-sign", "KXYZ9", "-o", cruise, edf, prf, record});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  // 2023-01-17 21:54:24 and 2024-03-21 22:07:48 UTC; the record's 22:07.
  const std::vector<double> expected = {1673992464.0, 1711058868.0, 1711058820.0};
  EXPECT_EQ(Nc(cruise).Doubles("time"), expected);
  std::istringstream lines(RunXbt({"dump", "--json", cruise}).out);
  for (const int second : {24, 48, 0}) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(json::parse(line)["launchSecond"], second);
  }
  // dump of the inputs themselves: the exports' seconds, none for the record.
  EXPECT_EQ(json::parse(RunXbt({"dump", "--json", edf}).out)["launchSecond"], 24);
  EXPECT_EQ(json::parse(RunXbt({"dump", "--json", record}).out)["launchSecond"], nullptr);
  // Written again from the cruise, and one file per drop.
  ASSERT_EQ(RunXbt({"netcdf", "-o", dir.Path("again.nc"), cruise}).status, kExitOk);
  EXPECT_EQ(Nc(dir.Path("again.nc")).Doubles("time"), expected);
  std::filesystem::create_directory(dir.Path("out"));
  ASSERT_EQ(RunXbt({"netcdf", "--per-profile", "--output-dir", dir.Path("out"), edf}).status,
            kExitOk);
  const Nc archive(dir.Path("out") + "/XBT_UNKNOWN_20230117T215400Z.nc");
  EXPECT_EQ(archive.Doubles("time"), std::vector<double>{1673992464.0});
  EXPECT_EQ(archive.Text(NC_GLOBAL, "time_coverage_start"), "2023-01-17T21:54:24Z");
}

// A drop writes fill where it has no value: the fall-rate coefficients of a
// probe without an equation (never its table's -1), and every sound speed of
// a drop without a latitude; profile_id is the tag in upper-case hex.
TEST(NetcdfCruise, FillWhereADropHasNoValueAndTheTagInCapitals) {
  const ScratchDir dir;
  XbtReport axbt;
  xbt::testing::FillDrop(axbt, 100, -1, /*TSK AXBT*/ 261);
  const std::string record = WriteTagged(axbt, 1, dir.Path("axbt.bin"));
  char tag[16];
  std::snprintf(tag, sizeof tag, "%08X", static_cast<unsigned>(axbt.GetUniqueTag()));
  ASSERT_NE(std::string(tag).find_first_of("ABCDEF"), std::string::npos) << tag;
  std::string text =
      xbt::testing::ReadFileText(xbt::testing::FixturePath("converter/edf/newer_t5.edf"));
  for (const char* position : {"33 30.75146N", "118 47.86035W"})
    text.erase(text.find(position), std::string(position).size());
  const std::string unplaced = dir.Write("unplaced.edf", text);
  const std::string cruise = dir.Path("cruise.nc");
  const CliRun run =
      RunXbt({"netcdf", "--sound-speed", "--call-sign", "KXYZ9", "-o", cruise, record, unplaced});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const Nc nc(cruise);
  EXPECT_EQ(nc.Doubles("fall_rate_a")[0], NC_FILL_DOUBLE);
  EXPECT_EQ(nc.Doubles("fall_rate_b")[0], NC_FILL_DOUBLE);
  EXPECT_EQ(nc.Doubles("fall_rate_a")[1], 6.828);
  EXPECT_EQ(nc.Row("profile_id", 0, 8), tag);
  EXPECT_EQ(nc.Doubles("lat")[1], NC_FILL_DOUBLE);
  const std::vector<double> rows = nc.Doubles("rowSize");
  const std::vector<double> speeds = nc.Doubles("sound_speed");
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(speeds.size(), static_cast<std::size_t>(rows[0] + rows[1]));
  for (std::size_t i = static_cast<std::size_t>(rows[0]); i < speeds.size(); ++i)
    EXPECT_EQ(speeds[i], static_cast<double>(NC_FILL_FLOAT)) << i;
}

// A cruise whose last step fails, or that no drop could go into, is not put
// in place, and no temporary file stays beside it.
TEST(NetcdfCruise, NothingIsPutInPlaceWhenAStepFails) {
  const ScratchDir dir;
  const std::string record = dir.Write("T7_00102.bin", ExampleRecord("T7_00102.prf"));
  const std::string empty = dir.Write("empty.bin", Bytes{});
  const auto names = [&] {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path("")))
      found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  };
  const std::vector<std::string> before = names();
  // No readable drop: no file.
  const CliRun none = RunXbt({"netcdf", "-o", dir.Path("none.nc"), empty});
  EXPECT_EQ(none.status, kExitFailed);
  EXPECT_NE(none.err.find("not written: no drop could be read"), std::string::npos) << none.err;
  EXPECT_EQ(names(), before);
  // The last step, putting the file in place, fails: a directory stands there.
  std::filesystem::create_directory(dir.Path("taken.nc"));
  const std::vector<std::string> withDirectory = names();
  const CliRun taken = RunXbt({"netcdf", "-o", dir.Path("taken.nc"), record});
  EXPECT_EQ(taken.status, kExitTrouble);
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("taken.nc")));
  EXPECT_EQ(names(), withDirectory);
  // An archive file that cannot be written is not placed either.
  std::filesystem::create_directory(dir.Path("out"));
  const std::string noFall = xbt::testing::WriteDrop(dir.Path("c.bin"), 1, 100, -1, 852);
  EXPECT_EQ(RunXbt({"netcdf", "--per-profile", "--output-dir", dir.Path("out"), noFall}).status,
            kExitFailed);
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path("out")));
}

// A netCDF file of a known layout that holds no drop fails every command
// that reads drops.
TEST(NetcdfInput, AFileWithoutDropsFailsEveryCommand) {
  const ScratchDir dir;
  const std::string path = dir.Path("empty_cruise.nc");
  {
    CruiseWriter writer;
    std::string reason;
    ASSERT_TRUE(writer.Open(path, {"test", "2027-01-04T00:00:00Z"}, reason)) << reason;
    ASSERT_TRUE(writer.Finish(reason)) << reason;
  }
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"dump", path},
           {"profile", path},
           {"qc", path},
           {"bathy", path},
           {"plot", "-o", dir.Path("out.svg"), path},
           {"bufr", "-o", dir.Path("out.bufr"), path},
           {"netcdf", "-o", dir.Path("out.nc"), path}}) {
    const CliRun run = RunXbt(args);
    EXPECT_EQ(run.status, kExitFailed) << args[0] << ": " << run.err;
    EXPECT_NE(run.err.find("xbt: " + path + ": no drops in the file"), std::string::npos)
        << args[0] << ": " << run.err;
  }
}

TEST(NetcdfCruise, HeaderMatchesTheCommittedCdl) {
  const ScratchDir dir;
  const std::string path = dir.Path("cruise.nc");
  CruiseWriter writer;
  std::string reason;
  ASSERT_TRUE(writer.Open(path, {"xbt netcdf -o cruise.nc missing_sample.bin", "2026-01-01T00:00:00Z"}, reason))
      << reason;
  XbtReport report;
  xbt::testing::FillDrop(report, 600, 40);
  ASSERT_TRUE(writer.Add(report, LevelsOf(report), reason));
  ASSERT_TRUE(writer.Finish(reason)) << reason;
  std::string header = Ncdump("-h " + path);
  ExpectGolden(header, "tools/golden/netcdf_cruise_header.cdl");
}

TEST(NetcdfCruise, DropsAcrossBlocksKeepTheirOwnLevels) {
  const ScratchDir dir;
  const std::string path = dir.Path("many.nc");
  CruiseWriter writer;
  std::string reason;
  ASSERT_TRUE(writer.Open(path, {"test", "2026-01-01T00:00:00Z"}, reason)) << reason;
  constexpr int kDrops = 2100;  // two whole blocks of drops and part of a third
  std::vector<double> latitudes;
  for (int k = 0; k < kDrops; ++k) {
    XbtReport report;
    xbt::testing::FillDrop(report, 0);
    report.SetLatitude(-0.001 * k);
    latitudes.push_back(report.GetLatitude());
    for (int i = 0; i < 5 + k % 7; ++i) report.AddTemperature(static_cast<float>(k % 30) + 0.01f * static_cast<float>(i));
    ASSERT_TRUE(writer.Add(report, LevelsOf(report), reason)) << reason;
  }
  ASSERT_TRUE(writer.Finish(reason)) << reason;
  const auto profiles = ReadAll(path);
  ASSERT_EQ(profiles.size(), static_cast<std::size_t>(kDrops));
  for (int k = 0; k < kDrops; ++k) {
    const NetcdfProfile& p = *profiles[static_cast<std::size_t>(k)];
    ASSERT_EQ(p.levels.temperature.size(), static_cast<std::size_t>(5 + k % 7)) << k;
    EXPECT_FLOAT_EQ(static_cast<float>(p.levels.temperature.back()), static_cast<float>(k % 30) + 0.01f * static_cast<float>(4 + k % 7)) << k;
    EXPECT_EQ(p.report->GetLatitude(), latitudes[static_cast<std::size_t>(k)]) << k;
  }
}

// ---- round trips --------------------------------------------------------------------

TEST(NetcdfRoundTrip, EveryRecordFormComesBackByteForByte) {
  const ScratchDir dir;
  struct Case {
    const char* name;
    int type;
    bool heading;
  };
  for (const Case& c : {Case{"samples", 1, false}, Case{"samples_heading", 1, true},
                        Case{"levels", 2, false}, Case{"points", 3, true}}) {
    XbtReport report;
    xbt::testing::FillDrop(report, 900, 77);
    testing::FillEveryElement(report);  // every element set (and three more samples)
    if (c.heading) testing::InsertHeadingAndSpeed(report, 359, 8190 - 1);
    const std::string record = WriteTagged(report, c.type, dir.Path(std::string(c.name) + ".bin"));
    const Bytes original = ReadBytesOf(record);
    ASSERT_FALSE(original.empty()) << c.name;

    for (const bool perProfile : {false, true}) {
      const std::string out = perProfile ? dir.Path(std::string(c.name) + "_archive") : dir.Path(std::string(c.name) + ".nc");
      if (perProfile) std::filesystem::create_directory(out);
      const CliRun run = perProfile ? RunXbt({"netcdf", "--per-profile", "--output-dir", out, record})
                                    : RunXbt({"netcdf", "-o", out, record});
      ASSERT_EQ(run.status, kExitOk) << c.name << run.err;
      const std::string file = perProfile ? out + "/XBT_KXYZ9_20070312T143000Z.nc" : out;
      auto profiles = ReadAll(file);
      ASSERT_EQ(profiles.size(), 1u) << c.name;
      EXPECT_EQ(Packed(*profiles[0]->report, c.type), original) << c.name << (perProfile ? " archive" : " cruise");
    }
  }
}

TEST(NetcdfRoundTrip, ExampleDropsKeepTheirValuesThroughACruise) {
  const ScratchDir dir;
  const std::vector<std::string> records = xbt::testing::ConvertExamples(dir);
  ASSERT_FALSE(records.empty());
  std::vector<std::string> args = {"netcdf", "-o", dir.Path("cruise.nc")};
  args.insert(args.end(), records.begin(), records.end());
  ASSERT_EQ(RunXbt(args).status, kExitOk);
  auto profiles = ReadAll(dir.Path("cruise.nc"));
  ASSERT_EQ(profiles.size(), records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    auto report = std::make_unique<XbtReport>();
    const Bytes original = ReadBytesOf(records[i]);
    ASSERT_TRUE(report->Unpack({static_cast<std::int32_t>(original.size()), original.data()}));
    EXPECT_EQ(Packed(*profiles[i]->report, report->GetTypeOfData()), original) << records[i];
  }
  // dump --json of the cruise shows each drop as dump --json of its record.
  std::istringstream cruise(RunXbt({"dump", "--json", dir.Path("cruise.nc")}).out);
  for (const std::string& record : records) {
    std::string line;
    ASSERT_TRUE(std::getline(cruise, line));
    const json fromCruise = json::parse(line);
    const json fromRecord = json::parse(RunXbt({"dump", "--json", record}).out);
    // The file holds the time to the second, a record to the minute.
    EXPECT_EQ(fromRecord["launchSecond"], nullptr);
    EXPECT_EQ(fromCruise["launchSecond"], 0);
    for (const auto& [key, value] : fromRecord.items())
      if (key != "file" && key != "tagValid" && key != "launchSecond") {
        EXPECT_EQ(fromCruise[key], value) << record << " " << key;
      }
  }
}

TEST(NetcdfPerProfile, ADropOfTheSameNameNeverReplacesAnother) {
  const ScratchDir dir;
  const std::string a = xbt::testing::WriteDrop(dir.Path("a.bin"), 1, 600);
  const std::string b = xbt::testing::WriteDrop(dir.Path("b.bin"), 1, 500);
  std::filesystem::create_directory(dir.Path("out"));
  const CliRun run = RunXbt({"netcdf", "--per-profile", "--output-dir", dir.Path("out"), a, b});
  EXPECT_EQ(run.status, kExitOk) << run.err;
  EXPECT_NE(run.err.find("XBT_ABCD1_20070312T143000Z.nc exists; written as XBT_ABCD1_20070312T143000Z-2.nc"),
            std::string::npos) << run.err;
  const auto first = ReadAll(dir.Path("out/XBT_ABCD1_20070312T143000Z.nc"));
  const auto second = ReadAll(dir.Path("out/XBT_ABCD1_20070312T143000Z-2.nc"));
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(first[0]->levels.depth.size(), 600u);
  EXPECT_EQ(second[0]->levels.depth.size(), 500u);
  // A drop without fall rate has no depths: the orthogonal template refuses it.
  const std::string noFall = xbt::testing::WriteDrop(dir.Path("c.bin"), 1, 100, -1, 852);
  const CliRun refused = RunXbt({"netcdf", "--per-profile", "--output-dir", dir.Path("out"), noFall});
  EXPECT_EQ(refused.status, kExitFailed);
  EXPECT_NE(refused.err.find("levels without depth"), std::string::npos) << refused.err;
}

// ---- MQNC -----------------------------------------------------------------------------

struct MqncWriter {
  int id = -1;
  std::map<std::string, int> dims;
  void Dim(const char* name, std::size_t n) { nc_def_dim(id, name, n, &dims[name]); }
  int Var(const char* name, nc_type type, std::vector<const char*> on) {
    std::vector<int> ids;
    for (const char* d : on) ids.push_back(dims.at(d));
    int v = -1;
    EXPECT_EQ(nc_def_var(id, name, type, static_cast<int>(ids.size()), ids.data(), &v), NC_NOERR) << name;
    return v;
  }
};

// How a test's MQNC file departs from the usual one.
struct MqncVariant {
  bool metreDepths = false;  // levels at 1, 2, 3 ... m: no 10 Hz clock
  bool libraryFill = false;  // no _FillValue: level 7 and the unused ones hold the library's fill
};

// An MQNC drop as the CSIRO/IMOS files lay it out: eight levels of a Deep
// Blue at 10 samples a second from the first tenth of a second, the first
// two removed by the expert (99.99, flag 5), hit bottom from level 6 (flag
// 4), surface codes and three history records.
std::string WriteMqnc(const ScratchDir& dir, const std::string& name, MqncVariant variant = {}) {
  const std::string path = dir.Path(name);
  MqncWriter w;
  EXPECT_EQ(nc_create(path.c_str(), NC_CLOBBER, &w.id), NC_NOERR);
  w.Dim("N_Prof", NC_UNLIMITED);
  w.Dim("Nsurfc", 30);
  w.Dim("Num_Hists", 100);
  w.Dim("time", 1);
  w.Dim("latitude", 1);
  w.Dim("longitude", 1);
  w.Dim("depth", 10);
  w.Dim("Single", 1);
  w.Dim("String_1", 1);
  w.Dim("String_2", 2);
  w.Dim("String_4", 4);
  w.Dim("String_8", 8);
  w.Dim("String_10", 10);
  w.Dim("String_16", 16);
  w.Dim("String_250", 250);
  const int date = w.Var("woce_date", NC_INT, {"Single"});
  const int clock = w.Var("woce_time", NC_INT, {"time"});
  const int lat = w.Var("latitude", NC_FLOAT, {"latitude"});
  const int lon = w.Var("longitude", NC_FLOAT, {"longitude"});
  const int hists = w.Var("Num_Hists", NC_INT, {"Single"});
  const int surfaces = w.Var("Nsurfc", NC_INT, {"Single"});
  const int post = w.Var("PostDropComments", NC_CHAR, {"String_250"});
  const int code = w.Var("SRFC_Code", NC_CHAR, {"Nsurfc", "String_4"});
  const int parm = w.Var("SRFC_Parm", NC_CHAR, {"Nsurfc", "String_10"});
  const int ident = w.Var("Ident_Code", NC_CHAR, {"Num_Hists", "String_2"});
  const int act = w.Var("Act_Code", NC_CHAR, {"Num_Hists", "String_2"});
  const int actParm = w.Var("Act_Parm", NC_CHAR, {"Num_Hists", "String_4"});
  const int aux = w.Var("Aux_ID", NC_FLOAT, {"Num_Hists"});
  const int previous = w.Var("Previous_Val", NC_CHAR, {"Num_Hists", "String_10"});
  const int severity = w.Var("Flag_severity", NC_INT, {"Num_Hists"});
  const int type = w.Var("Prof_Type", NC_CHAR, {"N_Prof", "String_16"});
  const int count = w.Var("No_Depths", NC_INT, {"N_Prof"});
  const int depth = w.Var("Depthpress", NC_FLOAT, {"N_Prof", "depth"});
  const int temp = w.Var("Profparm", NC_FLOAT, {"N_Prof", "time", "depth", "latitude", "longitude"});
  const int qc = w.Var("ProfQP", NC_CHAR, {"N_Prof", "time", "depth", "latitude", "longitude", "String_1"});
  const float fill = variant.libraryFill ? NC_FILL_FLOAT : -99.99f;
  if (!variant.libraryFill) {
    nc_put_att_float(w.id, depth, "_FillValue", NC_FLOAT, 1, &fill);
    nc_put_att_float(w.id, temp, "_FillValue", NC_FLOAT, 1, &fill);
  }
  EXPECT_EQ(nc_enddef(w.id), NC_NOERR);
  const int d = 20180314, t = 91400, nh = 3, ns = 4, levels = 8;
  const float la = -34.12468f, lo = 208.5f;  // 151.5 W as 0..360 east
  nc_put_var_int(w.id, date, &d);
  nc_put_var_int(w.id, clock, &t);
  nc_put_var_float(w.id, lat, &la);
  nc_put_var_float(w.id, lon, &lo);
  nc_put_var_int(w.id, hists, &nh);
  nc_put_var_int(w.id, surfaces, &ns);
  const std::string comment = "QC: hit bottom";
  const std::size_t c0[] = {0}, cn[] = {comment.size()};
  nc_put_vara_text(w.id, post, c0, cn, comment.data());
  const auto row = [&](int var, std::size_t r, const std::string& text) {
    const std::size_t start[] = {r, 0}, n[] = {1, text.size()};
    nc_put_vara_text(w.id, var, start, n, text.data());
  };
  const char* codes[][2] = {{"GCLL", "VLMJ"}, {"PEQ$", "052"}, {"RCT$", "72"}, {"CRC$", "cf28aeed"}};
  for (std::size_t i = 0; i < 4; ++i) {
    row(code, i, codes[i][0]);
    row(parm, i, codes[i][1]);
  }
  const char* history[][4] = {{"CS", "CS", "TEMP", "25.099"}, {"CS", "HB", "TEMP", "12.253"}, {"CS", "NG", "TEMP", ""}};
  const float auxDepth[] = {0.67f, 4.01f, 4.01f};
  const int flags[] = {0, 3, 4};
  for (std::size_t i = 0; i < 3; ++i) {
    row(ident, i, history[i][0]);
    row(act, i, history[i][1]);
    row(actParm, i, history[i][2]);
    if (*history[i][3]) row(previous, i, history[i][3]);
    const std::size_t at[] = {i};
    nc_put_var1_float(w.id, aux, at, &auxDepth[i]);
    nc_put_var1_int(w.id, severity, at, &flags[i]);
  }
  row(type, 0, "TEMP");
  const std::size_t p0[] = {0};
  nc_put_var1_int(w.id, count, p0, &levels);
  std::vector<float> depths, temps;
  std::string qcs;
  for (int i = 0; i < 10; ++i) {
    const double s = (i + 1) / 10.0;
    const double z = variant.metreDepths ? i + 1.0 : 6.691 * s - 0.00225 * s * s;
    depths.push_back(i < levels ? static_cast<float>(std::round(z * 100) / 100) : fill);
    temps.push_back(i < 2                               ? 99.99f
                    : i == 7 && variant.libraryFill     ? fill
                    : i < levels                        ? 25.0f - 0.1f * static_cast<float>(i)
                                                        : fill);
    qcs += i < 2 ? '5' : i < 5 ? '1' : i < levels ? '4' : ' ';
  }
  const std::size_t ds[] = {0, 0}, dn[] = {1, 10};
  nc_put_vara_float(w.id, depth, ds, dn, depths.data());
  const std::size_t ts[] = {0, 0, 0, 0, 0}, tn[] = {1, 1, 10, 1, 1};
  nc_put_vara_float(w.id, temp, ts, tn, temps.data());
  const std::size_t qs[] = {0, 0, 0, 0, 0, 0}, qn[] = {1, 1, 10, 1, 1, 1};
  nc_put_vara_text(w.id, qc, qs, qn, qcs.data());
  EXPECT_EQ(nc_close(w.id), NC_NOERR);
  return path;
}

TEST(Mqnc, DumpShowsTheExpertFlagsHistoryAndSurfaceCodes) {
  const ScratchDir dir;
  const std::string path = WriteMqnc(dir, "edited.nc");
  const CliRun run = RunXbt({"dump", "--json", path});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const json j = json::parse(run.out);
  EXPECT_EQ(j["layout"], "mqnc");
  EXPECT_EQ(j["callSign"], "VLMJ");
  EXPECT_EQ(j["latitude"], -34.12468);
  EXPECT_EQ(j["longitude"], -151.5);
  EXPECT_EQ(j["obsYear"], 2018);
  EXPECT_EQ(j["obsMonth"], 3);  // 20180314: March stays March
  EXPECT_EQ(j["obsDay"], 14);
  EXPECT_EQ(j["obsHour"], 9);
  EXPECT_EQ(j["obsMinute"], 14);
  EXPECT_EQ(j["launchSecond"], 0);
  EXPECT_EQ(j["instrumentType"]["code"], 52);
  EXPECT_EQ(j["recorderType"]["code"], 72);
  EXPECT_EQ(j["levels"]["temperature_qc"], json({5, 5, 1, 1, 1, 4, 4, 4}));
  EXPECT_EQ(j["levels"]["temperature_c"][0], nullptr);  // removed by the expert
  // Floats read back as the decimals written, not as their binary doubles
  // (0.67, not 0.6700000166893005).
  EXPECT_EQ(j["levels"]["temperature_c"][2], 24.8);
  EXPECT_EQ(j["levels"]["depth_m"][0], 0.67);
  EXPECT_EQ(j["levels"]["depth_m"][7], 5.35);
  EXPECT_EQ(j["surfaceCodes"]["CRC$"], "cf28aeed");
  ASSERT_EQ(j["history"].size(), 3u);
  EXPECT_EQ(j["history"][1]["action"], "HB");
  EXPECT_EQ(j["history"][1]["depth_m"], 4.01);
  EXPECT_EQ(j["history"][1]["previousValue"], "12.253");
  EXPECT_EQ(j["history"][2]["flag"], 4);
  EXPECT_EQ(j["comments"][0], "PostDropComments: QC: hit bottom");
  // The levels are the samples from a tenth of a second on: the record form
  // has the sample at launch missing before them, at the same depths.
  EXPECT_EQ(j["profile"]["type"], 1);
  ASSERT_EQ(j["profile"]["depth_m"].size(), 9u);
  EXPECT_EQ(j["profile"]["depth_m"][1], j["levels"]["depth_m"][0]);
  EXPECT_EQ(j["profile"]["temperature_c"][3], 24.8);

  const CliRun text = RunXbt({"dump", path});
  EXPECT_NE(text.out.find("  CS - - - HB TEMP 4.01 12.253 3\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("     4.01          24.50     4\n"), std::string::npos) << text.out;
}

// A level that holds the library's default fill (a file without _FillValue)
// is missing, as one at the file's own fill is.
TEST(Mqnc, ALevelAtTheLibrarysDefaultFillIsMissing) {
  const ScratchDir dir;
  const std::string path = WriteMqnc(dir, "filled.nc", {.libraryFill = true});
  const json j = json::parse(RunXbt({"dump", "--json", path}).out);
  ASSERT_EQ(j["levels"]["temperature_c"].size(), 8u);
  EXPECT_EQ(j["levels"]["temperature_c"][6], 24.4);
  EXPECT_EQ(j["levels"]["temperature_c"][7], nullptr);
  EXPECT_EQ(j["levels"]["depth_m"][7], 5.35);
}

// Depths that follow no 10 Hz clock (1, 2, 3 ... m) fit no record form: the
// drop keeps the file's own levels in a cruise.
TEST(Mqnc, LevelsOfNoTenHertzClockStayAsTheFileHasThemInACruise) {
  const ScratchDir dir;
  const std::string mqnc = WriteMqnc(dir, "metres.nc", {.metreDepths = true});
  const std::string cruise = dir.Path("cruise.nc");
  const CliRun run = RunXbt({"netcdf", "-o", cruise, mqnc});
  ASSERT_EQ(run.status, kExitOk) << run.err;
  const Nc nc(cruise);
  EXPECT_EQ(nc.Doubles("rowSize"), std::vector<double>{8});
  EXPECT_EQ(nc.Doubles("depth"), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// ---- what is no such file -------------------------------------------------------------

TEST(NetcdfInput, CorruptTruncatedAndForeignFilesAreRefusedClearly) {
  const ScratchDir dir;
  const Bytes mqnc = ReadBytesOf(WriteMqnc(dir, "whole.nc"));
  std::vector<std::string> cruiseArgs = {"netcdf", "-o", dir.Path("cruise.nc")};
  for (const std::string& f : ThreeDrops(dir)) cruiseArgs.push_back(f);
  ASSERT_EQ(RunXbt(cruiseArgs).status, kExitOk);
  const Bytes cruise = ReadBytesOf(dir.Path("cruise.nc"));
  // A netCDF file of another kind.
  int id = -1, dim = -1, var = -1;
  nc_create(dir.Path("foreign.nc").c_str(), NC_CLOBBER, &id);
  nc_def_dim(id, "x", 3, &dim);
  nc_def_var(id, "salinity", NC_FLOAT, 1, &dim, &var);
  nc_close(id);

  struct Case {
    std::string name;
    Bytes bytes;
    const char* reason;
  };
  std::vector<Case> cases = {
      {"mqnc_cut_by_4.nc", Bytes(mqnc.begin(), mqnc.end() - 4), "cut short"},
      {"mqnc_cut_in_header.nc", Bytes(mqnc.begin(), mqnc.begin() + 200), ""},
      {"classic_magic_only.nc", Bytes{'C', 'D', 'F', 1}, ""},
      {"cruise_cut_in_half.nc", Bytes(cruise.begin(), cruise.begin() + static_cast<std::ptrdiff_t>(cruise.size() / 2)), ""},
      {"hdf5_magic_then_noise.nc", Bytes{0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n', 1, 2, 3, 4, 5, 6, 7, 8}, ""},
      {"foreign.nc", ReadBytesOf(dir.Path("foreign.nc")), "netCDF file of no known layout"},
  };
  for (std::size_t at : {30u, 100u, 1000u}) {
    Bytes flipped = mqnc;
    flipped[at] ^= 0xFF;
    cases.push_back({"mqnc_flipped_" + std::to_string(at) + ".nc", flipped, ""});
  }
  for (const Case& c : cases) {
    const std::string path = dir.Write(c.name, c.bytes);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"dump", path}, {"dump", "--json", path},
          {"netcdf", "-o", dir.Path("out.nc"), path}}) {
      const CliRun run = RunXbt(args);
      EXPECT_GE(run.status, kExitOk) << c.name;
      EXPECT_LE(run.status, kExitTrouble) << c.name;
      if (run.status != kExitOk) {
        EXPECT_NE(run.err.find("xbt: " + path + ": " + c.reason), std::string::npos) << c.name << run.err;
      }
    }
  }
  // A cut that loses data is always caught, never read as zeros.
  EXPECT_EQ(RunXbt({"dump", dir.Path("mqnc_cut_by_4.nc")}).status, kExitTrouble);
  EXPECT_EQ(RunXbt({"dump", dir.Path("foreign.nc")}).status, kExitTrouble);
}

// ---- every command takes each drop of a netCDF file --------------------------------

// Lines of `text` that are JSON objects, each without its "file" key.
std::vector<json> WithoutFile(const std::string& text) {
  std::vector<json> objects;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    json object = json::parse(line);
    object.erase("file");
    objects.push_back(std::move(object));
  }
  return objects;
}

TEST(NetcdfInput, EachDropOfACruiseIsWhatItsRecordGives) {
  const ScratchDir dir;
  const std::vector<std::string> records = xbt::testing::ConvertExamples(dir);
  ASSERT_GE(records.size(), 2u);
  const std::string cruise = dir.Path("cruise.nc");
  std::vector<std::string> args = {"netcdf", "-o", cruise};
  args.insert(args.end(), records.begin(), records.end());
  ASSERT_EQ(RunXbt(args).status, kExitOk);

  std::string profiles, bathy;
  std::vector<json> qc;
  int bathyStatus = kExitOk, qcStatus = kExitOk;
  for (std::size_t i = 0; i < records.size(); ++i) {
    profiles += (i == 0 ? "file: " : "\nfile: ") + cruise + "#" + std::to_string(i + 1) + "\n" +
                RunXbt({"profile", "--csv", records[i]}).out;
    const CliRun b = RunXbt({"bathy", records[i]});
    bathy += b.out;
    bathyStatus = std::max(bathyStatus, b.status);
    const CliRun q = RunXbt({"qc", "--json", records[i]});
    for (json& object : WithoutFile(q.out)) qc.push_back(std::move(object));
    qcStatus = std::max(qcStatus, q.status);
    EXPECT_EQ(json::parse(q.out)["file"], records[i]);
  }
  const CliRun p = RunXbt({"profile", "--csv", cruise});
  EXPECT_EQ(p.status, kExitOk) << p.err;
  EXPECT_EQ(p.out, profiles);
  ASSERT_NE(bathy.find("JJVV"), std::string::npos);
  const CliRun b = RunXbt({"bathy", cruise});
  EXPECT_EQ(b.status, bathyStatus) << b.err;
  EXPECT_EQ(b.out, bathy);
  const CliRun q = RunXbt({"qc", "--json", cruise});
  EXPECT_EQ(q.status, qcStatus) << q.err;
  EXPECT_EQ(WithoutFile(q.out), qc);
  EXPECT_EQ(json::parse(q.out.substr(0, q.out.find('\n')))["file"], cruise + "#1");

  // One BUFR message per drop, the same bytes as from the records.
  std::vector<std::string> bufrArgs = {"bufr", "-o", dir.Path("records.bufr")};
  bufrArgs.insert(bufrArgs.end(), records.begin(), records.end());
  const int bufrStatus = RunXbt(bufrArgs).status;
  EXPECT_EQ(RunXbt({"bufr", "-o", dir.Path("cruise.bufr"), cruise}).status, bufrStatus);
  EXPECT_EQ(ReadBytesOf(dir.Path("cruise.bufr")), ReadBytesOf(dir.Path("records.bufr")));

  // A picture per drop, named after the file and the drop's place in it.
  std::filesystem::create_directory(dir.Path("plots"));
  ASSERT_EQ(RunXbt({"plot", "--output-dir", dir.Path("plots"), cruise}).status, kExitOk);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string drawn = dir.Path("plots/cruise_" + std::to_string(i + 1) + ".svg");
    ASSERT_EQ(RunXbt({"plot", "-o", dir.Path("one.svg"), records[i]}).status, kExitOk);
    EXPECT_EQ(ReadBytesOf(drawn), ReadBytesOf(dir.Path("one.svg"))) << drawn;
  }
  // -o draws the drops of a file of several overlaid, a group each; a drop
  // without depths among drops with them is counted in the legend instead.
  const CliRun several = RunXbt({"plot", "-o", dir.Path("several.svg"), cruise});
  EXPECT_EQ(several.status, kExitOk) << several.err;
  const Bytes bytes = ReadBytesOf(dir.Path("several.svg"));
  const std::string overlaid(bytes.begin(), bytes.end());
  std::size_t lines = 0;
  for (std::size_t at = overlaid.find("<g class=\"drop\""); at != std::string::npos;
       at = overlaid.find("<g class=\"drop\"", at + 1))
    ++lines;
  const std::size_t note = overlaid.find(" drops not drawn: no usable fall rate");
  const std::size_t notDrawn =
      note == std::string::npos ? 0 : std::stoul(overlaid.substr(overlaid.rfind('>', note) + 1));
  EXPECT_EQ(lines + notDrawn, records.size());
  EXPECT_GE(lines, 2u);
}

TEST(NetcdfInput, MqncDropsGoThroughEveryCommand) {
  const ScratchDir dir;
  const std::string path = WriteMqnc(dir, "edited.nc");
  const CliRun profile = RunXbt({"profile", "--csv", path});
  EXPECT_EQ(profile.status, kExitOk) << profile.err;
  EXPECT_EQ(profile.out.rfind("file: " + path + "#1\n", 0), 0u) << profile.out;
  const CliRun qc = RunXbt({"qc", "--json", path});
  EXPECT_NE(qc.status, kExitTrouble) << qc.err;
  EXPECT_EQ(json::parse(qc.out)["file"], path + "#1");
  EXPECT_NE(RunXbt({"bufr", "-o", dir.Path("out.bufr"), path}).status, kExitTrouble);
  EXPECT_EQ(RunXbt({"plot", "-o", dir.Path("out.svg"), path}).status, kExitOk);
  EXPECT_TRUE(std::filesystem::exists(dir.Path("out.svg")));
  // A file that is no drop fails qc as it fails dump.
  EXPECT_EQ(RunXbt({"qc", dir.Path("out.svg")}).status,
            RunXbt({"dump", dir.Path("out.svg")}).status);
  EXPECT_NE(RunXbt({"qc", dir.Path("out.svg")}).status, kExitOk);
}

TEST(NetcdfInput, QcComparesOurFlagsWithTheExpertsPerLevelAndProfile) {
  const ScratchDir dir;
  const std::string path = WriteMqnc(dir, "edited.nc");
  // The expert's flags: 5 5 1 1 1 4 4 4, rejected from 4.01 m.
  const CliRun run = RunXbt({"qc", "--compare-to-file-flags", "--json", path, path});
  ASSERT_NE(run.status, kExitTrouble) << run.err;
  std::istringstream lines(run.out);
  std::vector<json> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(json::parse(line));
  ASSERT_EQ(objects.size(), 3u) << run.out;
  const json& drop = objects[0];
  EXPECT_EQ(drop["file"], path + "#1");
  EXPECT_EQ(drop["levels_compared"], 8);
  EXPECT_EQ(drop["levels_without_file_flag"], 0);
  const json& n = drop["levels"];
  EXPECT_EQ(n["both_accept"].get<int>() + n["file_rejects_only"].get<int>() +
                n["ours_rejects_only"].get<int>() + n["both_reject"].get<int>(),
            8);
  EXPECT_EQ(n["file_rejects_only"].get<int>() + n["both_reject"].get<int>(), 3);
  EXPECT_EQ(drop["file_rejects"], true);
  EXPECT_FLOAT_EQ(drop["file_first_rejected_m"].get<float>(), 4.01f);
  // Ours: the levels xbt qc rejects on the file's own levels.
  const bool oursRejects = n["ours_rejects_only"].get<int>() + n["both_reject"].get<int>() > 0;
  EXPECT_EQ(drop["ours_rejects"], oursRejects);
  // The totals add the two drops up, per level and per profile.
  const json& summary = objects[2]["summary"];
  EXPECT_EQ(summary["drops"], 2);
  for (const char* cell : {"both_accept", "file_rejects_only", "ours_rejects_only", "both_reject"})
    EXPECT_EQ(summary["levels"][cell], 2 * n[cell].get<int>()) << cell;
  EXPECT_EQ(summary["profiles"][oursRejects ? "both_reject" : "file_rejects_only"], 2);

  const CliRun text = RunXbt({"qc", "--compare-to-file-flags", path});
  EXPECT_NE(text.out.find(path + "#1: 8 levels compared"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(", file 4.01 m\n"), std::string::npos) << text.out;
  // A record carries no file flags to compare with.
  const std::vector<std::string> records = xbt::testing::ConvertExamples(dir);
  ASSERT_FALSE(records.empty());
  const CliRun record = RunXbt({"qc", "--compare-to-file-flags", records[0]});
  EXPECT_EQ(record.status, kExitFailed);
  EXPECT_NE(record.err.find("no per-level flags"), std::string::npos) << record.err;
  EXPECT_EQ(record.out, "");
}

}  // namespace
}  // namespace xbt::tools
