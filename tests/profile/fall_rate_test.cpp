// Depths from the fall-rate equation and temperatures interpolated at depth.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "reports/xbt_report.h"

namespace xbt {
namespace {

constexpr float kMissing = -9999.0f;
constexpr int kSippicanT7 = 42;  // A 6.691 m/s, fallRateB -2.25
constexpr int kLinearAxbt = 510;  // A 1.524 m/s, fallRateB 0.0
constexpr int kTskAxbt = 261;     // no fall-rate coefficients
constexpr int kCtd = 830;         // no fall-rate coefficients

// Samples 10.0, 11.0, 12.0, ...: rising, so every filtered value m is the
// temperature of sample m + 1 and each one tells which sample it came from.
void AddRisingSamples(XbtReport& report, int count) {
  for (int i = 0; i < count; ++i) report.AddTemperature(10.0f + static_cast<float>(i));
}

void AddConstantSamples(XbtReport& report, int count, float celsius) {
  for (int i = 0; i < count; ++i) report.AddTemperature(celsius);
}

TEST(SampleTemperature, IsThePhysicalValueOfTheStoredHundredths) {
  XbtReport report;
  report.AddTemperature(18.25f);
  report.AddTemperature(-1.234f);  // stored as the nearest hundredth, -1.23
  EXPECT_EQ(report.GetSampleCount(), 2);
  EXPECT_FLOAT_EQ(report.GetSampleTemperature(0), 18.25f);
  EXPECT_FLOAT_EQ(report.GetSampleTemperature(1), -1.23f);
  EXPECT_EQ(report.GetSampleTemperature(2), kMissing);
}

TEST(SampleTemperature, MissingSampleIsNoTemperature) {
  XbtReport report;
  report.AddTemperature(40.0f);  // beyond 36.94: stored as missing
  EXPECT_EQ(report.GetSampleTemperature(0), kMissing);
}

TEST(FallRateDepth, SippicanT7DepthsFromTheEquation) {
  XbtReport report;
  report.SetInstrumentType(kSippicanT7);
  AddConstantSamples(report, 100, 20.0f);
  // Filtered element 9 and sample 10 belong to t = 1.0 s: 6.691 - 0.00225.
  EXPECT_EQ(report.GetFilteredSampleDepth(9), 6.68875f);
  EXPECT_EQ(report.GetSampleDepth(10), 6.68875f);
  EXPECT_EQ(report.GetSampleDepth(0), 0.0f);
  EXPECT_EQ(report.GetSampleDepth(99), static_cast<float>(6.691 * 9.9 - 0.00225 * 9.9f * 9.9f));
  EXPECT_EQ(report.GetSampleDepth(100), kMissing);
  EXPECT_EQ(report.GetSampleDepth(-1), kMissing);
  // All at once, each as GetSampleDepth gives it.
  std::vector<double> depths;
  ASSERT_TRUE(report.GetSampleDepths(depths));
  ASSERT_EQ(depths.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(depths[i], report.GetSampleDepth(i)) << i;
  // t = 10 s: 66.685 rounds to 67.
  EXPECT_EQ(report.GetProfileMaxDepth(), 67);
  report.FilterProfile();
  ASSERT_EQ(report.GetFilteredCount(), 98);
  // t = 9.8 s: 65.572 - 0.216 = 65.356.
  EXPECT_EQ(report.GetFilteredMaxDepth(), 65);
}

// GetSampleDepths takes the time of sample i as float(i * 0.1), which must
// be TimeOfPosition's float(i / 10.0) for every i it does so for.
TEST(FallRateDepth, SampleTimeByProductIsTheTimeByDivisionBelow2To24) {
  int differ = 0;
  for (std::int32_t i = 0; i < (1 << 24); ++i) {
    const double tenths = i;
    differ += static_cast<float>(tenths * 0.1) != static_cast<float>(tenths / 10.0);
  }
  EXPECT_EQ(differ, 0);
}

// Sippican LMP-5 (code 900), A 9.727 m/s and fallRateB -0.0473 in the same
// thousandths as every other row: 1,150.7 m less 0.66 m at t = 118.3 s.
TEST(FallRateDepth, SippicanLmp5DepthsFromTheEquation) {
  XbtReport report;
  report.SetInstrumentType(900);
  AddConstantSamples(report, 1184, 5.0f);
  const double t = 118.3f;
  EXPECT_NEAR(report.GetSampleDepth(1183), 9.727 * t - 0.0000473 * t * t, 1e-3);
  EXPECT_NEAR(report.GetSampleDepth(1183), 1150.04, 0.01);
}

TEST(FallRateDepth, LinearFallRateUsesTheLinearTime) {
  XbtReport report;
  report.SetInstrumentType(kLinearAxbt);
  AddRisingSamples(report, 20);
  EXPECT_EQ(report.GetProfileMaxDepth(), 3);  // 1.524 m/s for 2.0 s, rounded
  report.FilterProfile();
  // 2 m is reached at 1.3123 s: between filtered elements 12 and 13 (23.0 and
  // 24.0), 0.1234 of the way; between samples 12 and 13 in the samples.
  EXPECT_NEAR(report.GetTemperatureAtDepth(2), 23.1234f, 1e-4);
  EXPECT_FLOAT_EQ(report.GetRawTemperatureAtDepth(2), 22.12f);
}

TEST(FallRateDepth, InstrumentsWithoutFallRateGiveMissingDepths) {
  for (const int code : {kTskAxbt, kCtd, 0}) {  // 0: no instrument at all
    SCOPED_TRACE(code);
    XbtReport report;
    report.SetInstrumentType(code);
    AddRisingSamples(report, 20);
    report.FilterProfile();
    EXPECT_EQ(report.GetProfileMaxDepth(), -1);
    EXPECT_EQ(report.GetFilteredMaxDepth(), -1);
    EXPECT_EQ(report.GetFilteredSampleDepth(3), kMissing);
    EXPECT_EQ(report.GetSampleDepth(3), kMissing);
    std::vector<double> depths{1.0};
    EXPECT_FALSE(report.GetSampleDepths(depths));
    EXPECT_TRUE(depths.empty());
    EXPECT_EQ(report.GetTemperatureAtDepth(1), kMissing);
    EXPECT_EQ(report.GetRawTemperatureAtDepth(1), kMissing);
    EXPECT_EQ(report.GetFilteredPoint(3).depth, kMissing);
    EXPECT_EQ(report.GetFilteredPoint(3).temperature, 14.0f);
  }
}

TEST(TemperatureAtDepth, FiveMetresLieBetweenFilteredElementsSixAndSeven) {
  XbtReport report;
  report.SetInstrumentType(kSippicanT7);
  AddRisingSamples(report, 20);
  report.FilterProfile();
  // t = 0.74746 s, x = 7.4746: filtered[6] = 17.0 and filtered[7] = 18.0.
  EXPECT_NEAR(report.GetTemperatureAtDepth(5), 17.4746f, 1e-4);
  // Samples 6 and 7 (16.0 and 17.0), rounded to hundredths: 1647.
  EXPECT_FLOAT_EQ(report.GetRawTemperatureAtDepth(5), 16.47f);
}

TEST(TemperatureAtDepth, DepthsOutsideTheSeriesAreMissing) {
  XbtReport report;
  report.SetInstrumentType(kSippicanT7);
  AddRisingSamples(report, 20);
  // 18 filtered values, the last at t = 1.8 s (12.04 m); 20 samples, the
  // last at 1.9 s (12.70 m) but interpolation reaches up to 2.0 s (13.37 m).
  report.FilterProfile();
  EXPECT_EQ(report.GetTemperatureAtDepth(0), kMissing);
  EXPECT_EQ(report.GetTemperatureAtDepth(-3), kMissing);
  EXPECT_NE(report.GetTemperatureAtDepth(12), kMissing);
  EXPECT_EQ(report.GetTemperatureAtDepth(13), kMissing);
  EXPECT_NE(report.GetRawTemperatureAtDepth(13), kMissing);
  EXPECT_EQ(report.GetRawTemperatureAtDepth(14), kMissing);
  // Deeper than the fall-rate parabola ever reaches (about 4974 m).
  EXPECT_EQ(report.GetTemperatureAtDepth(6000), kMissing);
  EXPECT_EQ(report.GetTemperatureAtDepth(INT_MAX), kMissing);
  EXPECT_EQ(report.GetRawTemperatureAtDepth(INT_MAX), kMissing);
}

TEST(TemperatureAtDepth, NoFilteredSeriesNoTemperature) {
  XbtReport report;
  report.SetInstrumentType(kSippicanT7);
  AddRisingSamples(report, 20);
  EXPECT_EQ(report.GetTemperatureAtDepth(2), kMissing);  // not filtered yet
  EXPECT_NE(report.GetRawTemperatureAtDepth(2), kMissing);
}

TEST(TemperatureAtDepth, RawInterpolationBesideAMissingSampleHasNoTemperature) {
  XbtReport report;
  report.SetInstrumentType(kSippicanT7);
  AddRisingSamples(report, 7);
  report.AddTemperature(40.0f);  // sample 7, missing
  AddRisingSamples(report, 5);
  // 5 m lies between samples 6 and 7, 6 m between 7 and 8, 7 m between 9
  // (11.0) and 10 (12.0).
  EXPECT_EQ(report.GetRawTemperatureAtDepth(5), kMissing);
  EXPECT_EQ(report.GetRawTemperatureAtDepth(6), kMissing);
  const float t = report.GetRawTemperatureAtDepth(7);
  EXPECT_GT(t, 11.0f);
  EXPECT_LT(t, 12.0f);
}

TEST(FilteredPoint, PairsDepthAndFilteredValue) {
  XbtReport report;
  report.SetInstrumentType(kSippicanT7);
  AddRisingSamples(report, 20);
  report.FilterProfile();
  const FilteredPoint point = report.GetFilteredPoint(9);
  EXPECT_EQ(point.depth, 6.68875f);
  EXPECT_EQ(point.temperature, 20.0f);
  const FilteredPoint beyond = report.GetFilteredPoint(report.GetFilteredCount());
  EXPECT_EQ(beyond.depth, kMissing);
  EXPECT_EQ(beyond.temperature, kMissing);
}

}  // namespace
}  // namespace xbt
