// The files the world exchanges, read in place through every command: what
// `xbt dump --json` shows of them are the values their publishers assert,
// and quality control, plots, netCDF and sound speed take every cast.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_files.h"
#include "tests/tools/cli_testing.h"
#include "tests/tools/record_files.h"

namespace xbt::tools {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Every JSON line `xbt dump --json` writes of `path`.
std::vector<json> Dumped(const std::string& path) {
  const CliRun run = RunXbt({"dump", "--json", path});
  EXPECT_EQ(run.status, kExitOk) << path << ": " << run.err;
  std::vector<json> casts;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) casts.push_back(json::parse(line));
  return casts;
}

// `values` to `decimals` places, for comparing with published values.
json Rounded(const json& values, int decimals) {
  json rounded = json::array();
  const double scale = std::pow(10.0, decimals);
  for (const json& v : values)
    rounded.push_back(v.is_null() ? json(nullptr) : json(std::round(v.get<double>() * scale) / scale));
  return rounded;
}

std::string Code(const json& cast, const std::string& code) {
  for (const json& coded : cast["codes"])
    if (coded["code"] == code) return coded["value"];
  return {};
}

const json* Flags(const json& cast, const std::string& variable) {
  for (const json& column : cast["levels"]["flags"])
    if (column["variable"] == variable) return &column;
  return nullptr;
}

// Quality control, a picture, a cruise file and a survey profile of every
// cast of `path`, `casts` of them: each command takes each cast, named
// FILE#N. Survey profiles need a launch time: the casts without one are
// named.
void EveryCommandTakesEveryCast(const std::string& path, std::size_t casts) {
  const CliRun qc = RunXbt({"qc", "--json", path});
  EXPECT_LE(qc.status, kExitFailed) << qc.err;
  std::size_t verdicts = 0;
  std::istringstream in(qc.out);
  for (std::string line; std::getline(in, line); ++verdicts)
    EXPECT_EQ(json::parse(line)["file"], path + "#" + std::to_string(verdicts + 1));
  EXPECT_EQ(verdicts, casts) << path;

  const ScratchDir dir;
  const CliRun plot = RunXbt({"plot", "--output-dir", dir.Path(""), path});
  EXPECT_EQ(plot.status, kExitOk) << plot.err;
  const std::string stem = fs::path(path).stem().string();
  EXPECT_TRUE(fs::exists(dir.Path(stem + "_" + std::to_string(casts) + ".svg"))) << path;

  const CliRun netcdf = RunXbt({"netcdf", "-o", dir.Path("cruise.nc"), path});
  EXPECT_EQ(netcdf.status, kExitOk) << netcdf.err;
  const CliRun again = RunXbt({"dump", "--json", dir.Path("cruise.nc")});
  EXPECT_EQ(static_cast<std::size_t>(std::count(again.out.begin(), again.out.end(), '\n')), casts);

  fs::create_directory(dir.Path("speeds"));
  const CliRun speeds = RunXbt({"soundspeed", "--output-dir", dir.Path("speeds"), path});
  std::size_t written = 0, refused = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path("speeds"))) ++written;
  std::istringstream err(speeds.err);
  for (std::string line; std::getline(err, line);)
    refused += line.find("no date, time or position") != std::string::npos ||
               line.find("no level with both") != std::string::npos;
  EXPECT_EQ(written + refused, casts) << speeds.err;
}

// IMOS's delayed-mode file of one PX02 drop, as AODN publishes it.
TEST(ExchangedFormats, ImosDelayedModeFileShowsItsPublishedValues) {
  const std::string path = testing::RealDataPath(
      "xbt/imos_fv01/aodn__IMOS_SOOP-XBT_T_20160106T110100Z_PX02_FV01_ID-150739.nc");
  if (!fs::exists(path)) GTEST_SKIP() << path << " is not there";
  const std::vector<json> casts = Dumped(path);
  ASSERT_EQ(casts.size(), 1u);
  const json& cast = casts[0];
  EXPECT_EQ(cast["format"], "imos-fv01");
  EXPECT_EQ(cast["latitude"], -6.283333);
  EXPECT_EQ(cast["longitude"], 116.6167);
  EXPECT_EQ(cast["time"]["epochSeconds"], 1452078060.0);  // 2016-01-06 11:01 UTC
  EXPECT_EQ(cast["probeCode"], 52);
  EXPECT_EQ(Code(cast, "XBT_calibration_SCALE"), "0.996");
  EXPECT_EQ(Code(cast, "circular_redundancy_code"), "c1d08413");
  const json& levels = cast["levels"];
  EXPECT_EQ(levels["count"], 1577);
  EXPECT_EQ(levels["depth_m"][0], 0.67);
  EXPECT_EQ(levels["depth_m"][1576], 999.21);
  const json* flags = Flags(cast, "temperature");
  ASSERT_NE(flags, nullptr);
  std::map<int, int> counts;
  for (const json& flag : (*flags)["values"]) ++counts[flag.get<int>()];
  EXPECT_EQ(counts, (std::map<int, int>{{2, 721}, {4, 851}, {5, 5}}));
  EveryCommandTakesEveryCast(path, 1);
}

// The WOD ragged collection wodpy tests (tests/netcdf_test.py): cast index
// 55 (the 56th) is the classic cast 67064.
TEST(ExchangedFormats, WodNetcdfCollectionShowsWhatWodpyAsserts) {
  const std::string path = testing::RealDataPath("wod/wodpy__ocldb1570984477.6279_OSD.nc");
  if (!fs::exists(path)) GTEST_SKIP() << path << " is not there";
  const std::vector<json> casts = Dumped(path);
  ASSERT_EQ(casts.size(), 105u);
  const json& cast = casts[55];
  EXPECT_EQ(cast["format"], "wod-ragged");
  EXPECT_EQ(cast["wodUniqueCast"], 67064);
  EXPECT_NEAR(cast["latitude"].get<double>(), 61.93, 0.01);
  EXPECT_NEAR(cast["longitude"].get<double>(), -172.27, 0.01);
  EXPECT_EQ(cast["wodProbeType"], 7);
  EXPECT_NEAR(cast["time"]["epochSeconds"].get<double>(), -1117201068.0, 18.0);  // 1934-08-07 10:22:12
  EXPECT_EQ(cast["levels"]["depth_m"], json::array({0.0, 10.0, 25.0, 50.0}));
  EXPECT_EQ(Rounded(cast["levels"]["temperature_c"], 2), json::array({8.96, 8.95, 0.90, -1.23}));
  const json* iquod = Flags(cast, "temperature");
  ASSERT_NE(iquod, nullptr);
  EXPECT_EQ((*iquod)["scheme"], "iquod");
  EXPECT_EQ((*iquod)["values"], json::array({0, 0, 0, 0}));
  for (const json& column : cast["levels"]["flags"])
    EXPECT_NE(column["origin"], "Temperature_WODflag");  // all masked: none
  EveryCommandTakesEveryCast(path, 105);
}

}  // namespace
}  // namespace xbt::tools
