// The tests against a background and the faults that end the usable profile:
// small profiles with a climatology and a sea floor written for each case,
// the flags each level must get, and the end of the usable profile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qc/quality_control.h"

namespace xbt::qc {
namespace {

using enum QcTest;

constexpr double kNaN = kUnknown;

// Open ocean in the subtropics: a thermocline from 50 m down, the sea floor
// 4,000 to 4,500 m deep.
Background OpenOcean() {
  Background b;
  b.depth = {0, 50, 100, 200, 400, 1000, 2000};
  b.temperature = {24, 23, 20, 15, 10, 5, 3};
  b.salinity = {35.5, 35.5, 35.3, 35.0, 34.8, 34.5, 34.7};
  b.seaFloorShallowest = 4000;
  b.seaFloorDeepest = 4500;
  return b;
}

// Levels every `step` metres from `first`, temperatures from `at(depth)`.
struct Drop {
  std::vector<double> depth, temperature;
};
template <typename At>
Drop MakeDrop(std::size_t count, double first, double step, At at) {
  Drop d;
  for (std::size_t i = 0; i < count; ++i) {
    const double z = first + step * static_cast<double>(i);
    d.depth.push_back(z);
    d.temperature.push_back(std::round(at(z) * 100) / 100);
  }
  return d;
}
// A drop that reads the open ocean's climatology itself, every metre from 4 m.
Drop Climatological(std::size_t count, const Background& b) {
  return MakeDrop(count, 4, 1, [&](double z) { return ClimatologicalTemperature(b, z); });
}

Result CheckAgainst(const Drop& d, const Background* b) {
  Profile p;
  p.depth = d.depth;
  p.temperature = d.temperature;
  p.background = b;
  return Check(p);
}

std::vector<std::size_t> FlaggedBy(const Result& r, QcTest test) {
  std::vector<std::size_t> levels;
  for (std::size_t i = 0; i < r.tests.size(); ++i)
    if (r.tests[i] & Bit(test)) levels.push_back(i);
  return levels;
}

TEST(Background, ColumnBetweenStandardDepths) {
  const Background b = OpenOcean();
  EXPECT_EQ(ClimatologicalTemperature(b, -1), 24);  // the surface's above it
  EXPECT_EQ(ClimatologicalTemperature(b, 75), 21.5);
  EXPECT_EQ(ClimatologicalSalinity(b, 300), 34.9);
  EXPECT_TRUE(std::isnan(ClimatologicalTemperature(b, 2000.5)));  // below its sea floor
  EXPECT_EQ(ClimatologyBottom(b), 2000);
  // The extremes over a span are at its ends or at standard depths inside.
  const TemperatureSpan span = ClimatologicalSpan(b, 25, 150);
  EXPECT_EQ(span.coldest, 17.5);
  EXPECT_EQ(span.warmest, 23.5);
  // A column cut by a missing value ends there.
  Background cut = b;
  cut.temperature[3] = kNaN;
  EXPECT_EQ(ClimatologyBottom(cut), 100);
  EXPECT_TRUE(std::isnan(ClimatologicalTemperature(cut, 150)));
  EXPECT_TRUE(std::isnan(ClimatologicalSpan(Background{}, 0, 10).coldest));
}

// The published spike measure with a run in the middle: the shortest run
// beyond both neighbours by more than 1 C, up to five levels.
TEST(QualityControl, MultiLevelSpikeBoundaryCases) {
  struct Case {
    const char* name;
    std::vector<double> temperature;
    std::vector<std::size_t> flagged;
  } cases[] = {
      {"three_levels_up_3", {15, 15, 18, 18, 18, 15, 15}, {2, 3, 4}},
      {"two_levels_down", {15, 15, 12, 12.5, 15, 15}, {2, 3}},
      {"at_the_limit", {15, 15, 16, 16, 15, 15}, {}},
      {"just_beyond", {15, 15, 16.01, 16.01, 15, 15}, {2, 3}},
      {"a_step_is_no_spike", {15, 15, 18, 18, 18, 18, 18}, {}},
      {"six_levels_too_long", {15, 15, 18, 18, 18, 18, 18, 18, 15, 15}, {}},
      // On a slope the run must clear the neighbours' line by the limit.
      {"on_a_slope", {20, 19, 18.5, 18, 16, 15}, {}},
  };
  for (const Case& c : cases) {
    Drop d;
    for (std::size_t i = 0; i < c.temperature.size(); ++i) {
      d.depth.push_back(10.0 + static_cast<double>(i));
      d.temperature.push_back(c.temperature[i]);
    }
    EXPECT_EQ(FlaggedBy(CheckAgainst(d, nullptr), kMultiLevelSpike), c.flagged) << c.name;
  }
}

// A single spike is a fault of its levels alone: the profile goes on below.
TEST(QualityControl, SpikeNeverEndsTheUsableProfile) {
  Drop d = MakeDrop(800, 4, 0.65, [](double z) { return 20 - z / 100; });
  d.temperature[490] += 3.0;  // near 322 m
  const Result r = CheckAgainst(d, nullptr);
  EXPECT_TRUE(IsRejected(r, 490));
  EXPECT_EQ(UsableLevelCount(r), 800u);
  EXPECT_FALSE(IsKept(r, 490));
  EXPECT_TRUE(IsKept(r, 491));
  EXPECT_EQ(r.endTests, 0u);
  EXPECT_EQ(r.profileFlag, kProbablyBad);
}

// Below the end every level is bad, missing ones stay missing, the profile
// flag tells the usable part; nothing usable makes the profile bad.
TEST(QualityControl, EndOfTheUsableProfile) {
  Drop d = MakeDrop(60, 10, 5, [](double z) { return 20 - z / 100; });
  for (std::size_t i = 40; i < 60; ++i) d.temperature[i] = 35.5;
  d.temperature[50] = kNaN;
  d.temperature[55] = 12.0;  // a reading among the clamps is no good level
  const Result r = CheckAgainst(d, nullptr);
  ASSERT_LE(UsableLevelCount(r), 40u);
  ASSERT_GE(UsableLevelCount(r), 38u);
  for (std::size_t i = UsableLevelCount(r); i < 60; ++i)
    EXPECT_EQ(r.flag[i], i == 50 ? kMissing : kBad) << i;
  EXPECT_NE(r.endTests & Bit(kWireBreak), 0u);
  EXPECT_EQ(r.profileFlag, kGood);

  // Lost signal: the last levels hold no value.
  Drop lost = MakeDrop(40, 10, 5, [](double z) { return 20 - z / 100; });
  for (std::size_t i = 30; i < 40; ++i) lost.temperature[i] = kNaN;
  const Result gone = CheckAgainst(lost, nullptr);
  EXPECT_EQ(UsableLevelCount(gone), 30u);
  EXPECT_EQ(gone.endTests, Bit(kMissingValue));
  EXPECT_EQ(gone.profileFlag, kGood);

  // A clamp from the first level below the surface layer: nothing usable.
  Drop dead = MakeDrop(40, 4, 5, [](double) { return 35.5; });
  EXPECT_EQ(CheckAgainst(dead, nullptr).profileFlag, kBad);
}

// A single clamp value with 20 ordinary levels below it is a fault of that
// level; with fewer it starts a clamp tail (T7_00007: 113 clamps among the
// last 124 levels, and one reading after them).
TEST(QualityControl, ClampTailAndSingleClamp) {
  Drop single = MakeDrop(60, 10, 5, [](double z) { return 20 - z / 100; });
  single.temperature[30] = -2.53;
  const Result one = CheckAgainst(single, nullptr);
  EXPECT_EQ(FlaggedBy(one, kOffScale), (std::vector<std::size_t>{30}));
  EXPECT_EQ(UsableLevelCount(one), 60u);

  Drop tail = MakeDrop(60, 10, 5, [](double z) { return 20 - z / 100; });
  for (std::size_t i = 45; i < 60; ++i) tail.temperature[i] = i % 3 == 0 ? 7.5 : 35.5;
  tail.temperature[59] = 7.58;
  const Result ended = CheckAgainst(tail, nullptr);
  EXPECT_EQ(UsableLevelCount(ended), 46u);  // from the first clamp
  EXPECT_NE(ended.endTests & Bit(kOffScale), 0u);
}

// The warm rise before a clamp goes with the break (T1_00510: +2.8 C over
// 7 m); a fall into the break, or a rise below 0.3 C, does not.
TEST(QualityControl, WarmRampBeforeABreak) {
  auto withRamp = [](double rise) {
    Drop d = MakeDrop(200, 300, 0.2, [](double z) { return 3.4 - (z - 300) / 100; });
    for (std::size_t i = 150; i < 180; ++i)
      d.temperature[i] = d.temperature[149] + rise * static_cast<double>(i - 149) / 30;
    for (std::size_t i = 180; i < 200; ++i) d.temperature[i] = 35.5;
    return d;
  };
  const Result ramp = CheckAgainst(withRamp(2.8), nullptr);
  EXPECT_EQ(UsableLevelCount(ramp), 150u);
  EXPECT_EQ(FlaggedBy(ramp, kWarmRamp).front(), 150u);
  EXPECT_NE(ramp.endTests & Bit(kWarmRamp), 0u);
  const Result small = CheckAgainst(withRamp(0.28), nullptr);
  EXPECT_TRUE(FlaggedBy(small, kWarmRamp).empty());
  EXPECT_GE(UsableLevelCount(small), 178u);
}

// An isothermal tail within 0.05 C over 50 m or more where the climatology
// changes by 0.5 C or more, below a level 0.5 C off; a mixed layer above a
// thermocline or down to the drop's end, or a tail where the climatology is
// as uniform (the deep Mediterranean), is none.
TEST(QualityControl, IsothermalTail) {
  const Background ocean = OpenOcean();
  Drop stuck = Climatological(400, ocean);
  for (std::size_t i = 207; i < 400; ++i) stuck.temperature[i] = i % 2 ? 15.01 : 14.99;
  const Result r = CheckAgainst(stuck, &ocean);
  EXPECT_EQ(UsableLevelCount(r), 207u);  // from 211 m
  EXPECT_NE(r.endTests & Bit(kIsothermal), 0u);
  EXPECT_EQ(CheckAgainst(stuck, nullptr).endTests, 0u);  // no background, no test

  Background uniform = ocean;
  for (double& t : uniform.temperature) t = 13.0 + (t - 13.0) / 100;
  EXPECT_EQ(CheckAgainst(stuck, &uniform).endTests & Bit(kIsothermal), 0u);

  Drop short_tail = Climatological(400, ocean);
  for (std::size_t i = 351; i < 400; ++i) short_tail.temperature[i] = 10.0;  // 48 m
  EXPECT_EQ(CheckAgainst(short_tail, &ocean).endTests & Bit(kIsothermal), 0u);

  Drop mixed = Climatological(400, ocean);
  for (std::size_t i = 0; i < 100; ++i) mixed.temperature[i] = 23.8;
  EXPECT_EQ(UsableLevelCount(CheckAgainst(mixed, &ocean)), 400u);
  Drop mixedToTheEnd = MakeDrop(150, 4, 1, [](double z) { return 23.9 - 0.0005 * z; });
  EXPECT_EQ(UsableLevelCount(CheckAgainst(mixedToTheEnd, &ocean)), 150u);
}

// The climatology test: beyond the layer's tolerance of what the climatology
// gives within 100 m up or down, flag 2; deeper than the climatology reaches,
// no judgement.
TEST(QualityControl, ClimatologyBoundaryCases) {
  const Background ocean = OpenOcean();
  struct Case {
    const char* name;
    double depth, temperature;
    bool flagged;
  } cases[] = {
      {"surface_seasonal_warmth", 20, 31.9, false},   // 8 C over 24 allowed
      {"surface_too_warm", 20, 32.1, true},
      {"thermocline_heaved_100m", 300, 15.0, false},  // 15 C lies at 200 m
      {"thermocline_too_warm", 300, 18.1, true},      // 3 C beyond 15
      {"deep_too_cold", 1500, 1.7, true},             // 2 C below 3.8 at 1600 m
      {"deep_within", 1500, 1.9, false},
      {"below_the_climatology", 2600, 30.0, false},
  };
  for (const Case& c : cases) {
    Drop d;
    d.depth = {c.depth - 2, c.depth - 1, c.depth};
    const double t = ClimatologicalTemperature(ocean, std::min(c.depth, 2000.0));
    d.temperature = {t, t, c.temperature};
    const Result r = CheckAgainst(d, &ocean);
    EXPECT_EQ(!FlaggedBy(r, kClimatology).empty() && FlaggedBy(r, kClimatology).back() == 2,
              c.flagged)
        << c.name;
    if (c.flagged) {
      EXPECT_EQ(r.flag[2], kProbablyGood) << c.name;
    }
  }
}

// The sea floor: deeper than 1.1 times the deepest sea floor around plus
// 25 m ends the profile (T5_00002's memo gives 2,319 m where the nearest
// ETOPO5 cell gives 219 m: only the deepest around holds it).
TEST(QualityControl, SeaFloorAndTheProbeLyingOnIt) {
  Background shelf = OpenOcean();
  shelf.seaFloorShallowest = 40;
  shelf.seaFloorDeepest = 100;  // limit 135 m
  Drop d = Climatological(200, shelf);
  const Result r = CheckAgainst(d, &shelf);
  EXPECT_EQ(d.depth[UsableLevelCount(r)], 136);
  EXPECT_EQ(r.endTests, Bit(kSeaFloor));

  // T7_00070: one temperature from the shelf's floor on, past the limit;
  // the levels from 40 m already read it within 0.2 C.
  Drop lying = d;
  for (std::size_t i = 40; i < 200; ++i) lying.temperature[i] = 23.2 - 0.0005 * (i - 40.0);
  const Result onFloor = CheckAgainst(lying, &shelf);
  EXPECT_EQ(lying.depth[UsableLevelCount(onFloor)], 40);
  EXPECT_NE(onFloor.endTests & Bit(kOnSeaFloor), 0u);

  // Water mixed from the surface down to a floor it never passes (a shelf
  // in winter): no fault.
  Drop mixedShelf = MakeDrop(120, 4, 1, [](double z) { return 23.2 - 0.0005 * z; });
  EXPECT_EQ(UsableLevelCount(CheckAgainst(mixedShelf, &shelf)), 120u);
}

// A kick near the sea floor after which the trace turns ten times noisier
// (CAST_06 at 385 m) ends the profile there; the same kick far above the
// sea floor around is a spike.
TEST(QualityControl, SeaFloorHit) {
  Background slope = OpenOcean();
  slope.seaFloorShallowest = 150;
  slope.seaFloorDeepest = 600;
  Drop d = MakeDrop(300, 200, 0.66, [](double z) { return 12 - (z - 200) / 200; });
  d.temperature[200] -= 3.3;
  for (std::size_t i = 201; i < 300; ++i) d.temperature[i] += (i % 2 ? 0.3 : -0.2);
  const Result hit = CheckAgainst(d, &slope);
  EXPECT_EQ(UsableLevelCount(hit), 200u);
  EXPECT_EQ(hit.endTests & Bit(kSeaFloorHit), Bit(kSeaFloorHit));

  Background deep = OpenOcean();
  EXPECT_EQ(CheckAgainst(d, &deep).endTests & Bit(kSeaFloorHit), 0u);
}

}  // namespace
}  // namespace xbt::qc
