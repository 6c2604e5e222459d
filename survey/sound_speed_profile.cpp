#include "survey/sound_speed_profile.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

// Bounds on the depths and speeds of runs of levels, in a tree: a leaf holds
// kRun consecutive levels, each node the runs of its two children. The search
// for a stretch's farthest level passes over every node whose levels cannot
// hold it, so that a long stretch costs a few runs, not all its levels, even
// on a profile that peels one level off a stretch at every split.
class LevelBounds {
 public:
  static constexpr std::size_t kRun = 16;

  explicit LevelBounds(std::span<const SoundSpeedLevel> levels) {
    runs_ = levels.size() / kRun;
    leaves_ = 1;
    while (leaves_ < runs_) leaves_ *= 2;
    nodes_.assign(2 * leaves_, Node{});
    for (std::size_t r = 0; r < runs_; ++r) {
      Node& node = nodes_[leaves_ + r];
      node = {levels[r * kRun].depth, levels[r * kRun].depth, levels[r * kRun].speed,
              levels[r * kRun].speed, true, false};
      for (std::size_t i = r * kRun; i < (r + 1) * kRun; ++i) Widen(node, levels[i]);
    }
    for (std::size_t n = leaves_ - 1; n >= 1; --n) nodes_[n] = Join(nodes_[2 * n], nodes_[2 * n + 1]);
  }

  // Calls search(from, to) on the runs of [firstRun, endRun) that may hold a
  // level whose deviation, as the caller computes it, is at least *best.
  template <typename Bound, typename Search>
  void Visit(std::size_t firstRun, std::size_t endRun, const Bound& bound, const Search& search,
             const double* best) const {
    Descend(1, bound(nodes_[1]), 0, leaves_, firstRun, endRun, bound, search, best);
  }

  std::size_t runs() const { return runs_; }

  struct Node {
    double depthMin = 0.0, depthMax = 0.0, speedMin = 0.0, speedMax = 0.0;
    bool finite = true;
    bool empty = true;
  };

 private:
  static void Widen(Node& node, const SoundSpeedLevel& l) {
    node.finite = node.finite && std::isfinite(l.depth) && std::isfinite(l.speed);
    node.depthMin = std::min(node.depthMin, l.depth);
    node.depthMax = std::max(node.depthMax, l.depth);
    node.speedMin = std::min(node.speedMin, l.speed);
    node.speedMax = std::max(node.speedMax, l.speed);
  }
  static Node Join(const Node& a, const Node& b) {
    if (a.empty) return b;
    if (b.empty) return a;
    return {std::min(a.depthMin, b.depthMin), std::max(a.depthMax, b.depthMax),
            std::min(a.speedMin, b.speedMin), std::max(a.speedMax, b.speedMax),
            a.finite && b.finite, false};
  }

  // `nodeBound` is bound(nodes_[n]), worked out by the caller.
  template <typename Bound, typename Search>
  void Descend(std::size_t n, double nodeBound, std::size_t lo, std::size_t hi,
               std::size_t firstRun, std::size_t endRun, const Bound& bound, const Search& search,
               const double* best) const {
    if (hi <= firstRun || endRun <= lo || nodes_[n].empty) return;
    // The bound of a node holds for any of its levels, also where the node
    // reaches beyond the stretch.
    if (nodeBound < *best) return;
    if (n >= leaves_) {
      search(lo * kRun, hi * kRun);
      return;
    }
    const std::size_t middle = (lo + hi) / 2;
    const double left = bound(nodes_[2 * n]);
    const double right = bound(nodes_[2 * n + 1]);
    // The child more likely to hold the farthest level first, so that the
    // bound passes over as much of the other as it can.
    if (right > left) {
      Descend(2 * n + 1, right, middle, hi, firstRun, endRun, bound, search, best);
      Descend(2 * n, left, lo, middle, firstRun, endRun, bound, search, best);
    } else {
      Descend(2 * n, left, lo, middle, firstRun, endRun, bound, search, best);
      Descend(2 * n + 1, right, middle, hi, firstRun, endRun, bound, search, best);
    }
  }

  std::size_t runs_ = 0;
  std::size_t leaves_ = 1;
  std::vector<Node> nodes_;
};

// The farthest level of the stretch from `first` to `last`: the largest
// deviation as computed in `search`, the first such level on a tie. Levels
// are searched in any order, so a tie goes to the lower index explicitly. A
// bound allows for the rounding of both its side and the deviations', so the
// level found is the one a search of every level finds.
Stretch Measure(std::span<const SoundSpeedLevel> levels, const LevelBounds& bounds,
                std::size_t first, std::size_t last) {
  Stretch stretch{first, last, first, -1.0};
  const SoundSpeedLevel& a = levels[first];
  const SoundSpeedLevel& b = levels[last];
  const double span = b.depth - a.depth;
  const double slope = span != 0.0 ? (b.speed - a.speed) / span : 0.0;
  const auto search = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const double deviation =
          std::abs(levels[i].speed - (a.speed + (levels[i].depth - a.depth) * slope));
      if (deviation > stretch.deviation || (deviation == stretch.deviation && i < stretch.worst)) {
        stretch.deviation = deviation;
        stretch.worst = i;
      }
    }
  };
  constexpr std::size_t kRun = LevelBounds::kRun;
  const std::size_t begin = first + 1;
  const std::size_t firstRun = (begin + kRun - 1) / kRun;
  const std::size_t endRun = last / kRun;  // whole runs [firstRun, endRun) lie inside
  if (endRun < firstRun + 8) {
    search(begin, last);
    return stretch;
  }
  search(begin, firstRun * kRun);
  search(endRun * kRun, last);
  const auto bound = [&](const LevelBounds::Node& node) {
    const double atMin = a.speed + (node.depthMin - a.depth) * slope;
    const double atMax = a.speed + (node.depthMax - a.depth) * slope;
    const double deviation = std::max(node.speedMax - std::min(atMin, atMax),
                                      std::max(atMin, atMax) - node.speedMin);
    const double scale =
        std::abs(node.speedMin) + std::abs(node.speedMax) + std::abs(a.speed) +
        4.0 * std::abs(slope) * (std::abs(node.depthMin - a.depth) + std::abs(node.depthMax - a.depth));
    const double value = deviation + 1e-14 * scale;
    return node.finite && std::isfinite(value) ? value : std::numeric_limits<double>::infinity();
  };
  bounds.Visit(firstRun, endRun, bound, search, &stretch.deviation);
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
  // Every level's speed first, the levels that can have none then left out.
  std::vector<double> speed(count);
  seawater::DropSoundSpeed(equation, salinity, latitude)
      .AtDepths(temperature.first(count), depth.first(count), speed);
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(depth[i]) || !std::isfinite(temperature[i]) || depth[i] < 0.0) continue;
    levels.push_back({depth[i], speed[i], temperature[i], salinity});
  }
}

std::vector<std::size_t> ThinLevels(std::span<const SoundSpeedLevel> levels, double tolerance,
                                    std::size_t maxPoints) {
  const std::size_t n = levels.size();
  std::vector<char> kept(n, 0);
  if (n > 0) kept.front() = kept.back() = 1;
  std::size_t keptCount = n > 1 ? 2 : n;
  const LevelBounds bounds(levels);
  if (maxPoints >= n) {
    // No cap: the order of splitting does not matter, and a stack is cheaper.
    std::vector<std::pair<std::size_t, std::size_t>> pending;
    if (n > 2) pending.emplace_back(0, n - 1);
    while (!pending.empty()) {
      const auto [first, last] = pending.back();
      pending.pop_back();
      const Stretch stretch = Measure(levels, bounds, first, last);
      if (!(stretch.deviation > tolerance)) continue;
      kept[stretch.worst] = 1;
      ++keptCount;
      if (stretch.worst - first > 1) pending.emplace_back(first, stretch.worst);
      if (last - stretch.worst > 1) pending.emplace_back(stretch.worst, last);
    }
  } else {
    // Worst stretch first, so that the cap keeps the levels that matter most.
    std::priority_queue<Stretch> open;
    if (n > 2) open.push(Measure(levels, bounds, 0, n - 1));
    while (!open.empty() && keptCount < maxPoints) {
      const Stretch stretch = open.top();
      open.pop();
      if (!(stretch.deviation > tolerance)) break;
      kept[stretch.worst] = 1;
      ++keptCount;
      if (stretch.worst - stretch.first > 1)
        open.push(Measure(levels, bounds, stretch.first, stretch.worst));
      if (stretch.last - stretch.worst > 1)
        open.push(Measure(levels, bounds, stretch.worst, stretch.last));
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
