// How dump shows a cast of another source: the golden text of a cast with
// every kind of column, and its JSON read back field by field.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/tools/record_files.h"
#include "tools/cast_view.h"

namespace xbt::tools {
namespace {

using nlohmann::json;

// A WOD-like cast: three levels, one with a missing temperature, salinity
// and its uncertainty, two flag columns, an extra variable, and every kind of
// header: codes, a comment, a history entry, a correction applied.
Cast EveryColumnCast() {
  // Fields not set here, such as the call sign and IMO number, stay missing on purpose: the JSON
  // test expects null for them. Both the golden text and the JSON test use this cast, so a change
  // to it affects both.
  Cast cast;
  cast.format = "wod-ascii";
  CastMetadata& m = cast.meta;
  m.wodUniqueCast = 67064;
  m.cruise = "STOCS85A";
  m.country = "US";
  // The quote and the tab have to be escaped in JSON. The test below expects the same characters
  // back after parsing.
  m.shipName = "Quote \" and tab\t";
  m.latitude = 61.93;
  m.longitude = -172.27;
  m.time = {1934, 8, 7, 10, 22, 12.0};
  m.probeCode = 52;
  m.fallRateA = 6.691;
  m.fallRateB = -0.00225;
  m.wodProbeType = 2;
  m.airTemperature = 288.15;
  // Zero is a real flag here, not a missing one, and must be shown together with its scheme.
  m.profileFlag = 0;
  m.profileFlagScheme = FlagScheme::kWod;
  m.correction.equation = DepthEquation::kHanawa1995;
  m.correction.fallRateA = 6.691;
  m.correction.fallRateB = -0.00225;
  m.correction.basis = "WOD secondary header 33 = 1";
  m.correction.applied.push_back({"h95-linear", "", "depths times 1.0336"});
  m.codes = {{"29", "2"}, {"33", "1"}};
  m.comments = {"PreDropComments: calm sea"};
  cast.history.push_back({"CS", "CSCB", "1.0", "20180314", "HB", "TEMP", 600.25, "", 3});
  CastLevels& l = cast.levels;
  // The columns run in parallel: index i is the same level in each. kNoValue fills a gap, so the
  // third temperature is missing while its depth and salinity are kept.
  l.depth = {0.0, 10.5, 25.0};
  l.temperature = {8.96, 8.95, kNoValue};
  l.salinity = {30.9, 30.9, 31.91};
  l.salinityUncertainty = {0.02, 0.02, 0.02};
  // The two flag columns differ in scheme and source, so a view that applied one column's
  // description to both would be caught. kNoFlag stands for a level without a flag, which is not
  // the same as flag 0.
  l.flags.push_back({"temperature", FlagScheme::kWod, FlagSource::kFile, "Temperature_WODflag",
                     {0, 0, kNoFlag}});
  l.flags.push_back({"depth", FlagScheme::kIquod, FlagSource::kAutomatic, "", {1, 1, 4}});
  l.extra.push_back({"Oxygen", "ml/l", 3, {6.75, 6.7, kNoValue}, {}});
  return cast;
}

TEST(CastView, GoldenTextOfEveryKindOfColumn) {
  ExpectGolden(CastText(EveryColumnCast(), "casts.dat", 2), "tools/golden/cast_every_column.txt");
}

TEST(CastView, JsonHoldsEveryFieldAndNullsForWhatIsMissing) {
  // Parsing the line back proves that it is valid JSON and lets the checks ignore its spacing.
  const json j = json::parse(JsonLine(CastJson(EveryColumnCast(), "casts.dat", 2)));
  EXPECT_EQ(j["file"], "casts.dat");
  EXPECT_EQ(j["cast"], 2);
  EXPECT_EQ(j["format"], "wod-ascii");
  // Every field of the metadata is a key, in the order the cast holds them.
  const char* keys[] = {"callSign",         "shipName",        "imoNumber",
                        "wodUniqueCast",    "uniqueTag",       "id",
                        "line",             "cruise",          "country",
                        "latitude",         "longitude",       "time",
                        "probeCode",        "probeName",       "fallRateA",
                        "fallRateB",        "recorderCode",    "launcherType",
                        "probeSerial",      "wodProbeType",    "softwareVersion",
                        "digitization",     "windInstrument",  "windDirection",
                        "windSpeed",        "airTemperature",  "currentMethod",
                        "currentDirection", "currentSpeed",    "shipHeading",
                        "shipSpeed",        "waterDepth",      "typeOfData",
                        "dataQuality",      "reportSubCategory", "inmarsatSubCategory",
                        "profileFlag"};
  // This checks presence only, since a parsed json object sorts its keys. It comes first because
  // operator[] on a const json requires the key to exist.
  for (const char* key : keys) EXPECT_TRUE(j.contains(key)) << key;
  EXPECT_EQ(j["callSign"], nullptr);
  EXPECT_EQ(j["imoNumber"], nullptr);
  EXPECT_EQ(j["wodUniqueCast"], 67064);
  EXPECT_EQ(j["shipName"], "Quote \" and tab\t");
  EXPECT_EQ(j["latitude"], 61.93);
  EXPECT_EQ(j["time"]["second"], 12.0);
  // Times before 1970 count backwards: 7 August 1934 is 12931 days before the epoch, or
  // -1117238400 s, and 10:22:12 adds 37332 s, which gives -1117201068.
  EXPECT_EQ(j["time"]["epochSeconds"], -1117201068.0);
  EXPECT_EQ(j["units"]["airTemperature"], "K");
  EXPECT_EQ(j["units"]["fallRateB"], "m/s2");
  EXPECT_EQ(j["profileFlag"], (json{{"value", 0}, {"scheme", "wod"}}));
  EXPECT_EQ(j["correction"]["equation"], "hanawa-1995");
  EXPECT_EQ(j["correction"]["applied"][0]["scheme"], "h95-linear");
  EXPECT_EQ(j["codes"][1], (json{{"code", "33"}, {"value", "1"}}));
  EXPECT_EQ(j["history"][0]["depth_m"], 600.25);
  EXPECT_EQ(j["history"][0]["previousValue"], nullptr);

  const json& levels = j["levels"];
  EXPECT_EQ(levels["count"], 3);
  EXPECT_EQ(levels["depth_m"], json::array({0.0, 10.5, 25.0}));
  // A missing value becomes null instead of being dropped, so the array keeps one entry per level
  // and still lines up with the depths.
  EXPECT_EQ(levels["temperature_c"], json::array({8.96, 8.95, nullptr}));
  EXPECT_EQ(levels["salinityUncertainty"], json::array({0.02, 0.02, 0.02}));
  EXPECT_EQ(levels["soundSpeed_m_s"], json::array());  // a column the cast does not have
  // Asserted because both entries are indexed below.
  ASSERT_EQ(levels["flags"].size(), 2u);
  EXPECT_EQ(levels["flags"][0]["scheme"], "wod");
  EXPECT_EQ(levels["flags"][0]["source"], "file");
  EXPECT_EQ(levels["flags"][0]["origin"], "Temperature_WODflag");
  EXPECT_EQ(levels["flags"][0]["values"], json::array({0, 0, nullptr}));
  EXPECT_EQ(levels["flags"][1]["source"], "automatic");
  EXPECT_EQ(levels["extra"][0]["name"], "Oxygen");
  EXPECT_EQ(levels["extra"][0]["code"], 3);
  EXPECT_EQ(levels["extra"][0]["values"], json::array({6.75, 6.7, nullptr}));
}

TEST(CastView, LevelsToTheHundredthForProfileTables) {
  CastLevels levels;
  // The values show rounding in both directions and for a negative number: 1.034 becomes 1.03,
  // 4.136 becomes 4.14 and -1.006 becomes -1.01. Whole numbers still get two decimals.
  levels.depth = {0.0, 1.034, 4.136, kNoValue};
  levels.temperature = {25.123, -1.006, kNoValue, 3.0};
  // A missing value leaves its cell empty but keeps the comma, so the row without a temperature
  // ends in one and the row without a depth starts with one.
  EXPECT_EQ(ProfileTable(LevelsView(levels), true),
            "depth_m,temperature_c\n0.00,25.12\n1.03,-1.01\n4.14,\n,3.00\n");
}

}  // namespace
}  // namespace xbt::tools
