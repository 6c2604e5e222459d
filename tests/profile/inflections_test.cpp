// Inflection points: the corridor selection, driven through a report's profile
// and through the selection on its own with temperatures given per depth.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "profile/inflection_selection.h"
#include "reports/xbt_report.h"

namespace xbt {

bool operator==(const DepTemp& a, const DepTemp& b) {
  return a.depth == b.depth && a.temperature == b.temperature;
}

void PrintTo(const DepTemp& p, std::ostream* os) {
  *os << "(" << p.depth << ", " << p.temperature << ")";
}

namespace {

using Points = std::vector<DepTemp>;

constexpr int kSippicanT7 = 42;
constexpr int kDeepBlue = 52;
constexpr int kLinearAxbt = 510;  // 1.524 m/s: 6.56 samples per metre
constexpr int kTskAxbt = 261;     // no fall-rate coefficients

Points InflectionsOf(const XbtReport& report) {
  Points points;
  for (int k = 0; k < report.GetInflectionCount(); ++k)
    points.push_back(report.GetInflectionPoint(k));
  return points;
}

void AddConstantSamples(XbtReport& report, int count, float celsius) {
  for (int i = 0; i < count; ++i) report.AddTemperature(celsius);
}

// Levels that end with a spike, so that the last usable depth is `end`; the
// inflection points still come from the filtered samples.
void SetProfileEndWithLevels(XbtReport& report, int end) {
  for (int n = 1; n <= end; ++n) report.AddLevel(20.0f);
  report.AddLevel(30.0f);
}

// A probe of 1.524 m/s whose samples step down so that the temperatures
// interpolated at 2 ... 8 m are exactly 20, 20, 20, 19, 18, 18, 17: each depth
// falls between two filtered values (samples 13-14 for 2 m, 20-21 for 3 m,
// 26-27, 32-33, 39-40, 45-46, 52-53 for 8 m) that lie on one step.
void AddWorkedExampleProfile(XbtReport& report) {
  report.SetInstrumentType(kLinearAxbt);
  for (int i = 0; i < 70; ++i) {
    const float t = i <= 28 ? 20.0f : i <= 36 ? 19.0f : i <= 48 ? 18.0f : 17.0f;
    report.AddTemperature(t);
  }
}

TEST(Inflections, WorkedExampleThroughTheProfile) {
  XbtReport report;
  AddWorkedExampleProfile(report);
  SetProfileEndWithLevels(report, 8);
  const float expected[] = {20.0f, 20.0f, 20.0f, 19.0f, 18.0f, 18.0f, 17.0f};
  report.FilterProfile();
  for (int d = 2; d <= 8; ++d) ASSERT_EQ(report.GetTemperatureAtDepth(d), expected[d - 2]) << d;

  EXPECT_TRUE(report.ComputeInflectionPoints());
  EXPECT_TRUE(report.inflectionsDone);
  EXPECT_EQ(report.GetProfileEnd(), 8);
  EXPECT_EQ(InflectionsOf(report), (Points{{2, 20.0f}, {5, 19.0f}, {7, 18.0f}, {8, 17.0f}}));
}

TEST(Inflections, WorkedExampleGivenDepthByDepth) {
  const std::map<int, float> profile = {{2, 20.0f}, {3, 20.0f}, {4, 20.0f}, {5, 19.0f},
                                        {6, 18.0f}, {7, 18.0f}, {8, 17.0f}};
  Points points;
  EXPECT_TRUE(profile::SelectInflectionPoints(8, [&](int d) { return profile.at(d); }, points));
  EXPECT_EQ(points, (Points{{2, 20.0f}, {5, 19.0f}, {7, 18.0f}, {8, 17.0f}}));
}

// A depth without a temperature (-9999.0) is stepped over: it is never taken
// and narrows no corridor; the first point, and the corridor after a point,
// come from the next depth that has one.
TEST(Inflections, DepthsWithoutATemperatureAreSteppedOver) {
  constexpr float m = -9999.0f;
  struct Case {
    const char* name;
    std::vector<float> temperatures;  // at 2, 3, ... metres, down to the end
    bool selected;
    Points points;
  };
  const Case cases[] = {
      {"gap in a constant profile",
       {20.0f, 20.0f, 20.0f, m, m, m, 20.0f, 20.0f, 20.0f},
       true,
       {{2, 20.0f}, {10, 20.0f}}},
      {"gap at the top", {m, m, 20.0f, 20.0f, 20.0f, 20.0f}, true, {{4, 20.0f}, {7, 20.0f}}},
      {"gap after a point",  // the worked example without 6 m
       {20.0f, 20.0f, 20.0f, 19.0f, m, 18.0f, 17.0f},
       true,
       {{2, 20.0f}, {5, 19.0f}, {8, 17.0f}}},
      {"no temperature at all", {m, m, m, m}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int end = 1 + static_cast<int>(c.temperatures.size());
    const auto temperatureAt = [&](int d) {
      return d >= 2 && d <= end ? c.temperatures[static_cast<std::size_t>(d - 2)] : m;
    };
    Points points;
    EXPECT_EQ(profile::SelectInflectionPoints(end, temperatureAt, points), c.selected);
    EXPECT_EQ(points, c.points);
  }
}

// Through a report: a gap of missing samples gives no point inside it, and
// a profile of missing samples alone has no point at all.
TEST(Inflections, MissingSamplesGiveNoPoint) {
  XbtReport gap;
  gap.SetInstrumentType(kSippicanT7);
  AddConstantSamples(gap, 100, 15.0f);
  AddConstantSamples(gap, 30, 40.0f);  // samples 100 to 129, missing
  AddConstantSamples(gap, 100, 14.0f);
  EXPECT_TRUE(gap.ComputeInflectionPoints());
  // The first level below the gap, 87 m (sample 129 at 85.9 m is missing),
  // is the one point between the ends; none comes from inside the gap.
  EXPECT_EQ(InflectionsOf(gap), (Points{{2, 15.0f}, {87, 14.0f}, {150, 14.0f}}));

  XbtReport none;
  none.SetInstrumentType(kSippicanT7);
  AddConstantSamples(none, 40, 40.0f);
  none.inflections = {{99, 1.0f}};
  EXPECT_FALSE(none.ComputeInflectionPoints());
  EXPECT_FALSE(none.inflectionsDone);
  EXPECT_TRUE(InflectionsOf(none).empty());
}

TEST(Inflections, ShortLastUsableDepths) {
  struct Case {
    int end;
    Points points;
  };
  const Case cases[] = {
      {2, {{2, 20.0f}}},  // the end point duplicates 2 m and goes
      {3, {{2, 20.0f}, {3, 20.0f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    XbtReport report;
    report.SetInstrumentType(kSippicanT7);
    AddConstantSamples(report, 100, 20.0f);
    SetProfileEndWithLevels(report, c.end);
    EXPECT_TRUE(report.ComputeInflectionPoints());
    EXPECT_EQ(InflectionsOf(report), c.points);
  }
}

TEST(Inflections, ConstantProfileKeepsOnlyItsEnds) {
  XbtReport report;
  report.SetInstrumentType(kSippicanT7);
  AddConstantSamples(report, 100, 12.34f);
  EXPECT_TRUE(report.ComputeInflectionPoints());
  EXPECT_EQ(report.GetProfileEnd(), 64);
  EXPECT_EQ(InflectionsOf(report), (Points{{2, 12.34f}, {64, 12.34f}}));
  EXPECT_EQ(report.GetInflectionPoint(2), (DepTemp{0, 0.0f}));
}

TEST(Inflections, ShallowProfileOrNoFallRateChangesNothing) {
  struct Case {
    const char* name;
    int instrument;
    int samples;
  };
  const Case cases[] = {
      {"4 m at the last sample", kSippicanT7, 6},
      {"no fall rate", kTskAxbt, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XbtReport report;
    report.SetInstrumentType(c.instrument);
    AddConstantSamples(report, c.samples, 20.0f);
    report.inflections = {{99, 1.0f}};
    report.SetInflectionsDone(true);
    EXPECT_FALSE(report.ComputeInflectionPoints());
    EXPECT_FALSE(report.inflectionsDone);
    EXPECT_EQ(InflectionsOf(report), (Points{{99, 1.0f}}));
    EXPECT_FALSE(report.filterDone);
  }

  XbtReport fiveMetres;  // 7 samples reach 4.68 m, rounded to 5
  fiveMetres.SetInstrumentType(kSippicanT7);
  AddConstantSamples(fiveMetres, 7, 20.0f);
  EXPECT_TRUE(fiveMetres.ComputeInflectionPoints());
}

TEST(Inflections, SecondCallGivesTheSamePoints) {
  XbtReport report;
  report.SetInstrumentType(kDeepBlue);
  // A mixed layer over a thermocline, for 300 s of fall.
  for (int i = 0; i < 3000; ++i) {
    const double t = i / 10.0;
    const double z = 6.691 * t - 0.00225 * t * t;
    const double celsius = z < 40.0 ? 27.0 : 5.0 + 22.0 * std::exp(-(z - 40.0) / 150.0);
    report.AddTemperature(static_cast<float>(celsius));
  }
  ASSERT_TRUE(report.ComputeInflectionPoints());
  const Points first = InflectionsOf(report);
  const int levels = report.GetLevelCount();
  ASSERT_TRUE(report.ComputeInflectionPoints());
  EXPECT_EQ(InflectionsOf(report), first);
  EXPECT_EQ(report.GetLevelCount(), levels);

  ASSERT_GE(first.size(), 3u);
  EXPECT_LT(first.size(), 30u);
  EXPECT_EQ(first.front().depth, 2);
  EXPECT_EQ(first.back().depth, report.GetProfileEnd());
  for (std::size_t k = 1; k < first.size(); ++k) EXPECT_LT(first[k - 1].depth, first[k].depth);
  // The mixed layer is one straight line: nothing is taken inside it.
  EXPECT_GE(first[1].depth, 38);
}

// Temperatures that zigzag between 0 and `amplitude` metre by metre, with
// the number of selection attempts counted (each asks for 2 m once).
struct Zigzag {
  float amplitude;
  int attempts = 0;

  float operator()(int d) {
    if (d == 2) ++attempts;
    return d % 2 == 1 ? amplitude : 0.0f;
  }
};

TEST(Inflections, SecondToleranceWhenTheFirstTakesThirtyPoints) {
  // 0.16: above the first tolerance 0.15, below the second 0.165.
  Zigzag zigzag{0.16f};
  Points points;
  EXPECT_TRUE(profile::SelectInflectionPoints(100, std::ref(zigzag), points));
  EXPECT_EQ(zigzag.attempts, 2);
  EXPECT_EQ(points, (Points{{2, 0.0f}, {100, 0.0f}}));

  Zigzag wider{0.17f};  // needs the third
  EXPECT_TRUE(profile::SelectInflectionPoints(100, std::ref(wider), points));
  EXPECT_EQ(wider.attempts, 3);
}

TEST(Inflections, AnAttemptOfExactlyThirtyPointsIsRepeated) {
  // At tolerance 0.15 the zigzag takes every even depth from 4 m on: a last
  // usable depth of 60 m gives 29 points before the end point, 61 m gives 30
  // and needs the second tolerance, which takes none. Either way the points
  // at 0.0 merge into a plateau, leaving the first and the end point.
  struct Case {
    int end;
    int attempts;
  };
  const Case cases[] = {{60, 1}, {61, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    Zigzag zigzag{0.16f};
    Points points;
    EXPECT_TRUE(profile::SelectInflectionPoints(c.end, std::ref(zigzag), points));
    EXPECT_EQ(zigzag.attempts, c.attempts);
    EXPECT_EQ(points, (Points{{2, 0.0f}, {c.end, c.end % 2 == 1 ? 0.16f : 0.0f}}));
  }
}

TEST(Inflections, NoToleranceBelowTwoGetsUnderThirtyPoints) {
  Zigzag zigzag{5.0f};
  Points points;
  EXPECT_FALSE(profile::SelectInflectionPoints(100, std::ref(zigzag), points));
  EXPECT_EQ(zigzag.attempts, 28);  // 0.15 * 1.1^k, k = 0 ... 27
  ASSERT_GE(points.size(), 30u);
  EXPECT_EQ(points.front().depth, 2);
  EXPECT_LT(points.back().depth, 100);  // no end point
  // The last attempt runs over the whole profile: its points are what the
  // failure leaves, even though the earlier attempts stop at 30 points.
  EXPECT_EQ(points.back().depth, 98);
}

TEST(Inflections, LongZigzagProfileRunsEveryAttempt) {
  // 20,000 samples (2,000 s, 4,380 m) that swing 10 degrees every 30 samples,
  // so that all 28 attempts run over the whole profile and none fits in 30
  // points. Its speed is measured by the library benchmark, not here.
  XbtReport report;
  report.SetInstrumentType(kDeepBlue);
  for (int i = 0; i < 20000; ++i) report.AddTemperature((i / 30) % 2 == 0 ? 5.0f : 15.0f);
  EXPECT_FALSE(report.ComputeInflectionPoints());
  EXPECT_GE(report.GetInflectionCount(), 30);
  EXPECT_GT(report.GetProfileEnd(), 4000);
}

TEST(Inflections, DuplicateDepthsAreRemovedPairwise) {
  struct Case {
    Points in;
    Points out;
  };
  const Case cases[] = {
      {{{2, 1.0f}, {2, 2.0f}}, {{2, 1.0f}}},
      {{{2, 1.0f}, {5, 2.0f}, {5, 3.0f}, {7, 4.0f}}, {{2, 1.0f}, {5, 2.0f}, {7, 4.0f}}},
      // The point after a removed one is not compared with the one before.
      {{{5, 1.0f}, {5, 2.0f}, {5, 3.0f}}, {{5, 1.0f}, {5, 3.0f}}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    Points points = c.in;
    profile::RemoveDuplicateDepths(points);
    EXPECT_EQ(points, c.out);
  }
}

TEST(Inflections, PlateausMergeInTenthsOfADegree) {
  struct Case {
    const char* name;
    std::vector<float> in;
    std::vector<float> out;
  };
  const Case cases[] = {
      {"same tenth", {10.02f, 10.04f, 10.00f}, {10.02f, 10.00f}},
      {"next tenth", {10.02f, 10.04f, 10.08f}, {10.02f, 10.04f, 10.08f}},
      {"across zero truncated", {-0.06f, 0.04f, 0.0f}, {-0.06f, 0.0f}},
      {"long run", {5.0f, 5.01f, 5.02f, 5.03f, 5.04f, 6.0f}, {5.0f, 5.04f, 6.0f}},
      {"two runs", {1.0f, 1.0f, 1.0f, 2.0f, 2.0f, 2.0f}, {1.0f, 1.0f, 2.0f, 2.0f}},
      {"pairs only", {1.0f, 1.0f, 2.0f, 2.0f}, {1.0f, 1.0f, 2.0f, 2.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Points points;
    for (std::size_t k = 0; k < c.in.size(); ++k)
      points.push_back({static_cast<int>(k) + 2, c.in[k]});
    profile::MergePlateaus(points);
    std::vector<float> kept;
    for (const DepTemp& p : points) kept.push_back(p.temperature);
    EXPECT_EQ(kept, c.out);
  }
}

}  // namespace
}  // namespace xbt
