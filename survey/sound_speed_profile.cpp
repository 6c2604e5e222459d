#include "survey/sound_speed_profile.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <utility>

namespace xbt::survey {

namespace {

// A stretch between two kept levels and the level inside it that lies
// farthest, in speed, from the line joining them.
struct Stretch {
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t worst = 0;
  double deviation = 0.0;
  bool operator<(const Stretch& other) const { return deviation < other.deviation; }
};

Stretch Measure(std::span<const SoundSpeedLevel> levels, std::size_t first, std::size_t last) {
  Stretch stretch{first, last, first, -1.0};
  const SoundSpeedLevel& a = levels[first];
  const SoundSpeedLevel& b = levels[last];
  const double span = b.depth - a.depth;
  const double slope = span != 0.0 ? (b.speed - a.speed) / span : 0.0;
  for (std::size_t i = first + 1; i < last; ++i) {
    const double deviation =
        std::abs(levels[i].speed - (a.speed + (levels[i].depth - a.depth) * slope));
    if (deviation > stretch.deviation) {
      stretch.deviation = deviation;
      stretch.worst = i;
    }
  }
  return stretch;
}

double Along(double from, double to, double fraction) { return from + fraction * (to - from); }

}  // namespace

std::vector<SoundSpeedLevel> SoundSpeedLevels(std::span<const double> depth,
                                              std::span<const double> temperature, double salinity,
                                              seawater::SoundSpeedEquation equation,
                                              double latitude) {
  std::vector<SoundSpeedLevel> levels;
  SoundSpeedLevels(depth, temperature, salinity, equation, latitude, levels);
  return levels;
}

void SoundSpeedLevels(std::span<const double> depth, std::span<const double> temperature,
                      double salinity, seawater::SoundSpeedEquation equation, double latitude,
                      std::vector<SoundSpeedLevel>& levels) {
  levels.clear();
  const std::size_t count = std::min(depth.size(), temperature.size());
  levels.reserve(count);
  const seawater::DropSoundSpeed speed(equation, salinity, latitude);
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(depth[i]) || !std::isfinite(temperature[i]) || depth[i] < 0.0) continue;
    levels.push_back({depth[i], speed.AtDepth(temperature[i], depth[i]), temperature[i], salinity});
  }
}

std::vector<std::size_t> ThinLevels(std::span<const SoundSpeedLevel> levels, double tolerance,
                                    std::size_t maxPoints) {
  const std::size_t n = levels.size();
  std::vector<char> kept(n, 0);
  if (n > 0) kept.front() = kept.back() = 1;
  std::size_t keptCount = n > 1 ? 2 : n;
  if (maxPoints >= n) {
    // No cap: the order of splitting does not matter, and a stack is cheaper.
    std::vector<std::pair<std::size_t, std::size_t>> pending;
    if (n > 2) pending.emplace_back(0, n - 1);
    while (!pending.empty()) {
      const auto [first, last] = pending.back();
      pending.pop_back();
      const Stretch stretch = Measure(levels, first, last);
      if (!(stretch.deviation > tolerance)) continue;
      kept[stretch.worst] = 1;
      ++keptCount;
      if (stretch.worst - first > 1) pending.emplace_back(first, stretch.worst);
      if (last - stretch.worst > 1) pending.emplace_back(stretch.worst, last);
    }
  } else {
    // Worst stretch first, so that the cap keeps the levels that matter most.
    std::priority_queue<Stretch> open;
    if (n > 2) open.push(Measure(levels, 0, n - 1));
    while (!open.empty() && keptCount < maxPoints) {
      const Stretch stretch = open.top();
      open.pop();
      if (!(stretch.deviation > tolerance)) break;
      kept[stretch.worst] = 1;
      ++keptCount;
      if (stretch.worst - stretch.first > 1)
        open.push(Measure(levels, stretch.first, stretch.worst));
      if (stretch.last - stretch.worst > 1) open.push(Measure(levels, stretch.worst, stretch.last));
    }
  }
  std::vector<std::size_t> indices;
  indices.reserve(keptCount);
  for (std::size_t i = 0; i < n; ++i)
    if (kept[i]) indices.push_back(i);
  return indices;
}

void ThinInPlace(std::vector<SoundSpeedLevel>& levels, double tolerance, std::size_t maxPoints) {
  std::size_t kept = 0;
  // The indices increase, so every level moves towards the front, never over
  // one still to be taken.
  for (const std::size_t i : ThinLevels(levels, tolerance, maxPoints)) levels[kept++] = levels[i];
  levels.resize(kept);
}

bool ExtendToDepth(std::vector<SoundSpeedLevel>& levels, double depth) {
  if (levels.empty() || !(depth <= kDeepOcean.depth)) return false;
  const SoundSpeedLevel deepest = levels.back();
  if (!(depth > deepest.depth)) return true;
  const double fraction = (depth - deepest.depth) / (kDeepOcean.depth - deepest.depth);
  levels.push_back({depth, Along(deepest.speed, kDeepOcean.speed, fraction),
                    Along(deepest.temperature, kDeepOcean.temperature, fraction),
                    Along(deepest.salinity, kDeepOcean.salinity, fraction)});
  return true;
}

}  // namespace xbt::survey
