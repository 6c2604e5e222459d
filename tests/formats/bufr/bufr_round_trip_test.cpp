// Casts written as 3 15 004 messages and read back: every field and coded
// value the template carries comes back, a record gives the same bytes as
// its cast, and what a message cannot hold is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "cast/report_cast.h"
#include "converter/edf_reader.h"
#include "converter/probe_names.h"
#include "converter/report_stage.h"
#include "formats/bufr/bufr_message.h"
#include "formats/bufr/bufr_reader.h"
#include "tests/formats/bufr/bufr_testing.h"
#include "tests/formats/cast_testing.h"
#include "tests/test_files.h"
#include "tests/test_reports.h"

namespace xbt::bufr {
namespace {

using testing::FullCast;
using testing::MessageOf;

std::vector<Cast> Read(const std::string& bytes, std::vector<std::string>* notes = nullptr) {
  std::vector<Cast> casts;
  const ReadOutcome outcome = ReadBufrBytes(
      bytes, [&](Cast& cast) { return casts.push_back(std::move(cast)), true; },
      [&](const std::string& note) {
        if (notes != nullptr) notes->push_back(note);
      });
  EXPECT_TRUE(outcome.ok) << outcome.reason;
  return casts;
}

// What the reader adds to any cast: the originating centre of section 1.
void AddCentre(Cast& cast, long centre = kNoCentre) {
  cast.meta.codes.push_back({"bufrHeaderCentre", std::to_string(centre)});
  cast.meta.codes.push_back({"bufrHeaderSubCentre", "0"});
}

TEST(BufrRoundTrip, EveryFieldAndCodedValueComesBack) {
  std::vector<std::string> notes;
  const std::vector<Cast> back = Read(MessageOf(FullCast()), &notes);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_TRUE(notes.empty()) << notes.front();
  Cast expected = FullCast();
  AddCentre(expected);
  xbt::testing::ExpectSameCast(expected, back[0], "through 3 15 004");
  EXPECT_TRUE(WhatBufrCannotHold(FullCast()).empty()) << WhatBufrCannotHold(FullCast()).front();
}

TEST(BufrRoundTrip, TheOptionsFlagsComeBeforeTheCasts) {
  BufrOptions options;
  options.temperatureFlags = {4, 4, 4, 4};
  options.profileFlag = 3;
  const std::vector<Cast> back = Read(MessageOf(FullCast(), options));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].meta.profileFlag, 3);
  const FlagColumn* temperature = FindFlags(back[0].levels, "temperature");
  ASSERT_NE(temperature, nullptr);
  EXPECT_EQ(temperature->values, (std::vector<std::uint8_t>{4, 4, 4, 4}));
  const FlagColumn* depth = FindFlags(back[0].levels, "depth");
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->values, (std::vector<std::uint8_t>{1, 1, 4, 1}));  // the cast's own
}

// The fields a record's cast keeps through a message: all but the record's
// own elements (type of data, data quality, categories) and the samples'
// elapsed times, which 3 15 004 has no place for; the digitization is the
// one its type of data gives.
Cast Carried(const Cast& record) {
  Cast cast = record;
  cast.format = "bufr";
  cast.meta.digitization = record.meta.typeOfData == 3 ? 1 : 0;
  cast.meta.typeOfData = cast.meta.dataQuality = -1;
  cast.meta.reportSubCategory = cast.meta.inmarsatSubCategory = -1;
  cast.levels.elapsed.clear();
  AddCentre(cast);
  return cast;
}

TEST(BufrRoundTrip, EveryRealDropComesBackAsItsCast) {
  const std::string folder = xbt::testing::SharedDataFile("xbt/edf_mk21");
  if (folder.empty()) GTEST_SKIP() << "no real drops in the shared data folder";
  int drops = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::vector<unsigned char> bytes = xbt::testing::ReadBytes(entry.path().string());
    const EdfExport file = ReadEdf(std::string_view(reinterpret_cast<const char*>(bytes.data()),
                                                    bytes.size()));
    if (!NotAnXbtDrop(file).empty()) continue;
    RunOptions options;
    options.WMO_ID = "VLMJ";
    options.Ship = "RV INVESTIGATOR";
    options.lloyds = 9616888;
    options.latitude = -42.5;
    options.longitude = 147.25;
    XbtReport report;
    const int code = ChooseInstrument(file.probe, file.coefficients).code.value_or(0);
    if (!FillReport(report, options, file, code)) continue;
    const Cast cast = CastOfReport(report);
    std::vector<std::string> notes;
    const std::vector<Cast> back = Read(MessageOf(cast), &notes);
    ASSERT_EQ(back.size(), 1u) << entry.path();
    Cast expected = Carried(cast);
    if (std::none_of(cast.levels.depth.begin(), cast.levels.depth.end(),
                     [](double d) { return !std::isnan(d); }))
      expected.levels = CastLevels{};  // no depths: a message of no levels
    xbt::testing::ExpectSameCast(expected, back[0], entry.path().filename().string());
    ++drops;
  }
  EXPECT_GE(drops, 15);
}

// A record of `count` samples falling from 24 degrees, in the profile form
// `type`, as a record of that type reads back.
void FillRecord(XbtReport& report, int type, int instrument, int count = 400) {
  XbtReport drop;
  drop.SetCallSign("ABCD1");
  drop.SetDateTime(xbt::testing::Calendar(2007, 3, 12, 14, 30));
  drop.SetLatitude(-33.51234);
  drop.SetLongitude(151.25);
  drop.SetShipName("TEST SHIP");
  drop.SetImoNumber(9123456);
  drop.SetInstrumentType(instrument);
  drop.SetRecorderType(6);
  drop.SetWindSpeed(10.0f);
  drop.SetDryBulbTemperature(20.0f);
  drop.SetTotalWaterDepth(4000);
  drop.SetTypeOfData(1);
  for (int i = 0; i < count; ++i)
    drop.AddTemperature(24.0f - 8.0f * std::tanh(static_cast<float>(i - 200) / 60.0f));
  bool ok = false;
  drop.SetUniqueTag(drop.ComputeUniqueTag(&ok));
  if (type == 2) drop.BuildLevels();
  if (type == 3) drop.ComputeInflectionPoints();
  ASSERT_TRUE(report.Unpack(drop.Pack(type)));
}

// The record's message is its cast's, byte for byte, in every profile form
// and without a fall rate.
TEST(BufrRoundTrip, ARecordGivesTheMessageItsCastGives) {
  struct Case {
    const char* name;
    int type;
    int instrument;
  };
  const Case cases[] = {
      {"samples", 1, 52}, {"levels", 2, 52}, {"points", 3, 52}, {"no fall rate", 1, 1023},
  };
  for (const Case& c : cases) {
    XbtReport report;
    FillRecord(report, c.type, c.instrument);
    ASSERT_EQ(report.GetTypeOfData(), c.type) << c.name;
    BufrOptions options;
    options.temperatureFlags.assign(ReadRecordProfile(report).depth.size(), 1);
    std::vector<std::uint8_t> fromRecord, fromCast;
    std::string reason;
    ASSERT_TRUE(EncodeBufrMessage(report, ReadRecordProfile(report), options, fromRecord, reason))
        << reason;
    ASSERT_TRUE(EncodeBufrMessage(CastOfReport(report), options, fromCast, reason)) << reason;
    EXPECT_EQ(fromRecord, fromCast) << c.name;
  }
}

TEST(BufrRoundTrip, AMessageOfARunIsTheMessageOfItsCastAlone) {
  Cast bare;
  bare.meta.callSign = "VNAA";
  bare.meta.time = {2011, 7, 3, 3, 15, kNoValue};
  bare.meta.latitude = 12.5;
  bare.meta.longitude = -45.25;
  bare.levels.depth = {1, 2, 3, 4};
  bare.levels.temperature = {28, 27.5, 27, 26.5};
  BufrEncoder encoder;
  std::vector<std::uint8_t> full, after, alone;
  std::string reason;
  ASSERT_TRUE(encoder.Encode(FullCast(), {}, full, reason)) << reason;
  ASSERT_TRUE(encoder.Encode(bare, {}, after, reason)) << reason;
  ASSERT_TRUE(EncodeBufrMessage(bare, {}, alone, reason)) << reason;
  EXPECT_EQ(after, alone) << "every coded value and flag of the cast before is missing again";
}

// A coded value kept from elsewhere that its element cannot carry fails the
// message and is named; a text longer than its element is cut to it.
TEST(BufrMessage, ACodedValueBeyondItsElementFailsAndALongTextIsCut) {
  struct Case {
    const char* code;
    const char* value;
    const char* reason;  // empty: written
  };
  const Case cases[] = {
      {"wavesDirection", "999", "wavesDirection 999 does not fit its BUFR element"},
      {"periodOfWaves", "-3", "periodOfWaves -3 does not fit its BUFR element"},
      {"#1#depthBelowWaterSurface", "20000",
       "#1#depthBelowWaterSurface 20000 does not fit its BUFR element"},
      {"#1#instrumentSerialNumberForWaterTemperatureProfile", "123456789AB", ""},
  };
  for (const Case& c : cases) {
    Cast cast = FullCast();
    for (CodedValue& coded : cast.meta.codes)
      if (coded.code == c.code) coded.value = c.value;
    std::vector<std::uint8_t> message;
    std::string reason;
    const bool written = EncodeBufrMessage(cast, {}, message, reason);
    EXPECT_EQ(written, *c.reason == '\0') << c.code << ": " << reason;
    if (!written) {
      EXPECT_EQ(reason, c.reason);
      continue;
    }
    const std::vector<Cast> back = Read(std::string(message.begin(), message.end()));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(CodeValue(back[0].meta, c.code), "12345678");
  }
}

// A value on a half of its element's resolution is carried as it always
// was, its value over 10^-scale rounded: a float's latitude of 60.866665
// (60.866664999999998) gives 60.86666, where round(v x 10^5) would give
// 60.86667.
TEST(BufrMessage, AValueOnAHalfOfTheResolutionKeepsItsRounding) {
  Cast cast = FullCast();
  cast.meta.latitude = static_cast<double>(60.866665f);
  cast.meta.airTemperature = 283.145;  // 28314.499999999996 hundredths
  const std::vector<Cast> back = Read(MessageOf(cast));
  ASSERT_EQ(back.size(), 1u);
  EXPECT_DOUBLE_EQ(back[0].meta.latitude, 60.86666);
  EXPECT_DOUBLE_EQ(back[0].meta.airTemperature, 283.14);
}

TEST(BufrMessage, MoreLevelsThanTheReplicationCountsFail) {
  Cast cast = FullCast();
  cast.levels = CastLevels{};
  cast.levels.depth.assign(65536, 10.0);
  cast.levels.temperature.assign(65536, 12.5);
  std::vector<std::uint8_t> message;
  std::string reason;
  EXPECT_FALSE(EncodeBufrMessage(cast, {}, message, reason));
  EXPECT_EQ(reason, "65536 levels: more than the 65535 one message holds");
}

TEST(WhatBufrCannotHold, NamesWhatIsMissingAndWhatDoesNotFit) {
  struct Case {
    const char* name;
    void (*change)(Cast&);
    std::vector<std::string> named;
  };
  const Case cases[] = {
      {"no position", [](Cast& c) { c.meta.longitude = kNoValue; }, {"no position"}},
      {"no minute", [](Cast& c) { c.meta.time.minute = -1; }, {"no launch date and time"}},
      {"no depths", [](Cast& c) { c.levels.depth.assign(4, kNoValue); }, {"no level with a depth"}},
      {"latitude 95", [](Cast& c) { c.meta.latitude = 265.5; },
       {"latitude 265.5 does not fit its BUFR element"}},
      {"a wind of 500 m/s", [](Cast& c) { c.meta.windSpeed = 500; },
       {"wind speed 500 does not fit its BUFR element"}},
      {"a long name", [](Cast& c) { c.meta.shipName = std::string(33, 'A'); },
       {"ship name \"" + std::string(33, 'A') + "\" is longer than its 32 characters"}},
      {"a long id", [](Cast& c) { c.meta.id = "PX02-2023-117"; },
       {"profile id \"PX02-2023-117\" is longer than its 8 characters"}},
      {"a depth of 11 km", [](Cast& c) { c.levels.depth[3] = 11000; },
       {"1 depths outside 0 to 10485.74 m left missing"}},
      {"a temperature of 60 degrees", [](Cast& c) { c.levels.temperature[0] = 60; },
       {"1 temperatures outside -273.15 to 54.52 degrees C left missing"}},
      {"a flag of 20", [](Cast& c) { c.levels.flags[1].values[0] = 20; },
       {"temperature flags above 14 left missing"}},
  };
  for (const Case& c : cases) {
    Cast cast = FullCast();
    c.change(cast);
    EXPECT_EQ(WhatBufrCannotHold(cast), c.named) << c.name;
    // What cannot be carried stays missing; the message is still written.
    std::vector<std::uint8_t> message;
    std::string reason;
    EXPECT_TRUE(EncodeBufrMessage(cast, {}, message, reason)) << c.name << ": " << reason;
  }
}

}  // namespace
}  // namespace xbt::bufr
