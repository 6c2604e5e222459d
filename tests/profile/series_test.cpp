// The running median, the one-metre series, the last usable depth and the
// trimming of out-of-range tails.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "reports/xbt_report.h"

namespace xbt {
namespace {

constexpr float kMissing = -9999.0f;
constexpr float kOutOfRange = 40.0f;  // stored as a missing sample or level
constexpr int kSippicanT7 = 42;
constexpr int kTskAxbt = 261;  // no fall-rate coefficients

void AddSamples(XbtReport& report, const std::vector<float>& celsius) {
  for (const float t : celsius) report.AddTemperature(t);
}

void AddLevels(XbtReport& report, const std::vector<float>& celsius) {
  for (const float t : celsius) report.AddLevel(t);
}

std::vector<float> Repeated(int count, float celsius) {
  return std::vector<float>(static_cast<std::size_t>(count), celsius);
}

std::vector<float> SampleTemperatures(const XbtReport& report) {
  std::vector<float> out;
  for (int i = 0; i < report.GetSampleCount(); ++i)
    out.push_back(report.GetSampleTemperature(i));
  return out;
}

bool IsMissingSample(const XbtReport& report, int i) {
  return report.samples[static_cast<std::size_t>(i)].GetRaw() == -1;
}

// Element p - 1 of the filtered series is the median of the samples p - h ...
// p + h that are not missing, the window as wide as fits up to eleven
// samples: the middle value or the lower middle of an even count; -9999.0
// when sample p itself is missing.
void ExpectRunningMedianOfEleven(const XbtReport& report) {
  const int last = report.GetSampleCount() - 1;
  ASSERT_EQ(report.GetFilteredCount(), last - 1);
  for (int p = 1; p < last; ++p) {
    const int h = std::min({5, p, last - p});
    std::vector<float> window;
    for (int j = p - h; j <= p + h; ++j)
      if (!IsMissingSample(report, j)) window.push_back(report.GetSampleTemperature(j));
    float median = kMissing;
    if (!IsMissingSample(report, p)) {
      const auto middle = window.begin() + static_cast<long>((window.size() - 1) / 2);
      std::nth_element(window.begin(), middle, window.end());
      median = *middle;
    }
    EXPECT_EQ(report.filtered[static_cast<std::size_t>(p - 1)], median) << p;
  }
}

// Gives sample 0 a definition with a wider raw range and the same value, so
// that the filter cannot count raw values and sorts its windows instead.
void WidenFirstSample(XbtReport& report) {
  FXY22042S& first = report.samples.front();
  const int raw = first.GetRaw();
  first.Define(22042, 1, -400, 0, 13, 8190, 2, "SEA TEMPERATURE", "DEGREES CELSIUS");
  if (raw != -1) first.SetValue(raw);
}

TEST(MedianOf, TakesTheMiddleOfTheDescendingOrder) {
  struct Case {
    std::vector<float> values;
    float median;
  };
  const Case cases[] = {
      {{3.0f, 1.0f, 2.0f}, 2.0f},
      {{5.0f, 5.0f, 1.0f}, 5.0f},
      {{7.5f}, 7.5f},
      {{1.0f, 2.0f, 3.0f, 4.0f}, 2.0f},  // even count: element n / 2 of 4 3 2 1
      {{-1.0f, 9.0f, 4.0f, 4.0f, 0.0f}, 4.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(XbtReport::MedianOf(c.values), c.median);
  EXPECT_EQ(XbtReport::MedianOf({}), kMissing);
}

TEST(FilterProfile, FewerThanThreeSamplesGiveNoSeries) {
  for (int count = 0; count < 3; ++count) {
    XbtReport report;
    AddSamples(report, Repeated(count, 20.0f));
    report.FilterProfile();
    EXPECT_EQ(report.GetFilteredCount(), 0) << count;
    EXPECT_TRUE(report.filterDone);
  }
}

TEST(FilterProfile, FiveSamplesUseWindowsOfThreeFiveAndThree) {
  XbtReport report;
  AddSamples(report, {5.0f, 10.0f, 30.0f, 12.0f, 20.0f});
  report.FilterProfile();
  // Samples 0-2, 0-4 and 2-4.
  EXPECT_EQ(report.filtered, (std::vector<float>{10.0f, 12.0f, 20.0f}));
}

TEST(FilterProfile, IsARunningMedianOfElevenShrinkingAtBothEnds) {
  // Some temperatures lie outside the element's range: missing samples.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> hundredths(-600, 3800);
  XbtReport report;
  for (int i = 0; i < 300; ++i)
    report.AddTemperature(static_cast<float>(hundredths(random)) / 100.0f);
  report.FilterProfile();
  ExpectRunningMedianOfEleven(report);
}

TEST(FilterProfile, RunningMedianOverSamplesOfMixedDefinitions) {
  // Besides the usual samples, one whose element carries another scale and
  // one holding a text: the series is still the median of each window.
  std::mt19937 random(11);
  std::uniform_int_distribution<int> hundredths(-200, 3400);
  XbtReport report;
  for (int i = 0; i < 200; ++i)
    report.AddTemperature(static_cast<float>(hundredths(random)) / 100.0f);
  report.samples[17].Define(22042, 1, -400, 0, 12, 4094, 1, "SEA TEMPERATURE",
                            "DEGREES CELSIUS");
  report.samples[17].SetValue(650);  // 25.0 degrees in tenths
  report.samples[90].SetText("x");
  report.FilterProfile();
  ASSERT_EQ(report.GetSampleTemperature(17), 25.0f);
  ExpectRunningMedianOfEleven(report);
}

TEST(FilterProfile, DropsTheHotTailButKeepsTwoValues) {
  XbtReport rising;
  std::vector<float> samples = Repeated(10, 20.0f);
  samples.insert(samples.end(), {35.6f, 36.0f, kOutOfRange, kOutOfRange});
  AddSamples(rising, samples);
  rising.FilterProfile();
  // The window of sample 10 (samples 7 to 13) holds five values besides the
  // two missing ones, three of them 20.0.
  EXPECT_EQ(rising.filtered, Repeated(10, 20.0f));

  XbtReport hot;
  AddSamples(hot, Repeated(20, 36.0f));
  hot.FilterProfile();
  EXPECT_EQ(hot.filtered, Repeated(2, 36.0f));
}

TEST(FilterProfile, HotTailStartsAtExactlyThirtyFiveAndAHalf) {
  struct Case {
    float tail;
    std::size_t kept;
  };
  // Ten samples of 20.0 then four of the tail temperature: the last three
  // medians are the tail's, the nine before them 20.0.
  const Case cases[] = {{35.5f, 9}, {35.49f, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    XbtReport report;
    std::vector<float> samples = Repeated(10, 20.0f);
    samples.resize(14, c.tail);
    AddSamples(report, samples);
    report.FilterProfile();
    std::vector<float> expected = Repeated(9, 20.0f);
    expected.resize(c.kept, c.tail);
    EXPECT_EQ(report.filtered, expected);
  }
}

// Missing samples take no part in a window, and a missing sample has no
// filtered value of its own: a gap is not filled from its edges. Missing
// values at the end of the series go with the hot tail. Each case runs
// through both ways of finding the median.
TEST(FilterProfile, MissingSamplesTakeNoPart) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    std::vector<float> filtered;
  };
  const float m = kOutOfRange;
  // Samples 8 to 13 missing: their windows hold present samples on both
  // sides, and still give no value.
  std::vector<float> sixInARun = Repeated(8, 20.0f);
  sixInARun.resize(14, m);
  sixInARun.resize(22, 20.0f);
  std::vector<float> sixMissingValues = Repeated(7, 20.0f);
  sixMissingValues.resize(13, kMissing);
  sixMissingValues.resize(20, 20.0f);
  // Samples 5 to 16 missing between 20.0 and 18.0: the windows of samples 5
  // to 9 and 12 to 16 reach one edge, and none takes its temperature.
  std::vector<float> twelveInARun = Repeated(5, 20.0f);
  twelveInARun.resize(17, m);
  twelveInARun.resize(22, 18.0f);
  std::vector<float> twelveMissingValues = Repeated(4, 20.0f);
  twelveMissingValues.resize(16, kMissing);
  twelveMissingValues.resize(20, 18.0f);
  std::vector<float> missingTail = Repeated(20, 20.0f);
  missingTail.resize(30, m);
  const Case cases[] = {
      {"six in a run", sixInARun, sixMissingValues},
      // Samples 1 and 3 see two present values each.
      {"even count takes the lower middle", {10.0f, 30.0f, m, 20.0f, 25.0f},
       {10.0f, kMissing, 20.0f}},
      {"a gap between two temperatures", twelveInARun, twelveMissingValues},
      {"missing tail", missingTail, Repeated(19, 20.0f)},
      {"every sample missing", Repeated(12, m), Repeated(2, kMissing)},
  };
  for (const Case& c : cases) {
    for (const bool sorting : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (sorting ? ", sorting" : ", counting"));
      XbtReport report;
      AddSamples(report, c.samples);
      if (sorting) WidenFirstSample(report);
      report.FilterProfile();
      EXPECT_EQ(report.filtered, c.filtered);
    }
  }
}

TEST(FilterProfile, RebuildsTheWholeSeries) {
  XbtReport report;
  AddSamples(report, Repeated(10, 20.0f));
  report.FilterProfile();
  report.FilterProfile();
  EXPECT_EQ(report.GetFilteredCount(), 8);
}

TEST(Levels, StoredInHundredthsRoundedHalfAwayFromZero) {
  XbtReport report;
  AddLevels(report, {18.125f, -1.125f, 20.0f, 37.0f});
  EXPECT_TRUE(report.AreLevelsBuilt());
  ASSERT_EQ(report.GetLevelCount(), 4);
  EXPECT_FLOAT_EQ(report.GetLevelTemperature(1), 18.13f);
  EXPECT_FLOAT_EQ(report.GetLevelTemperature(2), -1.13f);
  EXPECT_FLOAT_EQ(report.GetLevelTemperature(3), 20.0f);
  EXPECT_EQ(report.GetLevelTemperature(4), kMissing);  // out of range: missing
  EXPECT_EQ(report.GetLevelTemperature(0), kMissing);
  EXPECT_EQ(report.GetLevelTemperature(5), kMissing);

  report.ClearLevels();
  EXPECT_FALSE(report.AreLevelsBuilt());
  EXPECT_EQ(report.GetLevelCount(), 0);
  EXPECT_EQ(report.GetLevelTemperature(1), kMissing);
}

TEST(Levels, BuiltEveryMetreAboveTheFilteredMaximumDepth) {
  XbtReport report;
  report.SetInstrumentType(kSippicanT7);
  AddSamples(report, Repeated(100, 12.5f));
  EXPECT_TRUE(report.BuildLevels());
  EXPECT_TRUE(report.AreLevelsBuilt());
  EXPECT_TRUE(report.filterDone);
  // 98 filtered values reach 65 m: levels 1 to 64.
  ASSERT_EQ(report.GetLevelCount(), 64);
  for (int n = 1; n <= 64; ++n) EXPECT_EQ(report.GetLevelTemperature(n), 12.5f) << n;

  // A second build appends a second copy.
  EXPECT_TRUE(report.BuildLevels());
  EXPECT_EQ(report.GetLevelCount(), 128);
}

TEST(Levels, FollowTheInterpolatedTemperatures) {
  XbtReport report;
  report.SetInstrumentType(kSippicanT7);
  for (int i = 0; i < 60; ++i) report.AddTemperature(25.0f - 0.1f * static_cast<float>(i));
  ASSERT_TRUE(report.BuildLevels());
  ASSERT_GT(report.GetLevelCount(), 30);
  for (int n = 1; n <= report.GetLevelCount(); ++n)
    EXPECT_NEAR(report.GetLevelTemperature(n), report.GetTemperatureAtDepth(n), 0.0051) << n;
  // Cooling by 1 degree per 10 samples, about 0.15 degrees per metre.
  EXPECT_NEAR(report.GetLevelTemperature(30) - report.GetLevelTemperature(20), -1.5, 0.05);
}

// A gap of missing samples leaves missing every level that a missing sample
// brackets, none filled from the gap's edges; every other level keeps its
// depth and temperature, as if the gap were not there.
TEST(Levels, AGapOfMissingSamplesLeavesItsLevelsMissing) {
  XbtReport report;
  report.SetInstrumentType(kSippicanT7);
  AddSamples(report, Repeated(100, 15.0f));
  AddSamples(report, Repeated(30, kOutOfRange));  // samples 100 to 129
  AddSamples(report, Repeated(100, 14.0f));
  ASSERT_TRUE(report.BuildLevels());
  // 228 filtered values reach 151 m. Sample 99 lies at 66.0 m, 100 at
  // 66.7 m, 129 at 85.9 m and 130 at 86.6 m: levels 67 to 86 lie next to a
  // missing sample.
  ASSERT_EQ(report.GetLevelCount(), 150);
  for (int n = 1; n <= report.GetLevelCount(); ++n) {
    const float expected = n <= 66 ? 15.0f : n <= 86 ? kMissing : 14.0f;
    EXPECT_EQ(report.GetLevelTemperature(n), expected) << n;
  }
}

TEST(Levels, NotBuiltFromFewerThanTwoSamples) {
  XbtReport report;
  report.SetInstrumentType(kSippicanT7);
  report.AddTemperature(20.0f);
  EXPECT_FALSE(report.BuildLevels());
  EXPECT_FALSE(report.AreLevelsBuilt());
  EXPECT_EQ(report.GetLevelCount(), 0);
}

TEST(Levels, NoFallRateBuildsAnEmptySeries) {
  XbtReport report;
  report.SetInstrumentType(kTskAxbt);
  AddSamples(report, Repeated(100, 20.0f));
  EXPECT_TRUE(report.BuildLevels());
  EXPECT_TRUE(report.AreLevelsBuilt());
  EXPECT_EQ(report.GetLevelCount(), 0);
}

TEST(FindProfileEnd, StopsAboveTheFinalSpikeOrDrop) {
  struct Case {
    const char* name;
    std::vector<float> levels;
    int end;
    bool found;
  };
  const Case cases[] = {
      {"final spike", {20.0f, 19.9f, 19.8f, 25.0f}, 3, true},
      {"final drop", {20.0f, 20.0f, 19.0f}, 2, true},
      {"step over a 35.5 level", {20.0f, 20.0f, 35.5f, 35.5f}, 2, true},
      {"drop of exactly 0.2", {20.0f, 19.8f}, 2, false},
      {"rise of exactly 0.1", {20.0f, 20.1f}, 2, false},
      {"rise just under 0.1", {20.0f, 20.09f}, 2, true},
      {"drop just under 0.2", {20.0f, 19.81f}, 2, true},
      {"single level", {20.0f}, 1, false},
      {"rising by 0.5", {10.0f, 10.5f, 11.0f, 11.5f, 12.0f}, 5, false},
      // Missing levels are stepped over: a level is compared with the
      // nearest one above it that has a temperature.
      {"gap above the last step", {20.0f, 20.0f, kOutOfRange, 20.0f, 25.0f}, 4, true},
      {"missing tail", {20.0f, 20.0f, kOutOfRange, kOutOfRange}, 2, true},
      {"no step found", {10.0f, kOutOfRange, 10.5f, 11.0f, kOutOfRange}, 4, false},
      {"every level missing", {kOutOfRange, kOutOfRange, kOutOfRange}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XbtReport report;
    AddLevels(report, c.levels);
    EXPECT_EQ(report.FindProfileEnd(), c.end);
    EXPECT_EQ(report.GetProfileEnd(), c.end);
    EXPECT_EQ(report.IsProfileEndFound(), c.found);
  }
}

TEST(FindProfileEnd, KeepsAnEarlierFoundFlag) {
  XbtReport report;
  AddLevels(report, {20.0f, 20.0f, 25.0f});
  EXPECT_EQ(report.FindProfileEnd(), 2);
  report.ClearLevels();
  AddLevels(report, {10.0f, 10.5f, 11.0f});
  EXPECT_EQ(report.FindProfileEnd(), 3);
  EXPECT_TRUE(report.IsProfileEndFound());
}

TEST(FindProfileEnd, BuildsTheLevelsWhenNeeded) {
  XbtReport report;
  report.SetInstrumentType(kSippicanT7);
  AddSamples(report, Repeated(100, 20.0f));
  EXPECT_EQ(report.FindProfileEnd(), 64);
  EXPECT_TRUE(report.IsProfileEndFound());
  EXPECT_EQ(report.GetLevelCount(), 64);
  // Built once: a second call reuses the series.
  EXPECT_EQ(report.FindProfileEnd(), 64);
  EXPECT_EQ(report.GetLevelCount(), 64);

  XbtReport empty;
  EXPECT_EQ(empty.FindProfileEnd(), 0);
  EXPECT_FALSE(empty.IsProfileEndFound());
  empty.SetProfileEnd(17);
  EXPECT_EQ(empty.GetProfileEnd(), 17);
}

TEST(TrimProfile, CutsWhereASampleAndTheOneASecondLaterAreBothOutOfRange) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    std::size_t kept;
  };
  std::vector<float> hotFromForty = Repeated(40, 20.0f);
  hotFromForty.resize(60, 36.0f);
  std::vector<float> coldFromThirty = Repeated(30, 20.0f);
  coldFromThirty.resize(50, -3.0f);
  std::vector<float> hotPair = Repeated(40, 20.0f);
  hotPair[5] = hotPair[15] = 36.0f;
  std::vector<float> hotAlone = Repeated(40, 20.0f);
  hotAlone[5] = 36.0f;
  std::vector<float> hotPairTooLate = Repeated(40, 20.0f);
  hotPairTooLate[29] = hotPairTooLate[39] = 36.0f;  // i = 29 is not tested
  std::vector<float> hotEnd = Repeated(10, 20.0f);
  hotEnd.insert(hotEnd.end(), {36.0f, -2.6f});
  std::vector<float> hotLimitEnd = Repeated(10, 20.0f);
  hotLimitEnd.push_back(35.5f);
  // A missing sample counts as a hot one, a broken wire's reading.
  std::vector<float> missingFromForty = Repeated(40, 20.0f);
  missingFromForty.resize(60, kOutOfRange);
  std::vector<float> hotThenMissing = Repeated(40, 20.0f);
  hotThenMissing[5] = 36.0f;
  hotThenMissing[15] = kOutOfRange;
  std::vector<float> coldThenMissing = Repeated(40, 20.0f);
  coldThenMissing[5] = -3.0f;
  coldThenMissing[15] = kOutOfRange;
  const Case cases[] = {
      {"hot from sample 40", hotFromForty, 40},
      {"cold from sample 30", coldFromThirty, 30},
      {"hot pair a second apart", hotPair, 5},
      {"single hot sample", hotAlone, 40},
      {"pair past the last test", hotPairTooLate, 39},
      {"out-of-range end", hotEnd, 10},
      {"exactly 35.5 at the end", hotLimitEnd, 10},
      {"all hot, sample 0 stays", Repeated(11, 36.0f), 1},
      {"all hot and long", Repeated(30, 36.0f), 0},
      {"missing from sample 40", missingFromForty, 40},
      {"hot and missing a second apart", hotThenMissing, 5},
      {"cold and missing a second apart", coldThenMissing, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    XbtReport report;
    AddSamples(report, c.samples);
    report.TrimProfile();
    EXPECT_EQ(report.GetTypeOfData(), 1);
    std::vector<float> kept(c.samples.begin(), c.samples.begin() + static_cast<long>(c.kept));
    std::replace(kept.begin(), kept.end(), kOutOfRange, kMissing);
    EXPECT_EQ(SampleTemperatures(report), kept);
  }
}

TEST(TrimProfile, EmptyProfileIsLeftAlone) {
  XbtReport report;
  report.TrimProfile();
  EXPECT_EQ(report.GetTypeOfData(), -1);
}

}  // namespace
}  // namespace xbt
