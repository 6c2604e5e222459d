#include "survey/sound_speed_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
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

// The depths and speeds of a profile's levels in arrays of their own, which
// is all a search for the farthest level reads.
struct Columns {
  explicit Columns(std::span<const SoundSpeedLevel> levels)
      : size(levels.size()), values(std::make_unique_for_overwrite<double[]>(2 * size)) {
    depth = values.get();
    speed = values.get() + size;
    for (std::size_t i = 0; i < size; ++i) {
      depth[i] = levels[i].depth;
      speed[i] = levels[i].speed;
    }
  }

  std::size_t size;
  std::unique_ptr<double[]> values;
  double* depth = nullptr;
  double* speed = nullptr;
};

// The line through level `first` towards level `last`, and the deviation of
// a level from it as every search computes it.
struct Chord {
  double depth = 0.0;
  double speed = 0.0;
  double slope = 0.0;

  Chord(const Columns& columns, std::size_t first, std::size_t last)
      : depth(columns.depth[first]), speed(columns.speed[first]) {
    const double span = columns.depth[last] - depth;
    slope = span != 0.0 ? (columns.speed[last] - speed) / span : 0.0;
  }
  double Deviation(double levelDepth, double levelSpeed) const {
    return std::abs(levelSpeed - (speed + (levelDepth - depth) * slope));
  }
};

// The levels a search takes in one step; one comparison a step tells
// whether the step holds a level farther than those before it.
constexpr std::size_t kStep = 16;

// The farthest of the levels [from, to) from `chord`: the largest deviation
// and the first level that lies as far; deviation -1 and index `to` when no
// deviation is a number, for one that is not never wins.
struct Farthest {
  double deviation = -1.0;
  std::size_t index = 0;
};

// The levels [from, to) one after the other into `farthest`, without a
// branch that guesses which wins.
void ScanEach(const Columns& columns, const Chord& chord, std::size_t from, std::size_t to,
              Farthest& farthest) {
  for (std::size_t i = from; i < to; ++i) {
    const double d = chord.Deviation(columns.depth[i], columns.speed[i]);
    const std::size_t wins = std::size_t{0} - static_cast<std::size_t>(d > farthest.deviation);
    farthest.index ^= (farthest.index ^ i) & wins;
    farthest.deviation = std::max(farthest.deviation, d);
  }
}

Farthest Scan(const Columns& columns, const Chord& chord, std::size_t from, std::size_t to) {
  const double* const depth = columns.depth;
  const double* const speed = columns.speed;
  Farthest farthest{-1.0, to};
  std::size_t i = from;
#if defined(__GNUC__)
  // Whole steps, two levels to a vector: the largest deviation so far in
  // each lane needs no branch, as the largest of numbers does not depend on
  // the order they are taken in. When a step raises it, the step holds the
  // first level as far as any so far.
  using Pair = double __attribute__((vector_size(16)));
  using PairBits = long long __attribute__((vector_size(16)));
  const Pair chordDepth = {chord.depth, chord.depth};
  const Pair chordSpeed = {chord.speed, chord.speed};
  const Pair slope = {chord.slope, chord.slope};
  const PairBits magnitude = {0x7fffffffffffffffLL, 0x7fffffffffffffffLL};
  const auto deviation = [&](std::size_t at) {
    Pair levelDepth, levelSpeed;
    std::memcpy(&levelDepth, depth + at, sizeof levelDepth);
    std::memcpy(&levelSpeed, speed + at, sizeof levelSpeed);
    const Pair signedDeviation = levelSpeed - (chordSpeed + (levelDepth - chordDepth) * slope);
    return reinterpret_cast<Pair>(reinterpret_cast<PairBits>(signedDeviation) & magnitude);
  };
  const auto farther = [](Pair far, Pair d) { return d > far ? d : far; };
  Pair farA = {-1.0, -1.0}, farB = farA, farC = farA, farD = farA;
  std::size_t farStep = to;
  for (; i + kStep <= to; i += kStep) {
    farA = farther(farA, deviation(i));
    farB = farther(farB, deviation(i + 2));
    farC = farther(farC, deviation(i + 4));
    farD = farther(farD, deviation(i + 6));
    farA = farther(farA, deviation(i + 8));
    farB = farther(farB, deviation(i + 10));
    farC = farther(farC, deviation(i + 12));
    farD = farther(farD, deviation(i + 14));
    const Pair far = farther(farther(farA, farB), farther(farC, farD));
    const double stepFar = std::max(far[0], far[1]);
    if (stepFar > farthest.deviation) {
      farthest.deviation = stepFar;
      farStep = i;
    }
  }
  if (farStep != to) {
    std::size_t worst = farStep;
    while (worst + 1 < farStep + kStep &&
           chord.Deviation(depth[worst], speed[worst]) != farthest.deviation)
      ++worst;
    farthest.index = worst;
  }
#endif
  ScanEach(columns, chord, i, to, farthest);  // the last levels
  return farthest;
}

// Takes `found` into `stretch` when it lies farther than stretch.worst, or
// as far and before it.
void Take(const Farthest& found, Stretch& stretch) {
  if (found.deviation > stretch.deviation ||
      (found.deviation == stretch.deviation && found.index < stretch.worst)) {
    stretch.deviation = found.deviation;
    stretch.worst = found.index;
  }
}

// Bounds on the depths and speeds of runs of levels, in a tree: a leaf holds
// kRun consecutive levels, each node the runs of its two children. The search
// for a stretch's farthest level passes over every node whose levels cannot
// hold it, so that a long stretch costs a few runs, not all its levels, even
// on a profile that peels one level off a stretch at every split.
class LevelBounds {
 public:
  static constexpr std::size_t kRun = 16;

  struct Node {
    double depthMin = 0.0, depthMax = 0.0, speedMin = 0.0, speedMax = 0.0;
    bool finite = true;
    bool empty = true;
  };

  explicit LevelBounds(const Columns& columns) {
    runs_ = columns.size / kRun;
    leaves_ = 1;
    while (leaves_ < runs_) leaves_ *= 2;
    nodes_.assign(2 * leaves_, Node{});
    for (std::size_t r = 0; r < runs_; ++r) {
      const double* const depth = columns.depth + r * kRun;
      const double* const speed = columns.speed + r * kRun;
      Node& node = nodes_[leaves_ + r];
      node = {depth[0], depth[0], speed[0], speed[0], true, false};
      for (std::size_t i = 0; i < kRun; ++i) {
        node.finite = node.finite && std::isfinite(depth[i]) && std::isfinite(speed[i]);
        node.depthMin = std::min(node.depthMin, depth[i]);
        node.depthMax = std::max(node.depthMax, depth[i]);
        node.speedMin = std::min(node.speedMin, speed[i]);
        node.speedMax = std::max(node.speedMax, speed[i]);
      }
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

 private:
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

// Douglas-Peucker over one profile's levels, copied into columns once.
class Thinner {
 public:
  explicit Thinner(std::span<const SoundSpeedLevel> levels) : columns_(levels) {}

  // Calls keep(i) for the index of every level kept, in increasing order.
  template <typename Keep>
  void Thin(double tolerance, std::size_t maxPoints, const Keep& keep) {
    const std::size_t n = columns_.size;
    if (maxPoints >= n)
      ThinUncapped(tolerance, keep);
    else
      ThinCapped(tolerance, maxPoints, keep);
  }

 private:
  // A stretch is split at its farthest level while that lies beyond the
  // tolerance; a stretch without a level whose deviation is a number never is.
  static bool Splits(const Stretch& stretch, double tolerance) {
    return stretch.deviation > tolerance && stretch.worst != stretch.first;
  }

  // No cap: the order of splitting does not matter, so the stretches are
  // split left first, and the last level of each stretch left unsplit is the
  // next level kept.
  template <typename Keep>
  void ThinUncapped(double tolerance, const Keep& keep) {
    const std::size_t n = columns_.size;
    if (n == 0) return;
    keep(std::size_t{0});
    if (n == 1) return;
    std::vector<std::pair<std::size_t, std::size_t>> pending{{0, n - 1}};
    while (!pending.empty()) {
      auto [first, last] = pending.back();
      pending.pop_back();
      for (;;) {
        if (last - first < 2) break;
        const Stretch stretch = Measure(first, last);
        if (!Splits(stretch, tolerance)) break;
        pending.emplace_back(stretch.worst, last);
        last = stretch.worst;
      }
      keep(last);
    }
  }

  // Worst stretch first, so that the cap keeps the levels that matter most.
  template <typename Keep>
  void ThinCapped(double tolerance, std::size_t maxPoints, const Keep& keep) {
    const std::size_t n = columns_.size;
    std::vector<char> kept(n, 0);
    if (n > 0) kept.front() = kept.back() = 1;
    std::size_t keptCount = n > 1 ? 2 : n;
    std::priority_queue<Stretch> open;
    if (n > 2) open.push(Measure(0, n - 1));
    while (!open.empty() && keptCount < maxPoints) {
      const Stretch stretch = open.top();
      open.pop();
      if (!Splits(stretch, tolerance)) break;
      kept[stretch.worst] = 1;
      ++keptCount;
      if (stretch.worst - stretch.first > 1) open.push(Measure(stretch.first, stretch.worst));
      if (stretch.last - stretch.worst > 1) open.push(Measure(stretch.worst, stretch.last));
    }
    for (std::size_t i = 0; i < n; ++i)
      if (kept[i]) keep(i);
  }

  // The farthest level of the stretch from `first` to `last`: the largest
  // deviation, the first such level on a tie; deviation -1 and the first
  // level when no deviation is a number.
  Stretch Measure(std::size_t first, std::size_t last) {
    return last - first <= kShort ? MeasureShort(first, last) : MeasureLong(first, last);
  }

  // Measure one level after the other, with no branch that guesses which
  // level wins.
  Stretch MeasureShort(std::size_t first, std::size_t last) const {
    Farthest farthest{-1.0, first};
    ScanEach(columns_, Chord(columns_, first, last), first + 1, last, farthest);
    return {first, last, farthest.index, farthest.deviation};
  }

  // Measure by whole steps, and through the tree once plain searching has
  // run over its budget. A bound allows for the rounding of both its side
  // and the deviations', so the level found through the tree is the one a
  // search of every level finds.
  Stretch MeasureLong(std::size_t first, std::size_t last) {
    Stretch stretch{first, last, first, -1.0};
    const Chord chord(columns_, first, last);
    constexpr std::size_t kRun = LevelBounds::kRun;
    const std::size_t begin = first + 1;
    const std::size_t firstRun = (begin + kRun - 1) / kRun;
    const std::size_t endRun = last / kRun;  // whole runs [firstRun, endRun) lie inside
    if (endRun < firstRun + kTreeRuns || scanned_ < kScanBudget * columns_.size) {
      Take(Scan(columns_, chord, begin, last), stretch);
      scanned_ += last - begin;
      return stretch;
    }
    if (!bounds_) bounds_.emplace(columns_);
    Take(Scan(columns_, chord, begin, firstRun * kRun), stretch);
    Take(Scan(columns_, chord, endRun * kRun, last), stretch);
    const auto search = [&](std::size_t from, std::size_t to) {
      Take(Scan(columns_, chord, from, to), stretch);
    };
    const auto bound = [&chord](const LevelBounds::Node& node) {
      const double atMin = chord.speed + (node.depthMin - chord.depth) * chord.slope;
      const double atMax = chord.speed + (node.depthMax - chord.depth) * chord.slope;
      const double deviation = std::max(node.speedMax - std::min(atMin, atMax),
                                        std::max(atMin, atMax) - node.speedMin);
      const double scale = std::abs(node.speedMin) + std::abs(node.speedMax) +
                           std::abs(chord.speed) +
                           4.0 * std::abs(chord.slope) *
                               (std::abs(node.depthMin - chord.depth) +
                                std::abs(node.depthMax - chord.depth));
      const double value = deviation + 1e-14 * scale;
      return node.finite && std::isfinite(value) ? value : std::numeric_limits<double>::infinity();
    };
    bounds_->Visit(firstRun, endRun, bound, search, &stretch.deviation);
    return stretch;
  }

  // Stretches whose ends are at most this far apart, most of them, are
  // measured one level after the other: setting up whole steps costs them
  // more than it saves. Each costs little, so they count for no budget.
  static constexpr std::size_t kShort = 2 * kStep;
  // Stretches holding fewer whole runs than this are searched level by level.
  static constexpr std::size_t kTreeRuns = 8;
  // Levels searched, as a multiple of the profile's levels, before long
  // stretches go through the tree. Splits that halve the stretches search
  // each level about log2(levels) times; only splits that peel a few levels
  // off at a time, which would make the work quadratic, use it up.
  static constexpr std::size_t kScanBudget = 32;

  Columns columns_;
  std::size_t scanned_ = 0;
  std::optional<LevelBounds> bounds_;  // built once the budget is used up
};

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
  std::vector<std::size_t> indices;
  Thinner(levels).Thin(tolerance, maxPoints, [&indices](std::size_t i) { indices.push_back(i); });
  return indices;
}

void ThinInPlace(std::vector<SoundSpeedLevel>& levels, double tolerance, std::size_t maxPoints) {
  std::size_t kept = 0;
  // The indices increase, so every level moves towards the front, never over
  // one still to be taken; the search reads its own copy of the levels.
  Thinner(levels).Thin(tolerance, maxPoints,
                       [&levels, &kept](std::size_t i) { levels[kept++] = levels[i]; });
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

void SoundSpeedLevels(std::span<const double> depth, std::span<const double> temperature,
                      std::span<const double> salinity, seawater::SoundSpeedEquation equation,
                      double latitude, std::vector<SoundSpeedLevel>& levels) {
  levels.clear();
  const std::size_t count = std::min({depth.size(), temperature.size(), salinity.size()});
  levels.reserve(count);
  // Every level's speed first, the levels that can have none then left out.
  std::vector<double> speed(count);
  seawater::SoundSpeedsAtDepths(equation, salinity.first(count), temperature.first(count),
                                depth.first(count), latitude, speed);
  for (std::size_t i = 0; i < count; ++i) {
    if (!std::isfinite(depth[i]) || !std::isfinite(temperature[i]) ||
        !std::isfinite(salinity[i]) || depth[i] < 0.0)
      continue;
    levels.push_back({depth[i], speed[i], temperature[i], salinity[i]});
  }
}

namespace {

// The climatology's value at `depth`, its deepest one below its standard
// depths; NaN without one.
double HeldBelow(const qc::Background& b, double depth, const qc::BackgroundColumn& column) {
  const double value = column.At(depth);
  if (!std::isnan(value)) return value;
  for (std::size_t k = b.depth.size(); k-- > 0;) {
    if (!(depth > b.depth[k])) continue;
    const double bottom = column.At(b.depth[k]);
    if (!std::isnan(bottom)) return bottom;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

std::vector<double> ClimatologicalSalinities(const qc::Background& background,
                                             std::span<const double> depth) {
  std::vector<double> salinity;
  const qc::BackgroundColumn column(background, background.salinity);
  if (std::isnan(column.At(0.0))) return salinity;
  salinity.reserve(depth.size());
  for (const double z : depth) salinity.push_back(HeldBelow(background, z, column));
  return salinity;
}

KeptLevels KeepUsableLevels(const qc::Result& result, std::vector<double>& depth,
                            std::vector<double>& temperature, std::vector<double>& salinity) {
  KeptLevels kept;
  const std::size_t usable = std::min(qc::UsableLevelCount(result), depth.size());
  if (usable < depth.size()) {
    kept.ended = true;
    kept.endDepth = depth[usable];
  }
  std::size_t count = 0;
  for (std::size_t i = 0; i < usable; ++i) {
    if (!qc::IsKept(result, i)) {
      ++kept.single;
      continue;
    }
    if (count == kept.surface && (result.tests[i] & qc::Bit(qc::QcTest::kSurfaceLayer)) != 0 &&
        std::isfinite(depth[i]) && std::isfinite(temperature[i]))
      ++kept.surface;
    depth[count] = depth[i];
    temperature[count] = temperature[i];
    if (i < salinity.size()) salinity[count] = salinity[i];
    ++count;
  }
  depth.resize(count);
  temperature.resize(count);
  if (!salinity.empty()) salinity.resize(count);
  return kept;
}

DropSalinity SalinityOfDrop(std::span<const double> depth, std::span<const double> temperature,
                            std::span<const double> own, std::optional<double> given,
                            std::optional<double> stated, const qc::Background* background) {
  DropSalinity salinity;
  std::size_t levels = 0, owned = 0;
  for (std::size_t i = 0; i < depth.size() && i < temperature.size(); ++i) {
    if (!std::isfinite(depth[i]) || !std::isfinite(temperature[i])) continue;
    ++levels;
    owned += i < own.size() && std::isfinite(own[i]);
  }
  if (owned < levels && !given && !stated && background != nullptr)
    salinity.perLevel = ClimatologicalSalinities(*background, depth);
  const bool climatology = !salinity.perLevel.empty();
  salinity.everyLevel = given.value_or(stated.value_or(kDefaultSalinity));
  if (owned == 0) {
    if (climatology) salinity.note = "salinity from the Levitus (1982) annual climatology";
    return salinity;
  }
  if (!climatology) salinity.perLevel.assign(depth.size(), salinity.everyLevel);
  for (std::size_t i = 0; i < own.size() && i < salinity.perLevel.size(); ++i)
    if (std::isfinite(own[i])) salinity.perLevel[i] = own[i];
  if (owned == levels) {
    salinity.note = "salinity: the cast's own at every level";
    return salinity;
  }
  char others[64];
  std::snprintf(others, sizeof others, "%g%s", salinity.everyLevel,
                given ? " (given)" : stated ? " (the export's header)" : "");
  salinity.note = "salinity: the cast's own at " + std::to_string(owned) + " of " +
                  std::to_string(levels) + " levels, " +
                  (climatology ? "the Levitus (1982) annual climatology" : std::string(others)) +
                  " at the others";
  return salinity;
}

void SoundSpeedLevels(std::span<const double> depth, std::span<const double> temperature,
                      const DropSalinity& salinity, seawater::SoundSpeedEquation equation,
                      double latitude, std::vector<SoundSpeedLevel>& levels) {
  if (salinity.perLevel.empty())
    SoundSpeedLevels(depth, temperature, salinity.everyLevel, equation, latitude, levels);
  else
    SoundSpeedLevels(depth, temperature, std::span<const double>(salinity.perLevel), equation,
                     latitude, levels);
}

void SteadySurfaceLayer(std::vector<SoundSpeedLevel>& levels, std::size_t count,
                        seawater::SoundSpeedEquation equation, double latitude) {
  if (count == 0 || count >= levels.size()) return;
  const SoundSpeedLevel first = levels[count];
  for (std::size_t i = 0; i < count; ++i) {
    SoundSpeedLevel& l = levels[i];
    l.temperature = first.temperature;
    l.salinity = first.salinity;
    l.speed = seawater::SoundSpeedAtDepth(equation, l.salinity, l.temperature, l.depth, latitude);
  }
}

bool ExtendWithClimatology(std::vector<SoundSpeedLevel>& levels, double depth,
                           const qc::Background& background,
                           seawater::SoundSpeedEquation equation, double latitude) {
  if (levels.empty() || !(depth <= kDeepOcean.depth) ||
      std::isnan(qc::ClimatologicalTemperature(background, 0.0)) ||
      std::isnan(qc::ClimatologicalSalinity(background, 0.0)))
    return false;
  const double deepest = levels.back().depth;
  if (!(depth > deepest)) return true;
  const qc::BackgroundColumn temperatures(background, background.temperature);
  const qc::BackgroundColumn salinities(background, background.salinity);
  auto add = [&](double z) {
    const double t = HeldBelow(background, z, temperatures);
    const double s = HeldBelow(background, z, salinities);
    levels.push_back({z, seawater::SoundSpeedAtDepth(equation, s, t, z, latitude), t, s});
  };
  for (const double z : background.depth)
    if (z > deepest && z < depth) add(z);
  add(depth);
  return true;
}

}  // namespace xbt::survey
