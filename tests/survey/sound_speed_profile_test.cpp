// Preparing a profile for an echosounder: speeds per level, thinning and
// extension below the deepest level.
#include "survey/sound_speed_profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <queue>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace xbt::survey {
namespace {

using seawater::SoundSpeedEquation;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<SoundSpeedLevel> Levels(const std::vector<std::pair<double, double>>& depthSpeed) {
  std::vector<SoundSpeedLevel> levels;
  for (const auto& [depth, speed] : depthSpeed) levels.push_back({depth, speed, 10.0, 35.0});
  return levels;
}

// The speed the linear interpolation between kept levels gives at a depth.
double Interpolated(const std::vector<SoundSpeedLevel>& levels,
                    const std::vector<std::size_t>& kept, double depth) {
  for (std::size_t k = 1; k < kept.size(); ++k) {
    const SoundSpeedLevel& a = levels[kept[k - 1]];
    const SoundSpeedLevel& b = levels[kept[k]];
    if (depth <= b.depth)
      return a.speed + (depth - a.depth) / (b.depth - a.depth) * (b.speed - a.speed);
  }
  return levels[kept.back()].speed;
}

TEST(SoundSpeedLevels, SkipsMissingAndNegativeDepthsAndUsesTheEquation) {
  const std::vector<double> depth{0.0, 1.0, kNaN, 3.0, -0.5, 5.0};
  const std::vector<double> temperature{15.0, kNaN, 14.0, 13.0, 13.0, 12.0};
  const auto levels = SoundSpeedLevels(depth, temperature, 33.0, SoundSpeedEquation::kMk21, 10.0);
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[1].depth, 3.0);
  EXPECT_EQ(levels[1].temperature, 13.0);
  EXPECT_EQ(levels[1].salinity, 33.0);
  EXPECT_DOUBLE_EQ(levels[1].speed,
                   seawater::SoundSpeedAtDepth(SoundSpeedEquation::kMk21, 33.0, 13.0, 3.0, 10.0));
}

// A realistic thermocline: the kept levels include both ends and the
// interpolation between them stays within the tolerance at every level.
TEST(ThinLevels, KeepsEndsAndStaysWithinTolerance) {
  std::vector<SoundSpeedLevel> levels;
  for (int i = 0; i <= 1500; ++i) {
    const double z = 0.5 * i;
    const double t = 4.0 + 20.0 / (1.0 + std::exp((z - 120.0) / 25.0)) + 0.02 * std::sin(z);
    levels.push_back(
        {z, seawater::SoundSpeedAtDepth(SoundSpeedEquation::kMk21, 35.0, t, z, 0.0), t, 35.0});
  }
  for (double tolerance : {0.01, 0.1, 1.0}) {
    const auto kept = ThinLevels(levels, tolerance, 100000);
    ASSERT_GE(kept.size(), 2u);
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_EQ(kept.back(), levels.size() - 1);
    EXPECT_LT(kept.size(), levels.size());
    for (const SoundSpeedLevel& level : levels)
      EXPECT_LE(std::abs(Interpolated(levels, kept, level.depth) - level.speed), tolerance + 1e-9)
          << "tolerance " << tolerance << " at " << level.depth;
  }
  EXPECT_GT(ThinLevels(levels, 0.01, 100000).size(), ThinLevels(levels, 1.0, 100000).size());
}

// With a cap the most deviating levels are kept first: a single spike wins.
TEST(ThinLevels, MaxPointsKeepsTheWorstFirst) {
  const auto levels = Levels({{0, 1500}, {1, 1500.1}, {2, 1530}, {3, 1500.2}, {4, 1500}});
  EXPECT_EQ(ThinLevels(levels, 0.0, 3), (std::vector<std::size_t>{0, 2, 4}));
  EXPECT_EQ(ThinLevels(levels, 0.0, 2), (std::vector<std::size_t>{0, 4}));
  EXPECT_EQ(ThinLevels(levels, 0.0, 100).size(), 5u);
}

TEST(ThinLevels, ShortAndStraightProfiles) {
  EXPECT_TRUE(ThinLevels({}, 0.1, 10).empty());
  EXPECT_EQ(ThinLevels(Levels({{0, 1500}}), 0.1, 10), (std::vector<std::size_t>{0}));
  EXPECT_EQ(ThinLevels(Levels({{0, 1500}, {5, 1501}}), 0.1, 10), (std::vector<std::size_t>{0, 1}));
  // Collinear levels go even at tolerance 0; repeated depths do not divide by zero.
  EXPECT_EQ(ThinLevels(Levels({{0, 1500}, {1, 1501}, {2, 1502}, {3, 1503}}), 0.0, 10),
            (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(ThinLevels(Levels({{0, 1500}, {0, 1510}, {0, 1500}}), 0.1, 10),
            (std::vector<std::size_t>{0, 1, 2}));
}

// Douglas-Peucker as the textbook writes it: every level of a stretch
// searched in order, the first of the farthest split at; with a cap, the
// stretch of the largest deviation split first. ThinLevels passes over levels
// it can prove are not the farthest, and must keep exactly what this keeps.
std::vector<std::size_t> ThinBySearchingEveryLevel(const std::vector<SoundSpeedLevel>& levels,
                                                   double tolerance, std::size_t maxPoints) {
  struct Split {
    double deviation;
    std::size_t first, last, worst;
    bool operator<(const Split& other) const { return deviation < other.deviation; }
  };
  const auto measure = [&levels](std::size_t first, std::size_t last) {
    Split split{-1.0, first, last, first};
    const SoundSpeedLevel& a = levels[first];
    const SoundSpeedLevel& b = levels[last];
    const double span = b.depth - a.depth;
    const double slope = span != 0.0 ? (b.speed - a.speed) / span : 0.0;
    for (std::size_t i = first + 1; i < last; ++i) {
      const double d = std::abs(levels[i].speed - (a.speed + (levels[i].depth - a.depth) * slope));
      if (d > split.deviation) split.deviation = d, split.worst = i;
    }
    return split;
  };
  const std::size_t n = levels.size();
  std::vector<bool> kept(n, false);
  if (n > 0) kept.front() = kept.back() = true;
  std::size_t count = n > 1 ? 2 : n;
  std::priority_queue<Split> open;
  if (n > 2) open.push(measure(0, n - 1));
  while (!open.empty() && count < maxPoints) {
    const Split split = open.top();
    open.pop();
    if (!(split.deviation > tolerance)) {
      if (maxPoints < n) break;
      continue;
    }
    kept[split.worst] = true;
    ++count;
    if (split.worst - split.first > 1) open.push(measure(split.first, split.worst));
    if (split.last - split.worst > 1) open.push(measure(split.worst, split.last));
  }
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < n; ++i)
    if (kept[i]) indices.push_back(i);
  return indices;
}

// Profiles that stress the search: a noisy thermocline (half its levels
// kept), a zigzag whose levels tie exactly, one whose amplitude decays so that
// every split peels one level off, lengths about the size of the runs the
// search passes over, levels that are not numbers, huge speeds.
TEST(ThinLevels, KeepsWhatSearchingEveryLevelKeeps) {
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 0.02);
  std::vector<std::pair<std::string, std::vector<SoundSpeedLevel>>> profiles;
  for (const std::size_t n : {63u, 64u, 65u, 79u, 80u, 81u, 200u, 1025u, 2900u}) {
    std::vector<SoundSpeedLevel> noisy, zigzag, peeling;
    for (std::size_t i = 0; i < n; ++i) {
      const double z = 0.67 * static_cast<double>(i);
      const double sign = i % 2 == 0 ? 1.0 : -1.0;
      noisy.push_back({z, 1480.0 + 60.0 / (1.0 + std::exp((z - 120.0) / 25.0)) + noise(random),
                       10.0, 35.0});
      zigzag.push_back({static_cast<double>(i), 1500.0 + sign, 10.0, 35.0});
      peeling.push_back({z, 1500.0 + sign * std::pow(0.999, static_cast<double>(i)), 10.0, 35.0});
    }
    profiles.emplace_back("noisy " + std::to_string(n), noisy);
    profiles.emplace_back("zigzag " + std::to_string(n), zigzag);
    profiles.emplace_back("peeling " + std::to_string(n), peeling);
    auto gaps = noisy;
    gaps[n / 2].speed = kNaN;
    gaps[n / 3].depth = kNaN;
    profiles.emplace_back("not a number " + std::to_string(n), gaps);
    auto huge = noisy;
    for (SoundSpeedLevel& l : huge) l.speed *= 1e300;
    profiles.emplace_back("huge " + std::to_string(n), huge);
  }
  for (const auto& [name, levels] : profiles)
    for (const double tolerance : {0.0, 0.01, 0.5, 5.0})
      for (const std::size_t cap : {std::size_t{3}, std::size_t{40}, levels.size() + 1})
        EXPECT_EQ(ThinLevels(levels, tolerance, cap),
                  ThinBySearchingEveryLevel(levels, tolerance, cap))
            << name << ", tolerance " << tolerance << ", at most " << cap;
}

// Seeded random drops, and worse: a noisy thermocline or a zigzag that
// peels one level off a stretch at every split (so that long stretches go
// through the bounds tree), speeds rounded so that deviations tie, repeated
// depths, and in every second profile three levels whose depth or speed is
// not a number or is infinite. Lengths straddle the sizes at which the
// search changes its way of scanning.
TEST(ThinLevels, KeepsWhatSearchingEveryLevelKeepsOnRandomProfiles) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr std::size_t kNoCap = std::numeric_limits<std::size_t>::max();
  std::mt19937 random(20);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> noise(0.0, 0.03);
  for (const std::size_t n : {2u, 3u, 17u, 18u, 33u, 34u, 49u, 300u, 1500u})
    for (const bool peeling : {false, true})
      for (const bool odd : {false, true}) {
        std::vector<SoundSpeedLevel> levels;
        double z = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
          if (unit(random) > 0.05) z += 0.5;
          const double sign = i % 2 == 0 ? 1.0 : -1.0;
          const double speed =
              peeling ? std::round(1e3 * (1500.0 + sign * std::pow(0.999, static_cast<double>(i)))) / 1e3
                      : std::round(20.0 * (1480.0 + 60.0 / (1.0 + std::exp((z - 100.0) / 20.0)) +
                                           noise(random))) / 20.0;
          levels.push_back({z, speed, 10.0, 35.0});
        }
        std::uniform_int_distribution<std::size_t> anyLevel(0, n - 1);
        for (int k = 0; odd && k < 3; ++k) {
          SoundSpeedLevel& level = levels[anyLevel(random)];
          const double kind = unit(random);
          if (kind < 0.25) level.speed = kNaN;
          else if (kind < 0.5) level.depth = kNaN;
          else if (kind < 0.75) level.speed = -kInf;
          else level.depth = kInf;
        }
        for (const double tolerance : {0.0, 0.02, 0.5})
          for (const std::size_t cap : {std::size_t{2}, std::size_t{5}, n / 2, kNoCap}) {
            const auto kept = ThinLevels(levels, tolerance, cap);
            EXPECT_EQ(kept, ThinBySearchingEveryLevel(levels, tolerance, cap))
                << (peeling ? "peeling " : "thermocline ") << n << (odd ? " with odd levels" : "")
                << ", tolerance " << tolerance << ", at most " << cap;
            auto thinned = levels;
            ThinInPlace(thinned, tolerance, cap);
            ASSERT_EQ(thinned.size(), kept.size());
            for (std::size_t k = 0; k < kept.size(); ++k)
              EXPECT_EQ(std::memcmp(&thinned[k], &levels[kept[k]], sizeof(SoundSpeedLevel)), 0);
          }
      }
}

// A tolerance below zero keeps every level whose deviation is a number, and
// a stretch with no such level inside is not split again and again.
TEST(ThinLevels, NegativeToleranceStopsAtLevelsThatAreNotNumbers) {
  const auto levels = Levels({{0, 1500}, {1, kNaN}, {2, 1501}, {3, kNaN}, {4, 1500}});
  EXPECT_EQ(ThinLevels(levels, -5.0, 100), (std::vector<std::size_t>{0, 2, 4}));
  EXPECT_EQ(ThinLevels(levels, -5.0, 4), (std::vector<std::size_t>{0, 2, 4}));
}

TEST(ExtendToDepth, FollowsTheLineToTheDeepOceanValue) {
  auto levels = Levels({{0, 1540}, {760, 1480}});
  ASSERT_TRUE(ExtendToDepth(levels, 6380.0));
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[2].depth, 6380.0);
  EXPECT_DOUBLE_EQ(levels[2].speed, 1480.0 + (1675.8 - 1480.0) * 0.5);
  EXPECT_DOUBLE_EQ(levels[2].temperature, 10.0 + (2.46 - 10.0) * 0.5);
  EXPECT_DOUBLE_EQ(levels[2].salinity, 35.0 + (34.70 - 35.0) * 0.5);
  ASSERT_TRUE(ExtendToDepth(levels, 12000.0));
  EXPECT_DOUBLE_EQ(levels.back().speed, 1675.8);
}

TEST(ExtendToDepth, ShallowerDeeperThanTheDeepOceanAndEmpty) {
  auto levels = Levels({{0, 1540}, {760, 1480}});
  EXPECT_TRUE(ExtendToDepth(levels, 500.0));
  EXPECT_EQ(levels.size(), 2u);
  EXPECT_FALSE(ExtendToDepth(levels, 12000.5));
  EXPECT_FALSE(ExtendToDepth(levels, kNaN));
  EXPECT_EQ(levels.size(), 2u);
  std::vector<SoundSpeedLevel> none;
  EXPECT_FALSE(ExtendToDepth(none, 1000.0));
}

}  // namespace
}  // namespace xbt::survey
