// A report becomes a cast and back without losing what it holds; a cast of
// levels at other depths becomes inflection points and says what it rounded.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "cast/report_cast.h"
#include "tests/test_reports.h"

namespace xbt {
namespace {

using testing::Calendar;

// A Deep Blue drop of four samples with every element of the report set.
void FillDrop(XbtReport& report) {
  report.SetCallSign("VLMJ");
  report.SetLatitude(-42.90519);
  report.SetLongitude(147.33);
  report.SetDateTime(Calendar(2024, 3, 12, 14, 30));
  report.SetShipName("RV INVESTIGATOR");
  report.SetImoNumber(9616888);
  report.SetInstrumentType(52);
  report.SetRecorderType(6);
  report.SetSoftwareVersion(12);
  report.SetProbeSerialNumber(123456);
  report.SetWindDirection(270);
  report.SetWindSpeed(10.0f);
  report.SetDryBulbTemperature(18.5f);
  report.SetCurrentDirection(90);
  report.SetTotalWaterDepth(4200);
  report.SetTypeOfData(1);
  for (float celsius : {16.94f, 16.93f, -9999.0f, 16.80f}) report.AddTemperature(celsius);
  bool ok = false;
  report.SetUniqueTag(report.ComputeUniqueTag(&ok));
}

TEST(CastOfReport, CarriesEveryElementAndTheSamples) {
  XbtReport report;
  FillDrop(report);
  const Cast cast = CastOfReport(report);
  EXPECT_EQ(cast.format, "record");
  EXPECT_EQ(cast.meta.callSign, "VLMJ");
  EXPECT_EQ(cast.meta.shipName, "RV INVESTIGATOR");
  EXPECT_EQ(cast.meta.imoNumber, 9616888);
  EXPECT_NEAR(cast.meta.latitude, -42.90519, 1e-9);
  EXPECT_EQ(cast.meta.time.year, 2024);
  EXPECT_EQ(cast.meta.time.month, 3);
  EXPECT_EQ(cast.meta.time.minute, 30);
  EXPECT_TRUE(std::isnan(cast.meta.time.second));  // the record holds minutes only
  EXPECT_EQ(cast.meta.probeCode, 52);
  EXPECT_DOUBLE_EQ(cast.meta.fallRateA, 6.691);
  EXPECT_DOUBLE_EQ(cast.meta.fallRateB, -0.00225);
  EXPECT_EQ(cast.meta.correction.equation, DepthEquation::kHanawa1995);
  EXPECT_TRUE(cast.meta.correction.applied.empty());
  EXPECT_NEAR(cast.meta.windSpeed, 5.1, 1e-9);       // 10 knots, in tenths of m/s
  EXPECT_NEAR(cast.meta.airTemperature, 291.6, 1e-9);  // kelvin, in tenths
  EXPECT_EQ(cast.meta.waterDepth, 4200.0);
  EXPECT_EQ(cast.meta.typeOfData, 1);
  ASSERT_TRUE(cast.meta.uniqueTag);
  EXPECT_EQ(*cast.meta.uniqueTag, static_cast<std::uint32_t>(report.GetUniqueTag()));

  ASSERT_EQ(cast.levels.size(), 4u);
  EXPECT_EQ(CheckColumns(cast.levels), "");
  EXPECT_EQ(cast.levels.depth[1], 0.67);  // 6.691 x 0.1 - 0.00225 x 0.01, to the centimetre
  EXPECT_EQ(cast.levels.temperature[1], 16.93);
  EXPECT_TRUE(std::isnan(cast.levels.temperature[2]));
  EXPECT_EQ(cast.levels.elapsed[3], 0.3);
}

TEST(ReportOfCast, GivesBackTheSameRecord) {
  XbtReport report;
  FillDrop(report);
  const PackedReport packed = report.Pack(1);
  const std::vector<std::uint8_t> original(packed.bytes, packed.bytes + packed.length);

  XbtReport back;
  std::vector<std::string> notes;
  ASSERT_TRUE(ReportOfCast(CastOfReport(report), back, notes));
  EXPECT_TRUE(notes.empty()) << notes.front();
  EXPECT_EQ(back.GetTypeOfData(), 1);
  const PackedReport again = back.Pack(1);
  EXPECT_EQ(std::vector<std::uint8_t>(again.bytes, again.bytes + again.length), original);
}

TEST(ReportOfCast, LevelsAtOtherDepthsBecomeInflectionPoints) {
  Cast cast;
  cast.meta.callSign = "7KET";
  cast.meta.latitude = 33.986;
  cast.meta.longitude = 137.491;
  cast.meta.time = {2023, 5, 16, 18, 14, 30.0};
  cast.meta.probeCode = 212;
  cast.meta.longitude = 481.119;  // as a real message holds it
  cast.levels.depth = {4.0, 10.4, 20.0};
  cast.levels.temperature = {23.0, 22.5, kNoValue};
  XbtReport report;
  std::vector<std::string> notes;
  ASSERT_TRUE(ReportOfCast(cast, report, notes));
  EXPECT_EQ(report.GetTypeOfData(), 3);
  ASSERT_EQ(report.inflections.size(), 3u);
  EXPECT_EQ(report.inflections[1].depth, 10);
  EXPECT_EQ(report.inflections[2].temperature, static_cast<float>(kMissingValue));
  EXPECT_EQ(report.GetLongitude(), kMissingValue);
  const std::vector<std::string> expected = {
      "longitude 481.11900 is out of the record's range",
      "launch time to the minute: 30 seconds left out",
      "depths rounded to whole metres (the inflection-point form)",
  };
  EXPECT_EQ(notes, expected);
}

TEST(ReportOfCast, RefusesMoreLevelsThanARecordCarries) {
  Cast cast;
  cast.levels.depth.assign(65535, 1.0);
  cast.levels.temperature.assign(65535, 10.0);
  XbtReport report;
  std::vector<std::string> notes;
  EXPECT_FALSE(ReportOfCast(cast, report, notes));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "65535 levels are more than a record carries (65534)");
}

// A report's depths are of its probe code's equation, as the corrections
// tell it: the old equation from the new, Sparton's second XBT-7 equation
// among the new ones, and our recorder's own Fast Deep rate.
TEST(CastOfReport, StateIsTheProbeCodesEquation) {
  struct Case {
    int code;  // -1: no instrument type
    DepthEquation equation;
    double a;
  };
  for (const Case& c : {Case{51, DepthEquation::kOriginal, 6.472},
                        Case{52, DepthEquation::kHanawa1995, 6.691},
                        Case{11, DepthEquation::kManufacturer, 6.828},  // T-5
                        Case{462, DepthEquation::kHanawa1995, 6.705},
                        Case{21, DepthEquation::kManufacturer, 6.39},
                        Case{-1, DepthEquation::kUnknown, kNoValue}}) {
    XbtReport report;
    if (c.code >= 0) report.SetInstrumentType(c.code);
    const CorrectionState state = CastOfReport(report).meta.correction;
    EXPECT_EQ(state.equation, c.equation) << c.code;
    if (std::isnan(c.a)) {
      EXPECT_TRUE(std::isnan(state.fallRateA)) << c.code;
    } else {
      EXPECT_EQ(state.fallRateA, c.a) << c.code;
    }
    EXPECT_EQ(state.basis, c.code >= 0 ? "the probe code's equation" : "no probe code");
    EXPECT_TRUE(state.applied.empty());
  }
}

}  // namespace
}  // namespace xbt
