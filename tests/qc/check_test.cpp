// The tests over small profiles: the published boundary cases first, then a
// profile per fault with the flags each level must get.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "qc/quality_control.h"

namespace xbt::qc {
namespace {

using enum QcTest;

constexpr double kNaN = kUnknown;

struct Case {
  const char* name;
  std::vector<double> depth;
  std::vector<double> temperature;
  QcTest test;
  std::vector<std::size_t> flagged;  // levels (from 0) the test must flag
};

std::vector<std::size_t> FlaggedBy(const Result& result, QcTest test) {
  std::vector<std::size_t> levels;
  for (std::size_t i = 0; i < result.tests.size(); ++i)
    if (result.tests[i] & Bit(test)) levels.push_back(i);
  return levels;
}

Result CheckOf(const std::vector<double>& depth, const std::vector<double>& temperature,
               int probe = -1) {
  Profile profile;
  profile.depth = depth;
  profile.temperature = temperature;
  profile.probeCode = probe;
  return Check(profile);
}

std::vector<double> Depths(std::size_t count, double first, double step) {
  std::vector<double> depth;
  for (std::size_t i = 0; i < count; ++i) depth.push_back(first + step * static_cast<double>(i));
  return depth;
}

TEST(QualityControl, PublishedAndProjectBoundaryCases) {
  const std::vector<Case> cases = {
      // IQuOD AutoQC validation of the CSIRO wire-break test.
      {"wb_cold_beyond", {10, 20, 30}, {-2.399, -2.399, -2.4001}, kWireBreak, {2}},
      {"wb_warm_beyond", {10, 20, 30}, {31.99, 31.99, 32.001}, kWireBreak, {2}},
      {"wb_cold_limit", {10, 20, 30}, {-2.399, -2.399, -2.4}, kWireBreak, {}},
      {"wb_warm_limit", {10, 20, 30}, {31.99, 31.99, 32}, kWireBreak, {}},
      {"wb_not_at_bottom", {10, 20, 30}, {0, 32.01, 31.99}, kWireBreak, {}},
      {"wb_whole_profile", {10, 20, 30}, {35, 36, 37}, kWireBreak, {}},
      {"wb_untight_transition", {10, 20, 30, 40, 50, 60}, {5, 5, 5, 9, 35.5, 35.5}, kWireBreak,
       {2, 3, 4, 5}},
      // AutoQC validation of the CSIRO depth test: 3.6 m itself passes.
      {"depth_two_shallow", {0, 1, 20}, {10, 10, 10}, kSurfaceLayer, {0, 1}},
      {"depth_limit", {0, 3.6, 20}, {10, 10, 10}, kSurfaceLayer, {0}},
      // Recorder clamp values, at hundredths; with fewer than 20 other
      // levels below, a clamp starts a tail that ends the profile.
      {"clamp_cold_tail", {10, 20, 30}, {4, -2.53, 3}, kOffScale, {1, 2}},
      {"clamp_warm_tail", {10, 20, 30}, {35.5, 35.49, 35.51}, kOffScale, {0, 1, 2}},
      {"range_low", {10, 20, 30}, {0, -2.51, -2.5}, kGlobalRange, {1}},
      {"range_high", {10, 20, 30}, {40, 40.01, 30}, kGlobalRange, {1}},
      {"envelope_warm_deep", {250, 350, 1200}, {29, 27.5, 18}, kEnvelope, {1}},
      {"envelope_surface_row", {3.6, 30, 1200}, {37.5, 36, 18.5}, kEnvelope, {0, 2}},
      // Layer bounds on levels in depth order, and on levels out of it.
      {"envelope_layer_bounds", {25, 25.01, 300, 300.01, 1100, 1100.5},
       {36.5, 36.5, 28, 28, 18.5, 18.5}, kEnvelope, {1, 3, 5}},
      {"envelope_out_of_order", {300.01, 25, 1100.5, 25.01, 1100, 300},
       {28, 36.5, 18.5, 36.5, 18.5, 28}, kEnvelope, {0, 2, 3}},
      {"spike", {10, 11, 12, 13}, {10, 13, 10, 10}, kSpike, {1}},
      // On a slope the neighbours' own difference is taken off: 4 - 1 = 3.
      {"spike_on_a_slope", {10, 11, 12}, {10, 15, 12}, kSpike, {1}},
      {"spike_at_limit", {10, 11, 12}, {10, 12, 10}, kSpike, {}},
      {"gradient_not_spike", {10, 11, 12}, {0, 0, 21}, kGradient, {1}},
      {"top_spike", {5, 6, 7, 8}, {25, 12, 11.9, 11.8}, kTopBottomSpike, {0}},
      {"bottom_spike", {5, 6, 7, 8}, {12, 11.9, 11.8, 0.5}, kTopBottomSpike, {3}},
      {"missing_temperature", {10, 20, 30}, {10, kNaN, 9}, kMissingValue, {1}},
      {"missing_depth", {10, kNaN, 30}, {10, 9.5, 9}, kMissingValue, {1}},
  };
  for (const Case& c : cases) {
    const Result result = CheckOf(c.depth, c.temperature);
    EXPECT_EQ(FlaggedBy(result, c.test), c.flagged) << c.name;
  }
}

TEST(QualityControl, LevelFlagIsTheWorstOfItsTests) {
  // A clamp tail after a wire break: clamp and wire break (4) outweigh the
  // envelope (3); the level before the jump is not tight, so the wire break
  // takes it too; the surface level keeps 3; the missing level is 9.
  const Result result = CheckOf({1, 100, 200, 300, 400, 500, 600},
                                {20, 20, 20, 20.05, kNaN, 35.5, 35.5});
  EXPECT_EQ(result.flag, (std::vector<std::uint8_t>{3, 1, 1, 4, 9, 4, 4}));
  EXPECT_EQ(result.tests[3], Bit(kWireBreak));
  EXPECT_EQ(result.tests[5], Bit(kOffScale) | Bit(kWireBreak) | Bit(kEnvelope));
  // The wire broke below good levels: the profile is good down to the break.
  EXPECT_EQ(result.profileFlag, kGood);
  EXPECT_EQ(UsableLevelCount(result), 3u);
  EXPECT_FALSE(IsRejected(result, 0));
  EXPECT_TRUE(IsRejected(result, 3));
}

// A level flagged 3 is rejected as one flagged 4 is: it is left out of every
// profile sent on, though as a single level it does not end the usable one.
TEST(QualityControl, AProbablyBadLevelIsRejected) {
  const Result spike = CheckOf({10, 11, 12, 13, 14}, {10, 10, 13, 10, 10});
  ASSERT_EQ(spike.flag.size(), 5u);
  EXPECT_EQ(spike.flag[2], kProbablyBad);
  EXPECT_TRUE(IsRejected(spike, 2));
  EXPECT_FALSE(IsKept(spike, 2));
  EXPECT_TRUE(IsKept(spike, 3));
  EXPECT_EQ(UsableLevelCount(spike), 5u);
}

// Every envelope layer (lo, hi] tests the levels at its own bottom depth
// hi: its warmest and coldest bounds pass there, a hundredth beyond them
// does not, whatever the next layer allows.
TEST(QualityControl, EachEnvelopeLayerTestsTheLevelAtItsBottom) {
  for (const Threshold& row : DefaultThresholds()) {
    if (row.test != kEnvelope) continue;
    const double bottom = row.values[1], cold = row.values[2], warm = row.values[3];
    SCOPED_TRACE(std::to_string(bottom) + " m");
    const std::vector<double> depth = {bottom, bottom, bottom, bottom};
    const Result result = CheckOf(depth, {warm, cold, warm + 0.01, cold - 0.01});
    EXPECT_EQ(FlaggedBy(result, kEnvelope), (std::vector<std::size_t>{2, 3}));
  }
}

// The envelope as GTSPP publishes it (GTSPP Real-Time Quality Control Manual,
// test 2.4, in CoTeDe's gtspp configuration): depth layers in metres and the
// temperatures allowed in each.
TEST(QualityControl, TheEnvelopeIsGtsppsPublishedTable) {
  struct Layer {
    double top, bottom, coldest, warmest;
  };
  const Layer published[] = {
      {0, 25, -2, 37},       {25, 50, -2, 36},      {50, 100, -2, 36},     {100, 150, -2, 34},
      {150, 200, -2, 33},    {200, 300, -2, 29},    {300, 400, -2, 27},    {400, 1100, -2, 27},
      {1100, 3000, -1.5, 18}, {3000, 5500, -1.5, 7}, {5500, 12000, -1.5, 4},
  };
  std::vector<Layer> ours;
  for (const Threshold& row : DefaultThresholds())
    if (row.test == kEnvelope)
      ours.push_back({row.values[0], row.values[1], row.values[2], row.values[3]});
  ASSERT_EQ(ours.size(), std::size(published));
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].top, published[i].top) << i;
    EXPECT_EQ(ours[i].bottom, published[i].bottom) << i;
    EXPECT_EQ(ours[i].coldest, published[i].coldest) << i;
    EXPECT_EQ(ours[i].warmest, published[i].warmest) << i;
  }
}

TEST(QualityControl, ProfileFlag) {
  EXPECT_EQ(CheckOf({0, 10, 20}, {20, 20, 19.5}).profileFlag, kGood);
  // The surface layer alone does not make a profile suspect.
  EXPECT_EQ(CheckOf({0, 1, 2}, {20, 26, 20}).profileFlag, kGood);
  EXPECT_EQ(CheckOf({10, 20}, {kNaN, kNaN}).profileFlag, kMissing);
  EXPECT_EQ(CheckOf({}, {}).profileFlag, kNoQc);
  EXPECT_EQ(CheckOf({10, 350}, {29, 28}).profileFlag, kProbablyBad);
}

TEST(QualityControl, StuckValueNeedsBothCountAndSpan) {
  struct StuckCase {
    std::size_t levels;
    double step;  // metres between levels
    std::size_t below;  // varying levels after the run
    bool flagged;
  } const cases[] = {
      {30, 5.0, 0, true},    // 145 m
      {30, 1.0, 0, false},   // 29 m
      {19, 10.0, 0, false},  // too few levels over 180 m
      {21, 5.0, 0, true},    // 100 m exactly
      // Exactly the fewest levels, over more than 100 m, ending above the
      // bottom; one level fewer is no stuck run.
      {20, 5.5, 15, true},
      {19, 5.6, 15, false},
  };
  for (const StuckCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.levels) + " x " + std::to_string(c.step) + ", " +
                 std::to_string(c.below) + " below");
    // A varying upper part, the run of zeros, then a varying lower part.
    std::vector<double> depth = Depths(10 + c.levels + c.below, 10, c.step);
    std::vector<double> temperature;
    for (std::size_t i = 0; i < 10; ++i) temperature.push_back(15.0 - 0.3 * static_cast<double>(i));
    temperature.resize(10 + c.levels, 0.0);
    for (std::size_t i = 0; i < c.below; ++i)
      temperature.push_back(1.0 + 0.05 * static_cast<double>(i % 2) + 0.1 * static_cast<double>(i));
    const Result result = CheckOf(depth, temperature);
    const std::vector<std::size_t> flagged = FlaggedBy(result, kStuckValue);
    // A stuck run ends the usable profile: the levels below it carry its test.
    ASSERT_EQ(flagged.size(), c.flagged ? c.levels + c.below : 0u);
    if (c.flagged) {
      EXPECT_EQ(flagged.front(), 10u);
      EXPECT_EQ(result.usableEnd, 10u);
    }
  }
}

TEST(QualityControl, StuckRunStartsWhereTheLastRunBroke) {
  // Each run lies within 0.0001 of its first level. A slow drift keeps every
  // step small, yet no run holds 20 levels; a stuck tail one small step after
  // the level above it is a run of its own.
  const std::vector<double> depth = Depths(40, 10, 5);
  std::vector<double> drift, tail(10, 12.0);
  for (std::size_t i = 0; i < 40; ++i) drift.push_back(5.0 + 0.00006 * static_cast<double>(i));
  tail.push_back(12.00015);
  tail.resize(40, 12.0003);
  EXPECT_TRUE(FlaggedBy(CheckOf(depth, drift), kStuckValue).empty());
  const std::vector<std::size_t> flagged = FlaggedBy(CheckOf(depth, tail), kStuckValue);
  ASSERT_EQ(flagged.size(), 29u);
  EXPECT_EQ(flagged.front(), 11u);
}

TEST(QualityControl, DeeperThanTheProbeOrTheWater) {
  // Sippican T-7 (code 42) is rated to 760 m: 5 % more is 798 m.
  const Result t7 = CheckOf({700, 790, 798, 800}, {5, 4.9, 4.8, 4.7}, 42);
  EXPECT_EQ(FlaggedBy(t7, kRatedDepth), (std::vector<std::size_t>{3}));
  EXPECT_EQ(t7.flag[3], kProbablyBad);
  EXPECT_TRUE(FlaggedBy(CheckOf({700, 2000}, {5, 4}, -1), kRatedDepth).empty());

  std::vector<double> depth = {10, 50, 60}, temperature = {10, 9, 8};
  Profile profile;
  profile.depth = depth;
  profile.temperature = temperature;
  profile.waterDepth = 50;
  EXPECT_EQ(FlaggedBy(Check(profile), kWaterDepth), (std::vector<std::size_t>{2}));
  profile.waterDepth = -1;  // unknown
  EXPECT_TRUE(FlaggedBy(Check(profile), kWaterDepth).empty());
}

// A thermocline of 10 Hz levels with a few hundredths of variation per level
// (a deterministic pattern), a warm kick at `kick`, then the probe on the sea
// floor: the temperature of the level above the kick with rare 0.01 steps.
std::vector<double> BottomHitProfile(std::size_t count, std::size_t kick, bool quietAfter) {
  std::vector<double> t;
  double value = 15.0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i < kick || !quietAfter) {
      value += (i % 3 == 0) ? -0.06 : ((i % 3 == 1) ? 0.02 : -0.01);
      t.push_back(std::round(value * 100) / 100);
    } else if (i == kick) {
      t.push_back(t.back() + 0.33);
    } else {
      t.push_back(t[kick - 1] + ((i / 37) % 2 == 0 ? 0.0 : 0.01));
    }
  }
  if (!quietAfter) t[kick] = t[kick - 1] + 0.33;
  return t;
}

// The bottom-hit profile's kick at `kick` relaxing by `back` degrees only,
// the temperature staying there on the bottom.
std::vector<double> HalfRelaxedBottomHit(std::size_t count, std::size_t kick, double rise,
                                         double back) {
  std::vector<double> t = BottomHitProfile(count, kick, true);
  const double before = t[kick - 1];
  t[kick] = before + rise;
  for (std::size_t i = kick + 1; i < count; ++i)
    t[i] = before + rise - back + ((i / 37) % 2 == 0 ? 0.0 : 0.01);
  return t;
}

// A mixed layer of one temperature, a warm kick, then levels that change by
// a hundredth every other level: quiet, but not quieter than what lies
// above, so no sea floor.
std::vector<double> KickOverAMixedLayer(std::size_t count, std::size_t kick) {
  std::vector<double> t(kick, 18.0);
  t.push_back(18.33);
  for (std::size_t i = kick + 1; i < count; ++i)
    t.push_back(18.0 - 0.01 * static_cast<double>((i - kick) / 2));
  return t;
}

TEST(QualityControl, BottomHit) {
  const std::vector<double> depth = Depths(200, 5, 0.65);
  const Result hit = CheckOf(depth, BottomHitProfile(200, 100, true));
  const std::vector<std::size_t> flagged = FlaggedBy(hit, kBottomHit);
  ASSERT_FALSE(flagged.empty());
  EXPECT_EQ(flagged.front(), 100u);
  EXPECT_EQ(flagged.size(), 100u);
  EXPECT_EQ(hit.flag[150], kBad);

  // The same kick with the variability going on is fine structure.
  EXPECT_TRUE(FlaggedBy(CheckOf(depth, BottomHitProfile(200, 100, false)), kBottomHit).empty());
  // Too close to the bottom to judge the variability after it.
  EXPECT_TRUE(FlaggedBy(CheckOf(depth, BottomHitProfile(200, 185, true)), kBottomHit).empty());

  // A kick that relaxes by 0.12 only, more than half the 0.2 of a kick but
  // less than a whole one: the probe still sits on the bottom.
  const std::vector<std::size_t> half =
      FlaggedBy(CheckOf(depth, HalfRelaxedBottomHit(200, 100, 0.4, 0.12)), kBottomHit);
  ASSERT_FALSE(half.empty());
  EXPECT_EQ(half.front(), 100u);
  // Relaxing by less than half of that is no kick and back.
  EXPECT_TRUE(
      FlaggedBy(CheckOf(depth, HalfRelaxedBottomHit(200, 100, 0.4, 0.08)), kBottomHit).empty());
  // Over a quiet mixed layer the structure below is no sea floor.
  EXPECT_TRUE(FlaggedBy(CheckOf(depth, KickOverAMixedLayer(200, 100)), kBottomHit).empty());
}

TEST(QualityControl, LaunchMetadata) {
  struct LaunchCase {
    int year, month, day, hour, minute;
    double latitude, longitude;
    TestSet fired;
  } const cases[] = {
      {2024, 3, 18, 3, 15, -38.4, 158.0, 0},
      {1966, 1, 1, 0, 0, 0, 0, 0},
      {1965, 12, 31, 23, 59, 0, 0, Bit(kLaunchTime)},
      {2023, 2, 29, 12, 0, 0, 0, Bit(kLaunchTime)},
      {2024, 2, 29, 12, 0, 0, 0, 0},
      {2024, 13, 1, 12, 0, 0, 0, Bit(kLaunchTime)},
      {2024, 4, 1, 24, 0, 0, 0, Bit(kLaunchTime)},
      {2025, 1, 2, 0, 0, 0, 0, Bit(kLaunchTime)},  // after the check
      {-1, -1, -1, -1, -1, kNaN, kNaN, 0},          // unknown is no fault
      {2024, 3, 18, 3, 15, 90.5, 0, Bit(kPosition)},
      {2024, 3, 18, 3, 15, 0, -180.01, Bit(kPosition)},
  };
  const std::vector<double> depth = {10, 20}, temperature = {10, 9};
  for (const LaunchCase& c : cases) {
    Profile p;
    p.depth = depth;
    p.temperature = temperature;
    p.year = c.year, p.month = c.month, p.day = c.day, p.hour = c.hour, p.minute = c.minute;
    p.latitude = c.latitude, p.longitude = c.longitude;
    p.checkedAt = 1735732800;  // 2025-01-01 12:00 UTC
    const Result result = Check(p);
    EXPECT_EQ(result.profileTests, c.fired) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(result.profileFlag, c.fired ? kBad : kGood) << c.year;
    EXPECT_EQ(result.flag, (std::vector<std::uint8_t>{1, 1}));
  }
}

TEST(QualityControl, GtsppEquivalents) {
  const std::pair<std::uint8_t, int> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {9, 15}};
  for (const auto& [iode, gtspp] : cases) EXPECT_EQ(GtsppFlag(iode), gtspp) << int{iode};
}

TEST(QualityControl, EveryTestHasThresholdsAndTheEnvelopeLayersFollowOnAnother) {
  std::set<QcTest> seen;
  double layerBottom = 0.0;
  for (const Threshold& row : DefaultThresholds()) {
    seen.insert(row.test);
    EXPECT_TRUE(row.flag >= 1 && row.flag <= 4) << TestName(row.test);
    EXPECT_NE(std::string(row.source), "") << TestName(row.test);
    if (row.test == kEnvelope) {
      EXPECT_EQ(row.values[0], layerBottom);
      layerBottom = row.values[1];
    }
  }
  for (int i = 0; i < kTestCount; ++i)
    if (static_cast<QcTest>(i) != kMissingValue) {
      EXPECT_TRUE(seen.count(static_cast<QcTest>(i))) << i;
    }
}

TEST(QualityControl, ATestLeftOutOfTheTableDoesNotRun) {
  std::vector<Threshold> table;
  for (const Threshold& row : DefaultThresholds())
    if (row.test != kOffScale) table.push_back(row);
  std::vector<double> depth = {10, 20, 30}, temperature = {4, -2.53, 3};
  Profile profile;
  profile.depth = depth;
  profile.temperature = temperature;
  EXPECT_TRUE(FlaggedBy(Check(profile, table), kOffScale).empty());
  EXPECT_EQ(FlaggedBy(Check(profile), kOffScale), (std::vector<std::size_t>{1, 2}));
}

}  // namespace
}  // namespace xbt::qc
