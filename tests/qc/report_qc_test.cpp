// Quality control over a report's samples: depths from the fall rate, the
// launch metadata from the header, the pipeline's flags on a wire-break drop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <memory>

#include "qc/quality_control.h"
#include "reports/xbt_report.h"
#include "tests/test_reports.h"

namespace xbt::qc {
namespace {

constexpr int kSippicanT7 = 42;
constexpr std::int64_t kCheckedAt = 1735732800;  // 2025-01-01 12:00 UTC

// A T-7 drop sampled at 10 Hz: a mixed layer of 18 degrees to 40 m, then a
// thermocline with a little recorder noise; after `clampFrom` samples the
// wire breaks and the recorder holds 35.5.
std::unique_ptr<XbtReport> Drop(int samples, int clampFrom) {
  auto report = std::make_unique<XbtReport>();
  report->SetCallSign("VLMJ");
  report->SetLatitude(-38.41);
  report->SetLongitude(157.96);
  report->SetDateTime(testing::Calendar(2024, 3, 18, 3, 15));
  report->SetInstrumentType(kSippicanT7);
  report->SetTypeOfData(1);
  for (int i = 0; i < samples; ++i) {
    const double t = i / 10.0;
    const double z = 6.691 * t - 0.00225 * t * t;
    const double base = z < 40 ? 18.0 : 4.0 + 14.0 * std::exp(-(z - 40) / 200);
    const double noise = (i % 4 == 0 ? 0.02 : (i % 4 == 2 ? -0.01 : 0.0));
    report->AddTemperature(static_cast<float>(i >= clampFrom ? 35.5 : base + noise));
  }
  return report;
}

TEST(ReportQualityControl, WireBreakTailIsBadFromJustAboveTheFirstClamp) {
  const auto report = Drop(1100, 900);
  const Result result = CheckReport(*report, kCheckedAt, nullptr);
  ASSERT_EQ(result.flag.size(), 1100u);
  const double clampDepth = report->GetSampleDepth(900);
  for (std::size_t i = 900; i < 1100; ++i) EXPECT_EQ(result.flag[i], kBad) << i;
  const std::size_t usable = UsableLevelCount(result);
  ASSERT_LE(usable, 900u);
  EXPECT_LE(clampDepth - report->GetSampleDepth(static_cast<int>(usable)), 5.0);
  for (std::size_t i = 0; i < usable; ++i) {
    if (report->GetSampleDepth(static_cast<int>(i)) < 3.6)
      EXPECT_EQ(result.flag[i], kProbablyBad) << i;
    else
      EXPECT_LE(result.flag[i], kProbablyGood) << i;
  }
  // Good down to the break: the tail does not make the profile bad.
  EXPECT_EQ(result.profileFlag, kGood);
  EXPECT_NE(result.endTests & Bit(QcTest::kWireBreak), 0u);
}

TEST(ReportQualityControl, LevelsAreTheReportsSamplesAtTheirDepths) {
  const auto report = Drop(20000, 20000);
  ReportProfile read;
  ReadReportProfile(*report, kCheckedAt, read);
  ASSERT_EQ(read.depth.size(), 20000u);
  for (int i = 0; i < 20000; ++i) {
    const auto at = static_cast<std::size_t>(i);
    ASSERT_EQ(read.depth[at], report->GetSampleDepth(i)) << i;
    ASSERT_EQ(read.temperature[at], report->GetSampleTemperature(i)) << i;
  }
  EXPECT_EQ(read.profile.probeCode, kSippicanT7);
  EXPECT_EQ(read.profile.year, 2024);
  EXPECT_EQ(read.profile.month, 3);
  EXPECT_NEAR(read.profile.latitude, -38.41, 1e-4);
}

// Temperatures come from a table of every raw value a sample can hold; each
// must be the sample's own physical value.
TEST(ReportQualityControl, EveryRawSampleValueReadsAsItsTemperature) {
  XbtReport report;
  report.SetInstrumentType(kSippicanT7);
  const int raws = report.temperatureElement.GetMaximum() + 1;
  for (int raw = 0; raw < raws; ++raw) report.samples.emplace_back().SetValue(raw);
  report.samples.emplace_back();  // missing
  ReportProfile read;
  ReadReportProfile(report, kCheckedAt, read);
  ASSERT_EQ(read.temperature.size(), static_cast<std::size_t>(raws) + 1);
  for (int raw = 0; raw < raws; ++raw)
    ASSERT_EQ(read.temperature[static_cast<std::size_t>(raw)], report.GetSampleTemperature(raw)) << raw;
  EXPECT_TRUE(std::isnan(read.temperature.back()));
}

TEST(ReportQualityControl, CleanDropIsGoodBelowTheSurfaceLayer) {
  const auto report = Drop(1100, 1100);
  const Result result = CheckReport(*report, kCheckedAt, nullptr);
  EXPECT_EQ(result.profileFlag, kGood);
  EXPECT_EQ(UsableLevelCount(result), 1100u);
}

TEST(ReportQualityControl, MissingSamplesAndUnknownDepths) {
  auto report = Drop(100, 100);
  report->AddTemperature(99.0f);  // out of the element's range: a missing sample
  report->AddTemperature(10.0f);
  const Result result = CheckReport(*report, kCheckedAt, nullptr);
  EXPECT_EQ(result.flag[100], kMissing);
  EXPECT_EQ(result.flag[101], kGood);

  // Without a fall rate no level can be placed.
  report->SetInstrumentType(700);  // an XCTD: no fall-rate equation
  const Result unplaced = CheckReport(*report, kCheckedAt, nullptr);
  EXPECT_EQ(unplaced.profileFlag, kMissing);
}

// The record's total water depth reaches the water-depth test.
TEST(ReportQualityControl, TheRecordsWaterDepthBoundsTheLevels) {
  const auto report = Drop(600, 600);  // down to about 400 m
  EXPECT_FALSE(CheckReport(*report, kCheckedAt, nullptr).profileTests & Bit(QcTest::kWaterDepth));
  report->SetTotalWaterDepth(300);
  const Result result = CheckReport(*report, kCheckedAt, nullptr);
  EXPECT_TRUE(result.profileTests & Bit(QcTest::kWaterDepth));
  std::size_t first = result.flag.size();
  for (std::size_t i = 0; i < result.tests.size() && first == result.flag.size(); ++i)
    if (result.tests[i] & Bit(QcTest::kWaterDepth)) first = i;
  ASSERT_LT(first, result.flag.size());
  EXPECT_GT(report->GetSampleDepth(static_cast<int>(first)), 300.0f);
  EXPECT_LE(report->GetSampleDepth(static_cast<int>(first) - 1), 300.0f);
}

TEST(ReportQualityControl, LaunchMetadataComesFromTheHeader) {
  const auto report = Drop(100, 100);
  report->SetDateTime(testing::Calendar(2026, 3, 18, 3, 15));
  const Result result = CheckReport(*report, kCheckedAt, nullptr);
  EXPECT_EQ(result.profileTests & Bit(QcTest::kLaunchTime), Bit(QcTest::kLaunchTime));
  EXPECT_EQ(result.profileFlag, kBad);
  EXPECT_EQ(CheckReport(*report, 0, nullptr).profileFlag, kGood);
}

}  // namespace
}  // namespace xbt::qc
