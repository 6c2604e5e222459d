#include "reports/xbt_report.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace xbt {
namespace {

static_assert(!std::is_copy_constructible_v<XbtReport>);
static_assert(!std::is_move_constructible_v<XbtReport>);
static_assert(!std::is_copy_assignable_v<XbtReport>);

TEST(XbtReport, FreshReport) {
  const XbtReport report;
  EXPECT_EQ(report.reportBits, 449);
  EXPECT_EQ(report.totalBits, 621);
  ASSERT_EQ(report.reportList.size(), 19u);
  EXPECT_EQ(report.reportList.front(), &report.shipName);
  EXPECT_EQ(report.reportList[15], &report.currentSpeed);
  EXPECT_EQ(report.reportList[16], &report.totalWaterDepth);
  EXPECT_EQ(report.reportList.back(), &report.replicationCount);
  EXPECT_EQ(report.GetReportSubCategory(), 1);
  EXPECT_EQ(report.crcPolynomial, 0x04C11DB7u);

  EXPECT_EQ(report.GetShipName(), "");
  for (int raw : {report.GetImoNumber(), report.GetUniqueTag(), report.GetSoftwareVersion(),
                  report.GetProbeSerialNumber(), report.GetTypeOfData(), report.GetDataQuality(),
                  report.GetInstrumentType(), report.GetRecorderType(),
                  report.GetWindInstrumentType(), report.GetWindDirection(),
                  report.GetCurrentMethod(), report.GetCurrentDirection(),
                  report.GetTotalWaterDepth()})
    EXPECT_EQ(raw, -1);
  EXPECT_EQ(report.GetWindSpeed(), -1.0f);
  EXPECT_EQ(report.GetCurrentSpeed(), -1.0f);
  EXPECT_EQ(report.GetDryBulbTemperature(), -9999.0f);
  EXPECT_TRUE(report.samples.empty());
  EXPECT_TRUE(report.levels.empty());
  EXPECT_TRUE(report.inflections.empty());
  EXPECT_TRUE(report.packedBuffer.empty());
  EXPECT_EQ(report.profileEnd, -1);
  EXPECT_FALSE(report.levelsBuilt || report.inflectionsDone || report.filterDone ||
               report.profileEndFound);
}

// Hundredths rounded to nearest, halves away from zero on both sides of zero.
TEST(XbtReport, AddTemperatureRoundsToTheNearestHundredth) {
  struct Case {
    float celsius;
    int raw;  // -1: a missing sample
  };
  const Case cases[] = {
      {18.25f, 2225}, {36.94f, 4094}, {36.95f, -1},  {-4.0f, 0},     {-4.004f, 0},
      {-4.01f, -1},   {-1.234f, 277}, {-2.53f, 147}, {-0.01f, 399},  {-0.004f, 400},
      {1.125f, 513},  {-1.125f, 287}, {0.0f, 400},   {-0.0f, 400},   {1e30f, -1},
      {-1e30f, -1}};
  XbtReport report;
  for (const Case& c : cases) report.AddTemperature(c.celsius);
  ASSERT_EQ(report.samples.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(report.samples[i].GetRaw(), cases[i].raw) << cases[i].celsius;
    EXPECT_EQ(report.samples[i].IsSet(), cases[i].raw != -1);
    EXPECT_EQ(report.sampleValues[i], static_cast<double>(cases[i].celsius));
  }
}

TEST(XbtReport, SpeedsAreStoredInMetresPerSecondAndReadInKnots) {
  struct Case {
    bool wind;
    float knots;
    int raw;
    float readBack;
  };
  const Case cases[] = {{true, 10.0f, 51, 9.9f},
                        {true, 25.5f, 131, 25.5f},
                        {false, 10.0f, 514, 9.99f},
                        {false, 1.26f, 65, 1.26f}};
  for (const Case& c : cases) {
    XbtReport report;
    if (c.wind) {
      report.SetWindSpeed(c.knots);
      EXPECT_EQ(report.windSpeed.GetRaw(), c.raw);
      EXPECT_EQ(report.GetWindSpeed(), c.readBack);
    } else {
      report.SetCurrentSpeed(c.knots);
      EXPECT_EQ(report.currentSpeed.GetRaw(), c.raw);
      EXPECT_EQ(report.GetCurrentSpeed(), c.readBack);
    }
  }
}

TEST(XbtReport, DryBulbTemperature) {
  struct Case {
    float celsius;
    int raw;
    float readBack;
  };
  const Case cases[] = {{20.0f, 2931, 20.0f}, {-5.06f, 2680, -5.1f}, {21.5f, 2946, 21.5f}};
  for (const Case& c : cases) {
    XbtReport report;
    report.SetDryBulbTemperature(c.celsius);
    EXPECT_EQ(report.dryBulbTemperature.GetRaw(), c.raw) << c.celsius;
    EXPECT_EQ(report.GetDryBulbTemperature(), c.readBack) << c.celsius;
  }
}

TEST(XbtReport, CodedSettersAndEntries) {
  XbtReport report;
  report.SetInstrumentType(52);
  EXPECT_EQ(report.GetInstrumentType(), 52);
  EXPECT_STREQ(report.GetInstrumentEntry(42).text, "Sippican T-7");
  for (int rejected : {0, 3}) {
    report.SetInstrumentType(rejected);
    EXPECT_EQ(report.GetInstrumentType(), -1);
  }
  report.SetRecorderType(6);
  EXPECT_EQ(report.GetRecorderType(), 6);
  report.SetRecorderType(9);  // not in the table, in range
  EXPECT_EQ(report.GetRecorderType(), 9);
  report.SetRecorderType(127);
  EXPECT_EQ(report.GetRecorderType(), -1);
  EXPECT_STREQ(report.GetRecorderTypeEntry(6).text, "Sippican MK-21");

  report.SetWindInstrumentType(6);
  EXPECT_EQ(report.GetWindInstrumentType(), -1);
  report.SetWindInstrumentType(3);
  EXPECT_EQ(report.GetWindInstrumentType(), 3);

  EXPECT_STREQ(report.GetDataQualityEntry(2).text, "Data Highly Suspect");
  EXPECT_EQ(report.GetDataQualityEntry(9).code, -1);
  EXPECT_STREQ(report.GetDataQualityEntry(9).text, "");
  EXPECT_STREQ(report.GetTypeOfDataEntry(3).text, "Inflection Points");
  EXPECT_STREQ(report.GetCurrentMethodEntry(2).text, "GEK Geomagnetic ElectroKinetograph");
  EXPECT_STREQ(report.GetWindInstrumentTypeEntry(3).text, "Certified Instruments knots");
}

TEST(XbtReport, UniqueTagSetters) {
  XbtReport report;
  report.SetUniqueTag(4294967293u);
  EXPECT_EQ(static_cast<std::uint32_t>(report.GetUniqueTag()), 4294967293u);
  report.SetUniqueTag(4294967295u);
  EXPECT_EQ(report.GetUniqueTag(), -1);
  report.SetUniqueTagFromTimes(946684800 + 10, 946684800 + 10);
  EXPECT_EQ(report.GetUniqueTag(), 20);
  // Times before 2000 wrap in 32 bits: -1 + -1 is 0xFFFFFFFE, which is refused.
  report.SetUniqueTagFromTimes(946684799, 946684799);
  EXPECT_EQ(report.GetUniqueTag(), -1);
}

TEST(XbtReport, NumericSettersApplyTheirRanges) {
  XbtReport report;
  report.SetImoNumber(9999999);
  EXPECT_EQ(report.GetImoNumber(), 9999999);
  report.SetImoNumber(10000000);
  EXPECT_EQ(report.GetImoNumber(), -1);
  report.SetWindDirection(275);
  EXPECT_EQ(report.GetWindDirection(), 275);
  report.SetTotalWaterDepth(16383);
  EXPECT_EQ(report.GetTotalWaterDepth(), -1);
  report.SetCurrentMethod(7);
  EXPECT_EQ(report.GetCurrentMethod(), -1);
}

TEST(XbtReport, ShipNameKeepsThirtyCharacters) {
  XbtReport report;
  report.SetShipName("ABCDEFGHIJKLMNOPQRSTUVWXYZ123456789");
  EXPECT_EQ(report.GetShipName(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234");
}

TEST(XbtReport, ClearProfileEmptiesOnlyTheSamples) {
  XbtReport report;
  for (float t : {10.0f, 11.0f, 12.0f}) report.AddTemperature(t);
  report.levels.push_back(FXY22042S());
  report.filtered.push_back(1.0f);
  report.inflections.push_back({2, 10.0f});
  report.ClearProfile();
  EXPECT_TRUE(report.samples.empty());
  EXPECT_TRUE(report.sampleValues.empty());
  EXPECT_EQ(report.levels.size(), 1u);
  EXPECT_EQ(report.filtered.size(), 1u);
  EXPECT_EQ(report.inflections.size(), 1u);
}

}  // namespace
}  // namespace xbt
