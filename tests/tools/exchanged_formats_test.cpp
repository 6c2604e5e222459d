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
  // The status is checked with EXPECT, as a function that returns a value cannot use ASSERT. After
  // a failed run the lines that were written are still parsed, so each caller asserts the number
  // of casts before it indexes into them.
  const CliRun run = RunXbt({"dump", "--json", path});
  EXPECT_EQ(run.status, kExitOk) << path << ": " << run.err;
  std::vector<json> casts;
  std::istringstream in(run.out);
  // Each line must be a whole JSON document: json::parse throws on a broken or blank one, which
  // fails the running test. No output gives an empty vector.
  for (std::string line; std::getline(in, line);) casts.push_back(json::parse(line));
  return casts;
}

// `values` to `decimals` places, for comparing with published values.
json Rounded(const json& values, int decimals) {
  // Made an array from the start, so that no values give [] and not the null of a default json.
  json rounded = json::array();
  // With 2 decimals the scale is 100: a stored -1.2300000190734863 becomes -123.0000019, rounds to
  // -123 and divides to the same double as the literal -1.23. That lets the tests compare with ==
  // instead of a tolerance. Nulls pass through, so a missing level still has to be missing.
  const double scale = std::pow(10.0, decimals);
  for (const json& v : values)
    rounded.push_back(v.is_null() ? json(nullptr) : json(std::round(v.get<double>() * scale) / scale));
  return rounded;
}

// The first extra column called `name`, or nullptr when there is none. The pointer leads into
// `cast`, which must outlive it. As `cast` is const, operator[] cannot add a key: "levels" and
// "extra" have to be there.
const json* Extra(const json& cast, const std::string& name) {
  for (const json& column : cast["levels"]["extra"])
    if (column["name"] == name) return &column;
  return nullptr;
}

// The value of the first entry with this code. A code that is not there gives an empty string,
// just as one with an empty value would. The value must be a JSON string, for the conversion
// throws on any other type.
std::string Code(const json& cast, const std::string& code) {
  for (const json& coded : cast["codes"])
    if (coded["code"] == code) return coded["value"];
  return {};
}

// The first flag column of `variable`, or nullptr. A variable can have several columns of
// different origin, so the order in the dump decides which one is compared. The pointer leads into
// `cast`.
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
  // A status of kExitFailed is accepted here as well as success; what counts is one verdict line
  // for each cast, in file order.
  const CliRun qc = RunXbt({"qc", "--json", path});
  EXPECT_LE(qc.status, kExitFailed) << qc.err;
  std::size_t verdicts = 0;
  std::istringstream in(qc.out);
  // The counter goes up after the body has run, so the first line is compared with FILE#1.
  for (std::string line; std::getline(in, line); ++verdicts)
    EXPECT_EQ(json::parse(line)["file"], path + "#" + std::to_string(verdicts + 1));
  EXPECT_EQ(verdicts, casts) << path;

  const ScratchDir dir;
  const CliRun plot = RunXbt({"plot", "--output-dir", dir.Path(""), path});
  EXPECT_EQ(plot.status, kExitOk) << plot.err;
  const std::string stem = fs::path(path).stem().string();
  // Pictures are called STEM_N.svg, N counting from 1. The one with the highest number is looked
  // for, 150 for a file of 150 casts; a file of a single cast has its _1 too.
  EXPECT_TRUE(fs::exists(dir.Path(stem + "_" + std::to_string(casts) + ".svg"))) << path;

  const CliRun netcdf = RunXbt({"netcdf", "-o", dir.Path("cruise.nc"), path});
  EXPECT_EQ(netcdf.status, kExitOk) << netcdf.err;
  // The cruise is read back through dump, which writes one line per cast, so the newlines count
  // the casts that survived the trip.
  const CliRun again = RunXbt({"dump", "--json", dir.Path("cruise.nc")});
  EXPECT_EQ(static_cast<std::size_t>(std::count(again.out.begin(), again.out.end(), '\n')), casts);

  // A directory of its own, because every entry in it is counted below and the scratch directory
  // already holds the pictures and the cruise file.
  fs::create_directory(dir.Path("speeds"));
  // The exit status is not checked: a cast may be refused for lack of time, position or usable
  // levels, and the sum below accounts for it.
  const CliRun speeds = RunXbt({"soundspeed", "--output-dir", dir.Path("speeds"), path});
  std::size_t written = 0, refused = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path("speeds"))) ++written;
  // Each line adds at most one, even if it held both phrases, since the two searches are joined
  // into a single bool.
  std::istringstream err(speeds.err);
  for (std::string line; std::getline(err, line);)
    refused += line.find("no date, time or position") != std::string::npos ||
               line.find("no level with both") != std::string::npos;
  // Each cast ends either as a file or as a named refusal. One that vanished without a word makes
  // the sum too small.
  EXPECT_EQ(written + refused, casts) << speeds.err;
}

// IMOS's delayed-mode file of one PX02 drop, as AODN publishes it.
TEST(ExchangedFormats, ImosDelayedModeFileShowsItsPublishedValues) {
  const std::string path = testing::RealDataPath(
      "xbt/imos_fv01/aodn__IMOS_SOOP-XBT_T_20160106T110100Z_PX02_FV01_ID-150739.nc");
  // The file belongs to the shared data and may be absent; GTEST_SKIP leaves the test there,
  // reported as skipped and not as failed.
  if (!fs::exists(path)) GTEST_SKIP() << path << " is not there";
  const std::vector<json> casts = Dumped(path);
  ASSERT_EQ(casts.size(), 1u);
  const json& cast = casts[0];
  EXPECT_EQ(cast["format"], "imos-fv01");
  // Compared exactly, so the JSON has to carry the published decimals themselves: 116.6167 held as
  // a float and widened to double would not be equal to the literal.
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
  // A tally of levels per flag. 721 + 851 + 5 makes 1577, the level count above, so every level
  // has a flag and no other flag occurs.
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
  // The classic form gives the time as 10.37 h, which is 10:22:12. The tolerance of 18 s is half
  // of a hundredth of an hour, the step of that number.
  EXPECT_NEAR(cast["time"]["epochSeconds"].get<double>(), -1117201068.0, 18.0);  // 1934-08-07 10:22:12
  EXPECT_EQ(cast["levels"]["depth_m"], json::array({0.0, 10.0, 25.0, 50.0}));
  EXPECT_EQ(Rounded(cast["levels"]["temperature_c"], 2), json::array({8.96, 8.95, 0.90, -1.23}));
  // Flags returns the first temperature column, so this also requires the IQuOD flags to come
  // before any other flags of temperature.
  const json* iquod = Flags(cast, "temperature");
  ASSERT_NE(iquod, nullptr);
  EXPECT_EQ((*iquod)["scheme"], "iquod");
  EXPECT_EQ((*iquod)["values"], json::array({0, 0, 0, 0}));
  for (const json& column : cast["levels"]["flags"])
    EXPECT_NE(column["origin"], "Temperature_WODflag");  // all masked: none
  EveryCommandTakesEveryCast(path, 105);
}

// The values IQuOD's wodpy asserts of its test files (tests/core_test.py).
TEST(ExchangedFormats, WodAsciiCastsShowWhatWodpyAsserts) {
  const std::string classic = testing::RealDataPath("wod/wodpy__classic.dat");
  const std::string iquod = testing::RealDataPath("wod/wodpy__iquod.dat");
  if (!fs::exists(classic) || !fs::exists(iquod)) GTEST_SKIP() << "no WOD files of the shared data";

  const std::vector<json> c = Dumped(classic);
  ASSERT_EQ(c.size(), 2u);
  const json& first = c[0];
  EXPECT_EQ(first["format"], "wod-ascii");
  EXPECT_EQ(first["wodUniqueCast"], 67064);
  // The same cast as in the netCDF collection, here compared without a tolerance: the text file
  // holds the decimals themselves.
  EXPECT_EQ(first["latitude"], 61.93);
  EXPECT_EQ(first["longitude"], -172.27);
  EXPECT_EQ(first["time"]["year"], 1934);
  EXPECT_EQ(first["time"]["month"], 8);
  EXPECT_EQ(first["time"]["day"], 7);
  EXPECT_EQ(first["time"]["hour"], 10);  // 10.37 h
  // 0.37 h is 22.2 minutes, of which the whole minutes are shown.
  EXPECT_EQ(first["time"]["minute"], 22);
  EXPECT_EQ(first["wodProbeType"], 7);
  EXPECT_EQ(first["cruise"], "STOCS85A");
  const json& levels = first["levels"];
  EXPECT_EQ(levels["depth_m"], json::array({0.0, 10.0, 25.0, 50.0}));
  EXPECT_EQ(Rounded(levels["temperature_c"], 2), json::array({8.96, 8.95, 0.90, -1.23}));
  EXPECT_EQ(Rounded(levels["salinity"], 2), json::array({30.90, 30.90, 31.91, 32.41}));
  // Variables without a key of their own in the levels are found by name among the extra columns.
  // The inner braces become JSON arrays, ready to compare with what Rounded returns.
  struct Variable {
    const char* name;
    json values;
  } variables[] = {
      {"Oxygen", {6.75, 6.70, 8.62, 7.28}},
      {"Phosphate", {0.65, 0.71, 0.90, 1.17}},
      {"Silicate", {20.5, 12.3, 15.4, 25.6}},
      {"pH", {8.10, 8.10, 8.10, 8.05}},
  };
  for (const Variable& v : variables) {
    const json* column = Extra(first, v.name);
    ASSERT_NE(column, nullptr) << v.name;
    EXPECT_EQ(Rounded((*column)["values"], 2), v.values) << v.name;
  }
  EXPECT_EQ(c[1]["levels"]["count"], 24);
  // A cast without uncertainties has an empty array here, neither null nor a row of nulls.
  EXPECT_EQ(c[1]["levels"]["salinityUncertainty"], json::array());

  const std::vector<json> q = Dumped(iquod);
  ASSERT_FALSE(q.empty());
  const json& cast = q[0];
  EXPECT_EQ(cast["wodUniqueCast"], 13393621);
  EXPECT_EQ(cast["latitude"], 34.5883);
  EXPECT_EQ(cast["longitude"], 134.2433);
  EXPECT_EQ(cast["time"]["epochSeconds"], 946957320.0);  // 2000-01-04 03:42
  EXPECT_EQ(cast["wodProbeType"], 4);
  const json& l = cast["levels"];
  EXPECT_EQ(l["depth_m"], json::array({0.0, 2.0, 5.0, 10.0, 20.0}));
  // Each uncertainty is 0.0008 of its depth: 20 m gives 0.016. They are compared unrounded.
  EXPECT_EQ(l["depthUncertainty_m"], json::array({0.0, 0.0016, 0.004, 0.008, 0.016}));
  EXPECT_EQ(Rounded(l["temperature_c"], 1), json::array({11.1, 11.2, 11.0, 11.0, 11.0}));
  EXPECT_EQ(l["temperatureUncertainty_c"], json::array({0.01, 0.01, 0.01, 0.01, 0.01}));
  EXPECT_EQ(Rounded(l["salinity"], 2), json::array({31.53, 31.47, 31.49, 31.49, 31.50}));
  EXPECT_EQ(l["salinityUncertainty"], json::array({0.02, 0.02, 0.02, 0.02, 0.02}));
}

// AutoQC's subset of 1971: 150 casts, 77 of them XBTs.
TEST(ExchangedFormats, EveryCastOfTheQuotaSubsetGoesThroughEveryCommand) {
  const std::string quota = testing::RealDataPath("wod/autoqc__quota_subset.dat");
  if (!fs::exists(quota)) GTEST_SKIP() << quota << " is not there";
  const std::vector<json> casts = Dumped(quota);
  ASSERT_EQ(casts.size(), 150u);
  EXPECT_EQ(casts[0]["wodUniqueCast"], 87363307);
  EXPECT_EQ(casts[0]["latitude"], -24.82);
  EXPECT_EQ(casts[0]["longitude"], 35.17);
  EXPECT_EQ(casts[0]["levels"]["count"], 21);
  EXPECT_EQ(Rounded(casts[0]["levels"]["depth_m"], 3)[1], 1.034);
  std::size_t xbts = 0;
  // Each comparison adds 0 or 1. A probe type that is null is not equal to 2 and adds nothing.
  for (const json& cast : casts) xbts += cast["wodProbeType"] == 2;
  EXPECT_EQ(xbts, 77u);
  EveryCommandTakesEveryCast(quota, 150);
}

// Any cast becomes a BUFR message when it has what 3 15 004 needs; one that
// lacks it is named, and the messages read back as the casts they came from.
TEST(ExchangedFormats, CastsOfWodBecomeBufrMessagesWhenTheyHaveWhatTheTemplateNeeds) {
  const std::string quota = testing::RealDataPath("wod/autoqc__quota_subset.dat");
  if (!fs::exists(quota)) GTEST_SKIP() << quota << " is not there";
  const ScratchDir dir;
  // The exit status is left unchecked, since the file has casts that may be refused; the refusals
  // are counted from standard error instead.
  const CliRun run = RunXbt({"bufr", "--no-qc", "-o", dir.Path("quota.bufr"), quota});
  std::size_t refused = 0;
  std::istringstream err(run.err);
  for (std::string line; std::getline(err, line);)
    refused += line.find(": no BUFR message: ") != std::string::npos;
  const std::vector<json> casts = Dumped(quota);
  // The expected number comes from the dump and not from the bufr command: a cast with a latitude
  // and an hour counts as complete, and the remaining ones must be exactly those refused.
  std::size_t complete = 0;
  for (const json& cast : casts)
    complete += !cast["latitude"].is_null() && !cast["time"]["hour"].is_null();
  EXPECT_EQ(refused, casts.size() - complete) << run.err;
  const std::vector<json> messages = Dumped(dir.Path("quota.bufr"));
  // Asserted before messages[0] is used. That message can be held against casts[0] only because
  // the first cast is a complete one; a refused first cast would shift the pairing.
  ASSERT_EQ(messages.size(), complete);
  // The first cast, level by level, to the message's resolution; its 99.9
  // degrees C, past what 0 22 043 holds, are named and left missing.
  EXPECT_EQ(Rounded(messages[0]["levels"]["depth_m"], 2), Rounded(casts[0]["levels"]["depth_m"], 2));
  json expected = Rounded(casts[0]["levels"]["temperature_c"], 2);
  // The null test comes first because get<double> throws on null. 99.9 becomes null, while a
  // temperature of 54.52 or less stays as it is.
  for (json& t : expected)
    if (!t.is_null() && t.get<double>() > 54.52) t = nullptr;
  EXPECT_EQ(Rounded(messages[0]["levels"]["temperature_c"], 2), expected);
  EXPECT_NE(run.err.find(quota + "#1: warning: 2 temperatures outside"), std::string::npos)
      << run.err;
  EXPECT_EQ(messages[0]["latitude"], casts[0]["latitude"]);
  EXPECT_EQ(messages[0]["time"]["epochSeconds"], casts[0]["time"]["epochSeconds"]);
}

// The values the projects that published the two messages assert of them
// (dfo-meds/cnodc, aodn/python-aodndata).
TEST(ExchangedFormats, BufrMessagesShowWhatTheirPublishersAssert) {
  const std::string jma = testing::RealDataPath("bufr/cnodc__315004_1_IOSC01_RJTD.bufr");
  const std::string bom = testing::RealDataPath("bufr/aodn__IOSS01_AMMC_202307162000.bin");
  if (!fs::exists(jma) || !fs::exists(bom)) GTEST_SKIP() << "no BUFR files of the shared data";

  const std::vector<json> j = Dumped(jma);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0]["format"], "bufr");
  EXPECT_EQ(Code(j[0], "gtsHeading"), "IOSC01 RJTD 170700");
  EXPECT_EQ(j[0]["callSign"], "7KET");
  EXPECT_EQ(j[0]["time"]["epochSeconds"], 1684260840.0);  // 2023-05-16T18:14Z
  EXPECT_EQ(j[0]["latitude"], 33.986);
  EXPECT_EQ(j[0]["longitude"], 137.491);
  EXPECT_EQ(j[0]["probeCode"], 212);
  EXPECT_EQ(j[0]["recorderCode"], 49);
  EXPECT_EQ(j[0]["digitization"], 0);
  const json& jl = j[0]["levels"];
  EXPECT_EQ(jl["count"], 14);
  EXPECT_EQ(jl["depth_m"],
            json::array({4.0, 10.0, 20.0, 30.0, 50.0, 75.0, 100.0, 125.0, 150.0, 200.0, 250.0,
                         300.0, 400.0, 460.0}));
  EXPECT_EQ(Rounded(jl["temperature_c"], 2)[0], 23.0);    // 296.15 K
  // 280.95 - 273.15 leaves a small binary remainder beside 7.8; rounding to two places removes it
  // before the exact comparison.
  EXPECT_EQ(Rounded(jl["temperature_c"], 2)[13], 7.8);    // 280.95 K

  const std::vector<json> b = Dumped(bom);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0]["callSign"], "VRDE7");
  EXPECT_EQ(b[0]["shipName"], "OOCL HOUSTON");
  EXPECT_EQ(b[0]["line"], "PX02");
  EXPECT_EQ(b[0]["time"]["epochSeconds"], 1689533220.0);  // 2023-07-16 18:47
  EXPECT_EQ(b[0]["latitude"], -8.938);
  EXPECT_EQ(b[0]["longitude"], 131.186);
  EXPECT_EQ(b[0]["imoNumber"], 8008872);
  EXPECT_EQ(b[0]["probeCode"], 52);
  EXPECT_EQ(b[0]["recorderCode"], 72);
  EXPECT_EQ(b[0]["launcherType"], 2);
  EXPECT_EQ(b[0]["digitization"], 1);
  const json& bl = b[0]["levels"];
  EXPECT_EQ(bl["count"], 34);
  EXPECT_EQ(bl["depth_m"][0], 4.0);
  EXPECT_EQ(bl["depth_m"][33], 477.0);
  EXPECT_EQ(Rounded(bl["temperature_c"], 2)[0], 27.4);    // 300.55 K
  EXPECT_EQ(Rounded(bl["temperature_c"], 2)[33], 8.2);    // 281.35 K
  double sum = 0;
  // get<double> throws on null, so the sum also requires a temperature at each level.
  for (const json& t : bl["temperature_c"]) sum += t.get<double>();
  // The mean of the 34 levels to a whole degree: any sum from about 527 to 561 passes, which
  // guards the middle of the profile that the two end values leave open.
  EXPECT_EQ(std::round(sum / 34), 16.0);

  EveryCommandTakesEveryCast(jma, 1);
  EveryCommandTakesEveryCast(bom, 1);
}

}  // namespace
}  // namespace xbt::tools
