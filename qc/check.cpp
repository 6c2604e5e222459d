// The tests. Each runs over the levels that take part in the tests (not
// missing, at or below the surface layer), in order from the surface down,
// and marks the levels it flags; the flag of a level is the worst of them.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <limits>
#include <vector>

#include "descriptors/code_tables.h"
#include "qc/quality_control.h"

namespace xbt::qc {

namespace {

using enum QcTest;

// The levels that take part in the tests, in one array each for depth and
// temperature: the profile's own arrays where they form one run (as in a
// drop without gaps), else copies. `place` gives a level's place in the
// profile.
struct Levels {
  std::span<const double> z;
  std::span<const double> t;
  std::size_t first = 0;              // place of level 0 when the levels form one run
  std::vector<std::uint32_t> places;  // every level's place otherwise
  std::vector<double> zCopy, tCopy;
  bool ordered = false;  // depths never decrease
  std::size_t size() const { return z.size(); }
  std::size_t place(std::size_t j) const { return places.empty() ? first + j : places[j]; }
};

const Threshold* RowOf(std::span<const Threshold> table, QcTest test) {
  for (const Threshold& row : table)
    if (row.test == test) return &row;
  return nullptr;
}

// The first of the levels 0..n-1 for which `before` is false, `before`
// holding on a run from the first level and on no level after it.
template <typename Before>
std::size_t FirstNot(std::size_t n, Before before) {
  // A bound outside the levels (the envelope's deep layers, a layer that
  // starts above the first level) needs no search.
  if (n == 0 || !before(0)) return 0;
  if (before(n - 1)) return n;
  // Without a branch on the level's side, which no predictor could guess:
  // the answer lies in base..base+n, every level below base is before it.
  std::size_t base = 0;
  while (n > 1) {
    const std::size_t half = n / 2;
    base = before(base + half) ? base + half : base;
    n -= half;
  }
  return base + (before(base) ? 1 : 0);
}

// Sets a level of the surface layer apart: the layer's flag, at least good.
void SetSurfaceApart(std::size_t i, const Threshold& surface, Result& result, TestSet& setAside) {
  result.tests[i] = Bit(kSurfaceLayer);
  result.flag[i] = std::max(kGood, surface.flag);
  setAside |= Bit(kSurfaceLayer);
}

// The levels of a drop (depths that never decrease, no missing value): the
// levels at and below the surface layer, whose top is found by bisection,
// in place. Whether the profile is a drop is for the caller to confirm.
Levels DropLevels(const Profile& p, const Threshold* surface, std::size_t count,
                  std::size_t& top) {
  const std::span<const double> depth = p.depth.first(count);
  top = surface == nullptr
            ? 0
            : FirstNot(count, [&](std::size_t i) { return depth[i] < surface->values[0]; });
  Levels levels;
  levels.first = top;
  levels.z = depth.subspan(top);
  levels.t = p.temperature.first(count).subspan(top);
  levels.ordered = true;
  return levels;
}

// Whether levels 0..last of a profile hold depths that never decrease and
// no missing value.
bool DropDownTo(const Profile& p, std::size_t last) {
  const std::span<const double> depth = p.depth, temperature = p.temperature;
  // Without branches: the comparisons as 0 or 1, all of them and-ed.
  unsigned drop = unsigned{depth[0] == depth[0]} & unsigned{temperature[0] == temperature[0]};
  for (std::size_t i = 1; i <= last; ++i)
    drop &= unsigned{depth[i] >= depth[i - 1]} & unsigned{temperature[i] == temperature[i]};
  return drop != 0;
}

// Sets the missing levels (9) and the surface layer apart in `result` and
// `setAside`, and gives the levels that take part in the tests: in place
// where they form one run, else copies.
Levels LevelsTakingPart(const Profile& p, const Threshold* surface, Result& result,
                        TestSet& setAside) {
  const std::size_t count = result.flag.size();
  const std::span<const double> depth = p.depth.first(count), temperature = p.temperature.first(count);
  Levels levels;
  std::size_t taking = 0, first = count, last = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (std::isnan(depth[i]) || std::isnan(temperature[i])) {
      result.flag[i] = kMissing;
      result.tests[i] = Bit(kMissingValue);
      setAside |= Bit(kMissingValue);
    } else if (surface && depth[i] < surface->values[0]) {
      SetSurfaceApart(i, *surface, result, setAside);
    } else {
      ++taking;
      first = std::min(first, i);
      last = i;
    }
  }
  if (taking == 0 || last - first + 1 == taking) {
    levels.first = taking == 0 ? 0 : first;
    levels.z = depth.subspan(levels.first, taking);
    levels.t = temperature.subspan(levels.first, taking);
  } else {
    levels.places.reserve(taking);
    levels.zCopy.reserve(taking);
    levels.tCopy.reserve(taking);
    for (std::size_t i = first; i <= last; ++i) {
      if (result.tests[i] != 0) continue;
      levels.places.push_back(static_cast<std::uint32_t>(i));
      levels.zCopy.push_back(depth[i]);
      levels.tCopy.push_back(temperature[i]);
    }
    levels.z = levels.zCopy;
    levels.t = levels.tCopy;
  }
  levels.ordered = std::is_sorted(levels.z.begin(), levels.z.end());
  return levels;
}

// The levels [begin, end) of an envelope row's layer (lo, hi], the surface
// itself in a layer from 0: where depths never decrease one run, found by
// bisection; otherwise every level, each to be tried against the layer.
struct Layer {
  std::size_t begin, end;
};
// Where depths never decrease: the first level of a layer from lo down, and
// the first level below a layer down to hi.
std::size_t LayerBegin(const Levels& l, double lo) {
  const std::span<const double> z = l.z;
  return FirstNot(l.size(), [&](std::size_t j) { return lo <= 0.0 ? z[j] < lo : z[j] <= lo; });
}
std::size_t LayerEnd(const Levels& l, double hi) {
  const std::span<const double> z = l.z;
  return FirstNot(l.size(), [&](std::size_t j) { return z[j] <= hi; });
}

// The layers of the table's envelope rows, in the table's order. A layer
// below the surface that starts at the depth where the one before it ends
// begins at the level where that one ends.
std::vector<Layer> LayersOf(const Levels& l, std::span<const Threshold> table) {
  std::vector<Layer> layers;
  layers.reserve(table.size());
  double previousHi = kUnknown;
  for (const Threshold& row : table) {
    if (row.test != kEnvelope) continue;
    const double lo = row.values[0], hi = row.values[1];
    if (!l.ordered)
      layers.push_back({0, l.size()});
    else if (lo > 0.0 && lo == previousHi)
      layers.push_back({layers.back().end, LayerEnd(l, hi)});
    else
      layers.push_back({LayerBegin(l, lo), LayerEnd(l, hi)});
    previousHi = hi;
  }
  return layers;
}

// Where the bands of levels end whose extremes the envelope test looks at:
// at every end of a layer, so that each layer is whole bands, and at the
// last level.
std::vector<std::size_t> BandEnds(const Levels& l, std::span<const Layer> layers) {
  std::vector<std::size_t> ends{l.size()};
  if (l.ordered)
    for (const Layer& layer : layers) {
      ends.push_back(layer.begin);
      ends.push_back(layer.end);
    }
  std::sort(ends.begin(), ends.end());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  if (ends.front() == 0) ends.erase(ends.begin());
  return ends;
}

// What the pass over the levels looks out for, from the table: stretches
// of small steps that may hold a stuck run (StuckValue), and a warm kick
// that may start a bottom hit (BottomHit).
struct LookOut {
  double widest = std::numeric_limits<double>::infinity();  // steps of a stretch
  std::ptrdiff_t fewest = std::numeric_limits<std::ptrdiff_t>::max();  // levels of a stretch
  double kick = std::numeric_limits<double>::infinity();
};

// Two levels of a stuck run lie within twice the tolerance of each other (and
// a hair, for rounding), so a step wider than that ends every run.
double WidestStuckStep(const Threshold& row) { return 2 * row.values[2] * (1 + 1e-9); }

LookOut LookOutOf(std::span<const Threshold> table) {
  LookOut look;
  // Stretches only where StuckValue does not look at the whole profile (an
  // infinite tolerance) or give up (a limit beyond any profile); at least
  // one level.
  if (const Threshold* row = RowOf(table, kStuckValue)) {
    const double widest = WidestStuckStep(*row);
    if (std::isfinite(widest) && row->values[0] <= 1e15) {
      look.widest = widest;
      look.fewest = static_cast<std::ptrdiff_t>(std::max(1.0, std::ceil(row->values[0])));
    }
  }
  if (const Threshold* row = RowOf(table, kBottomHit)) look.kick = row->values[0];
  return look;
}

// What the tests need to know of all the levels at once, gathered in one
// pass: the extremes of temperature in each band of levels and of depth, the
// largest bend |T2 - (T1+T3)/2| over three neighbours, the first level that is
// a warm kick, and the stretches that may hold a stuck run. A test that no
// level can fail, by these, skips its pass over the levels; most drops are
// clean, so most passes are skipped. A NaN bend comes only from infinite
// temperatures and is not counted.
struct Band {
  std::size_t end;  // the band holds the levels from the previous band's end to this one
  double coldest;
  double warmest;
  // The largest bend of the levels one above the band's: the bend of a level
  // is known once the level below it is read.
  double bend;
};
struct Stretch {
  std::ptrdiff_t from, to;  // levels from..to-1
};
struct Extremes {
  double coldest = std::numeric_limits<double>::infinity();
  double warmest = -std::numeric_limits<double>::infinity();
  double deepest = -std::numeric_limits<double>::infinity();
  double bend = 0.0;
  // The first level up by at least the kick and back by half of it (the
  // number of levels when none is).
  std::size_t firstKick = 0;
  std::vector<Band> bands;
  std::vector<Stretch> stretches;  // runs of steps no wider than LookOut::widest
};

// The extremes of the levels, in bands that end at `bandEnds` (ascending,
// the last at the last level). Gives whether the depths never decrease and
// no temperature is missing, which a drop's levels are taken to be.
bool Gather(const Levels& l, const LookOut& look, std::span<const std::size_t> bandEnds,
            Extremes& e) {
  const std::span<const double> z = l.z, t = l.t;
  const std::size_t n = l.size();
  if (n == 0) return true;
  e.deepest = z[n - 1];
  if (!l.ordered)
    for (const double depth : z) e.deepest = depth > e.deepest ? depth : e.deepest;

  // The bands and stretches are written in place, so no call interrupts the
  // pass: stretches hold at least `fewest` levels each and never overlap.
  // What the pass gathers stays in locals, which no store to a band can
  // alias, and each level is read once.
  e.bands.resize(bandEnds.size());
  e.stretches.resize(n / static_cast<std::size_t>(look.fewest) + 1);
  std::size_t stretches = 0;
  bool drop = true;
  std::ptrdiff_t from = 0;
  const double kick = look.kick, halfKick = look.kick / 2;
  std::size_t firstKick = n;
  // Level k - 1 (t2) lies between t1 and t3. Before the first level both are
  // NaN: the first two levels have no bend (a NaN one is not counted), and
  // the first step ends no stretch.
  double t1 = kUnknown, t2 = kUnknown, zAbove = z[0];
  std::size_t k = 0;
  for (std::size_t band = 0; band < bandEnds.size(); ++band) {
    double coldest = std::numeric_limits<double>::infinity();
    double warmest = -std::numeric_limits<double>::infinity();
    double bend = 0.0;
    for (; k < bandEnds[band]; ++k) {
      const double t3 = t[k], zk = z[k];
      // In this order the extreme is kept on a tie, a single instruction;
      // the levels hold no NaN, and a tie of -0 and +0 compares alike.
      coldest = coldest < t3 ? coldest : t3;
      warmest = warmest > t3 ? warmest : t3;
      if (!(zk >= zAbove) || t3 != t3) [[unlikely]]
        drop = false;
      zAbove = zk;
      const bool breaks = !(std::fabs(t3 - t2) <= look.widest);
      const auto j = static_cast<std::ptrdiff_t>(k);
      if (breaks & (j - from >= look.fewest)) e.stretches[stretches++] = {from, j};
      from = breaks ? j : from;
      const double b = std::fabs(t2 - (t1 + t3) / 2);
      bend = b > bend ? b : bend;
      if (!(t2 - t1 < kick)) [[unlikely]]
        if (k >= 2 && !(t2 - t3 < halfKick) && firstKick == n) firstKick = k - 1;
      t1 = t2;
      t2 = t3;
    }
    e.bands[band] = {k, coldest, warmest, bend};
  }
  if (static_cast<std::ptrdiff_t>(n) - from >= look.fewest)
    e.stretches[stretches++] = {from, static_cast<std::ptrdiff_t>(n)};
  e.stretches.resize(stretches);
  e.firstKick = firstKick;
  for (const Band& b : e.bands) {
    e.coldest = b.coldest < e.coldest ? b.coldest : e.coldest;
    e.warmest = b.warmest > e.warmest ? b.warmest : e.warmest;
    e.bend = b.bend > e.bend ? b.bend : e.bend;
  }
  return drop;
}

// Whether a level of [begin, end), whose ends are band ends or 0, may lie
// outside coldest..warmest.
bool MayLeave(const Extremes& e, Layer layer, double coldest, double warmest) {
  std::size_t begin = 0;
  for (const Band& band : e.bands) {
    if (begin >= layer.begin && band.end <= layer.end &&
        (band.coldest < coldest || band.warmest > warmest))
      return true;
    begin = band.end;
  }
  return false;
}

// Marks levels (by their number among the levels that take part) with a
// test's flag, and keeps the tests that fired and the worst flag they gave.
class Marker {
 public:
  Marker(Result& result, const Levels& levels) : result_(result), levels_(levels) {}
  void Mark(std::size_t j, const Threshold& row) { MarkPlace(levels_.place(j), row); }
  // Every level from the j-th down.
  void MarkFrom(std::size_t j, const Threshold& row) { MarkRange(j, levels_.size(), row); }
  // The levels from..to-1: where the levels lie in one run, through plain
  // arrays, in a loop the compiler can widen.
  void MarkRange(std::size_t from, std::size_t to, const Threshold& row) {
    if (from >= to) return;
    if (!levels_.places.empty()) {
      for (; from < to; ++from) Mark(from, row);
      return;
    }
    const TestSet bit = Bit(row.test);
    const std::uint8_t flag = row.flag;
    TestSet* tests = result_.tests.data() + levels_.first;
    std::uint8_t* flags = result_.flag.data() + levels_.first;
    for (std::size_t j = from; j < to; ++j) {
      tests[j] |= bit;
      flags[j] = flags[j] < flag ? flag : flags[j];
    }
    fired_ |= bit;
    worst_ = std::max(worst_, flag);
  }
  void MarkPlace(std::size_t place, const Threshold& row) {
    result_.tests[place] |= Bit(row.test);
    if (row.flag > result_.flag[place]) result_.flag[place] = row.flag;
    fired_ |= Bit(row.test);
    worst_ = std::max(worst_, row.flag);
  }
  TestSet Fired() const { return fired_; }
  std::uint8_t Worst() const { return worst_; }

 private:
  Result& result_;
  const Levels& levels_;
  TestSet fired_ = 0;
  std::uint8_t worst_ = kNoQc;
};

// Below the last level within range and "tight" to both neighbours, every
// level, provided the bottom level is out of range; nothing when no level
// qualifies, since the whole profile would go.
std::size_t WireBreak(const Levels& l, const Threshold& row, Marker& marker) {
  const double low = row.values[0], high = row.values[1], tight = row.values[2];
  const std::span<const double> t = l.t;
  const std::size_t n = l.size();
  if (n < 3) return n;
  auto inRange = [&](double value) { return value >= low && value <= high; };
  if (inRange(t[n - 1])) return n;
  for (std::size_t j = n - 2; j >= 1; --j) {
    if (inRange(t[j]) && std::fabs(t[j] - t[j - 1]) < tight &&
        std::fabs(t[j + 1] - t[j]) < tight) {
      marker.MarkFrom(j + 1, row);
      return j + 1;
    }
  }
  return n;
}

// Runs of levels within a tolerance of the run's first value, long enough
// both in levels and in depth. Runs lie within the stretches of small steps
// the pass over the levels found. The first level of the shallowest run (the
// number of levels when there is none): no sea holds one value over 100 m,
// so the probe or the recorder is stuck and the depths below are not the
// probe's.
std::size_t StuckValue(const Levels& l, const Threshold& row, const Extremes& e, Marker& marker) {
  const double minLevels = row.values[0], minSpan = row.values[1], tolerance = row.values[2];
  const std::span<const double> z = l.z, t = l.t;
  std::size_t first = l.size();
  // The runs of the levels from..to-1, each from its first level on while
  // the levels stay within the tolerance of it.
  auto runs = [&](std::ptrdiff_t from, std::ptrdiff_t to) {
    std::ptrdiff_t start = from;
    for (std::ptrdiff_t j = from + 1; j <= to; ++j) {
      if (j < to && std::fabs(t[j] - t[start]) <= tolerance) continue;
      if (static_cast<double>(j - start) >= minLevels && z[j - 1] - z[start] >= minSpan) {
        marker.MarkRange(static_cast<std::size_t>(start), static_cast<std::size_t>(j), row);
        first = std::min(first, static_cast<std::size_t>(start));
      }
      start = j;
    }
  };
  // An infinite tolerance leaves one stretch.
  if (!std::isfinite(WidestStuckStep(row))) {
    runs(0, static_cast<std::ptrdiff_t>(l.size()));
    return first;
  }
  for (const Stretch& stretch : e.stretches) runs(stretch.from, stretch.to);
  return first;
}

// One row per layer (lo, hi]; the surface itself belongs to a layer from 0.
// A layer whose bands all lie within the row's temperatures is skipped.
void Envelope(const Levels& l, std::span<const Threshold> table, std::span<const Layer> layers,
              const Extremes& e, Marker& marker) {
  const std::span<const double> z = l.z, t = l.t;
  std::size_t next = 0;
  for (const Threshold& row : table) {
    if (row.test != kEnvelope) continue;
    const double lo = row.values[0], hi = row.values[1];
    const double coldest = row.values[2], warmest = row.values[3];
    const Layer layer = layers[next++];
    if (!MayLeave(e, layer, coldest, warmest)) continue;
    auto inLayer = [&](double depth) {
      return (depth > lo || (lo <= 0.0 && depth >= lo)) && depth <= hi;
    };
    for (std::size_t j = layer.begin; j < layer.end; ++j)
      if ((t[j] < coldest || t[j] > warmest) && inLayer(z[j])) marker.Mark(j, row);
  }
}

void TopBottomSpike(const Levels& l, const Threshold& row, Marker& marker) {
  const std::span<const double> t = l.t;
  const std::size_t n = l.size();
  if (n < 2) return;
  if (std::fabs(t[0] - t[1]) > row.values[0]) marker.Mark(0, row);
  if (std::fabs(t[n - 1] - t[n - 2]) > row.values[0]) marker.Mark(n - 1, row);
}

// Whether a temperature within `within` of `value` may be among a band's
// levels: |T - value| only grows, rounding included, as T moves away from
// it, so beyond the band's extremes the nearest extreme decides.
bool MayBeNear(const Band& band, double value, double within) {
  if (band.warmest < value) return std::fabs(band.warmest - value) <= within;
  if (band.coldest > value) return std::fabs(band.coldest - value) <= within;
  return true;
}

// Only the bands whose extremes admit a level near a clamp value are looked at.
void OffScale(const Levels& l, const Threshold& row, const Extremes& e, Marker& marker) {
  const double low = row.values[0], high = row.values[1], within = row.values[2];
  const std::span<const double> t = l.t;
  std::size_t begin = 0;
  for (const Band& band : e.bands) {
    if (MayBeNear(band, low, within) || MayBeNear(band, high, within))
      for (std::size_t j = begin; j < band.end; ++j)
        if (std::fabs(t[j] - low) <= within || std::fabs(t[j] - high) <= within) marker.Mark(j, row);
    begin = band.end;
  }
}

// Only the bands whose extremes leave the range are looked at.
void GlobalRange(const Levels& l, const Threshold& row, const Extremes& e, Marker& marker) {
  const double low = row.values[0], high = row.values[1];
  const std::span<const double> t = l.t;
  std::size_t begin = 0;
  for (const Band& band : e.bands) {
    if (band.coldest < low || band.warmest > high)
      for (std::size_t j = begin; j < band.end; ++j)
        if (t[j] < low || t[j] > high) marker.Mark(j, row);
    begin = band.end;
  }
}

// Spike and gradient both measure a level's bend |T2 - (T1+T3)/2|, so they
// share one pass, over the bands whose largest bend one of them may exceed.
// The spike's measure is the bend less a non-negative term, so neither
// exceeds the largest bend.
void SpikeAndGradient(const Levels& l, const Threshold* spike, const Threshold* gradient,
                      const Extremes& e, Marker& marker) {
  const double spikeAbove = spike ? spike->values[0] : kUnknown;
  const double gradientAbove = gradient ? gradient->values[0] : kUnknown;
  const bool spikes = e.bend > spikeAbove, gradients = e.bend > gradientAbove;
  if (!spikes && !gradients) return;
  const std::span<const double> t = l.t;
  std::size_t begin = 0;
  for (const Band& band : e.bands) {
    if (band.bend > spikeAbove || band.bend > gradientAbove)
      for (std::size_t j = std::max<std::size_t>(begin, 2) - 1; j + 1 < band.end; ++j) {
        const double t1 = t[j - 1], t2 = t[j], t3 = t[j + 1];
        const double bend = std::fabs(t2 - (t1 + t3) / 2);
        if (spikes && bend - std::fabs((t3 - t1) / 2) > spikeAbove) marker.Mark(j, *spike);
        if (gradients && bend > gradientAbove) marker.Mark(j, *gradient);
      }
    begin = band.end;
  }
}

void DeeperThan(const Levels& l, double limit, const Threshold& row, const Extremes& e,
                Marker& marker) {
  if (!(e.deepest > limit)) return;
  const std::span<const double> z = l.z;
  // Where depths never decrease, the levels below the limit are the last ones.
  if (l.ordered)
    return marker.MarkFrom(FirstNot(l.size(), [&](std::size_t j) { return z[j] <= limit; }), row);
  for (std::size_t j = 0; j < l.size(); ++j)
    if (z[j] > limit) marker.Mark(j, row);
}

// A bottom hit: a single warm kick (up by at least v0, and back by half of
// it), after which the level-to-level variability collapses: the mean |dT|
// over the v1 levels after the kick and over all the rest is at most v2, and
// at most v3 times the mean over the v1 levels before it. From the kick down
// every level is flagged. Only a kick is looked at closer, from the first
// one the pass over the levels found; the sums of |dT|
// after each level are made once, at the first kick, so the test stays
// linear however many kicks a noisy profile holds.
std::size_t BottomHit(const Levels& l, const Threshold& row, const Extremes& e, Marker& marker) {
  const double kick = row.values[0], quiet = row.values[2], ratio = row.values[3];
  if (e.firstKick >= l.size()) return l.size();
  const auto window = static_cast<std::size_t>(std::max(1.0, row.values[1]));
  const std::span<const double> t = l.t;
  const std::size_t n = l.size();
  if (n < 2 * window + 3) return n;
  auto step = [&](std::size_t k) { return std::fabs(t[k] - t[k - 1]); };
  auto sum = [&](std::size_t from, std::size_t to) {  // steps from..to-1
    double total = 0.0;
    for (std::size_t k = from; k < to; ++k) total += step(k);
    return total;
  };
  std::vector<double> below;  // below[k]: the sum of the steps k..n-1
  const auto w = static_cast<double>(window);
  for (std::size_t j = std::max(window + 1, e.firstKick); j + window + 1 < n; ++j) {
    if (t[j] - t[j - 1] < kick || t[j] - t[j + 1] < kick / 2) continue;
    const double afterMean = sum(j + 2, j + 2 + window) / w;
    if (afterMean > quiet || afterMean > ratio * (sum(j - window, j) / w)) continue;
    if (below.empty()) {
      below.assign(n + 1, 0.0);
      for (std::size_t k = n - 1; k >= 1; --k) below[k] = below[k + 1] + step(k);
    }
    if (below[j + 2] / static_cast<double>(n - j - 2) > quiet) continue;
    marker.MarkFrom(j, row);
    return j;
  }
  return n;
}

// A spike of a run of 2 to v1 levels: GTSPP's spike measure with the run in
// the middle, min |Tj - (Ta+Tb)/2| - |(Tb-Ta)/2| over the run, Ta and Tb the
// levels around it. The shortest run that exceeds v0 is flagged. A run
// starts with a step wider than v0 (its first level lies beyond both
// neighbours by more than v0), so only such steps are looked at.
void MultiLevelSpike(const Levels& l, const Threshold& row, Marker& marker) {
  const double above = row.values[0];
  const auto longest = static_cast<std::size_t>(std::max(2.0, row.values[1]));
  const std::span<const double> t = l.t;
  const std::size_t n = l.size();
  for (std::size_t i = 1; i + 2 < n; ++i) {
    if (!(std::fabs(t[i] - t[i - 1]) > above)) continue;
    for (std::size_t k = 2; k <= longest && i + k < n; ++k) {
      const double ta = t[i - 1], tb = t[i + k];
      const double middle = (ta + tb) / 2, half = std::fabs(tb - ta) / 2;
      double nearest = std::numeric_limits<double>::infinity();
      for (std::size_t j = i; j < i + k; ++j) nearest = std::min(nearest, std::fabs(t[j] - middle));
      if (nearest - half > above) {
        marker.MarkRange(i, i + k, row);
        i += k - 1;
        break;
      }
    }
  }
}

// The climatological temperatures within `heave` m of each whole metre:
// coldest[g] and warmest[g] over [g - heave, g + 1 + heave], for g from 0 to
// `deepest`. The column is linear between standard depths, which lie on
// whole metres, so its extremes over such a span are at whole metres; a
// level at z in [g, g + 1] is held against the span of g, which holds
// [z - heave, z + heave].
struct HeaveSpans {
  double heave;
  std::vector<double> coldest, warmest;
};
HeaveSpans SpansOf(const Background& b, double heave, std::size_t deepest) {
  const double bottom = ClimatologyBottom(b);
  const auto reach = static_cast<std::size_t>(std::ceil(heave));
  // The column on whole metres down to its bottom.
  const auto last = static_cast<std::size_t>(std::floor(bottom));
  std::vector<double> column(std::min(last, deepest + 1 + reach) + 1);
  // Walking down the standard depths: the column is the shallowest value
  // above the first, linear between them.
  std::size_t k = 0;
  for (std::size_t g = 0; g < column.size(); ++g) {
    const auto depth = static_cast<double>(g);
    while (k + 1 < b.depth.size() && b.depth[k + 1] < depth) ++k;
    if (depth <= b.depth[0] || k + 1 >= b.depth.size()) {
      column[g] = depth <= b.depth[0] ? b.temperature[0] : b.temperature[k];
    } else {
      const double z0 = b.depth[k], z1 = b.depth[k + 1];
      column[g] = z1 > z0 ? b.temperature[k] + (depth - z0) / (z1 - z0) *
                                                   (b.temperature[k + 1] - b.temperature[k])
                          : b.temperature[k + 1];
    }
  }
  HeaveSpans spans{heave, std::vector<double>(deepest + 1), std::vector<double>(deepest + 1)};
  // Windows of whole metres [g - reach, g + 1 + reach], cut to the column,
  // by monotonic queues of their indices.
  std::vector<std::size_t> low, high;
  std::size_t lowFront = 0, highFront = 0, next = 0;
  for (std::size_t g = 0; g <= deepest; ++g) {
    const std::size_t to = std::min(g + 1 + reach, column.size() - 1);
    for (; next <= to; ++next) {
      while (low.size() > lowFront && column[low.back()] >= column[next]) low.pop_back();
      low.push_back(next);
      while (high.size() > highFront && column[high.back()] <= column[next]) high.pop_back();
      high.push_back(next);
    }
    const std::size_t from = g > reach ? g - reach : 0;
    while (lowFront < low.size() && low[lowFront] < from) ++lowFront;
    while (highFront < high.size() && high[highFront] < from) ++highFront;
    const bool any = lowFront < low.size() && from < column.size();
    spans.coldest[g] = any ? column[low[lowFront]] : kUnknown;
    spans.warmest[g] = any ? column[high[highFront]] : kUnknown;
  }
  return spans;
}

// A level more than the layer's tolerance (v2) beyond the climatological
// temperatures found within v3 m above or below its depth: the ocean's
// temperature structure heaves up and down with eddies and internal waves,
// so a level is held against what the climatology gives near its depth, not
// at it alone. Levels deeper than the climatology reaches are not judged.
void Climatology(const Levels& l, std::span<const Threshold> table, const Background& b,
                 const Extremes& e, Marker& marker) {
  const double bottom = ClimatologyBottom(b);
  if (std::isnan(bottom) || !(e.deepest >= 0)) return;
  const auto deepest = static_cast<std::size_t>(std::floor(std::min(e.deepest, bottom)));
  std::vector<const Threshold*> rows;
  for (const Threshold& row : table)
    if (row.test == kClimatology) rows.push_back(&row);
  // Per whole metre g, the bounds a level at z in [g, g + 1] must keep and
  // a row that sets them: of the rows whose layer (lo, hi] meets the metre,
  // the widest bounds, so that a level on a layer's edge is held to the
  // looser.
  std::vector<HeaveSpans> spans;  // one per heave the rows give
  std::vector<double> lowest(deepest + 1, kUnknown), highest(deepest + 1, kUnknown);
  std::vector<const Threshold*> setBy(deepest + 1, nullptr);
  for (const Threshold* r : rows) {
    const double lo = r->values[0], hi = r->values[1], tolerance = r->values[2];
    const double heave = r->values[3];
    if (!(heave >= 0.0) || !(hi >= 0.0) || !(lo <= static_cast<double>(deepest))) continue;
    auto found = std::find_if(spans.begin(), spans.end(),
                              [&](const HeaveSpans& s) { return s.heave == heave; });
    if (found == spans.end()) {
      spans.push_back(SpansOf(b, heave, deepest));
      found = spans.end() - 1;
    }
    const auto from = static_cast<std::size_t>(std::max(0.0, std::floor(lo)));
    const auto to = static_cast<std::size_t>(std::min<double>(deepest, std::floor(hi)));
    for (std::size_t g = from; g <= to; ++g) {
      const double low = found->coldest[g] - tolerance, high = found->warmest[g] + tolerance;
      const bool first = setBy[g] == nullptr;
      lowest[g] = first || low < lowest[g] ? low : lowest[g];
      highest[g] = first || high > highest[g] ? high : highest[g];
      setBy[g] = r;
    }
  }
  const std::span<const double> z = l.z, t = l.t;
  for (std::size_t j = 0; j < l.size(); ++j) {
    if (!(z[j] >= 0.0) || !(z[j] <= bottom)) continue;
    const auto g = std::min(static_cast<std::size_t>(z[j]), deepest);
    // NaN bounds (no climatology near) fail neither comparison.
    if ((t[j] < lowest[g] || t[j] > highest[g]) && setBy[g] != nullptr) marker.Mark(j, *setBy[g]);
  }
}

// The first level deeper than `limit` in the order of the levels (the
// number of levels when none is), and every level from it down is marked.
std::size_t FromFirstDeeper(const Levels& l, double limit, const Threshold& row, const Extremes& e,
                            Marker& marker) {
  const std::size_t n = l.size();
  if (!(e.deepest > limit)) return n;
  const std::span<const double> z = l.z;
  std::size_t first = n;
  if (l.ordered)
    first = FirstNot(n, [&](std::size_t j) { return z[j] <= limit; });
  else
    for (std::size_t j = 0; j < n && first == n; ++j)
      if (z[j] > limit) first = j;
  marker.MarkFrom(first, row);
  return first;
}

// A clamp tail: from the shallowest clamp value (v0 or v1 within v2) below
// which no v3 other levels follow one another. Off-scale levels above it
// stay single faults. The first level of the tail (the number of levels
// when there is none).
std::size_t ClampTail(const Levels& l, const Threshold& row) {
  const double low = row.values[0], high = row.values[1], within = row.values[2];
  const auto others = static_cast<std::size_t>(std::max(1.0, row.values[3]));
  const std::span<const double> t = l.t;
  const std::size_t n = l.size();
  std::size_t start = n, run = 0;
  for (std::size_t j = n; j-- > 0 && run < others;) {
    if (std::fabs(t[j] - low) <= within || std::fabs(t[j] - high) <= within) {
      start = j;
      run = 0;
    } else {
      ++run;
    }
  }
  return start;
}

// The warm rise just above a break at level `end`: the levels below the
// coldest level of the v0 m above the break (the deepest of equals), when
// they rise by v1 or more above it. They are all warmer than it, as a leak
// or a stretching wire reads before the wire parts. The first level of the
// rise (`end` when there is none).
std::size_t WarmRamp(const Levels& l, std::size_t end, const Threshold& row, Marker& marker) {
  if (end < 2) return end;
  const std::span<const double> z = l.z, t = l.t;
  const double top = (end < l.size() ? z[end] : z[end - 1]) - row.values[0];
  std::size_t coldest = end - 1;
  for (std::size_t k = end - 1; k-- > 0 && z[k] >= top;)
    if (t[k] < t[coldest]) coldest = k;
  double warmest = t[coldest];
  for (std::size_t k = coldest + 1; k < end; ++k) warmest = std::max(warmest, t[k]);
  if (coldest + 1 >= end || !(warmest - t[coldest] >= row.values[1])) return end;
  marker.MarkRange(coldest + 1, end, row);
  return coldest + 1;
}

// The first level of the stretch that hangs from `end` (the levels above it)
// within `range` and no shallower than `top`.
std::size_t StretchAbove(const Levels& l, std::size_t end, double range, double top) {
  const std::span<const double> z = l.z, t = l.t;
  std::size_t s = end - 1;
  double lo = t[s], hi = t[s];
  while (s > 0 && z[s - 1] >= top) {
    const double next = t[s - 1];
    if (std::max(hi, next) - std::min(lo, next) > range) break;
    lo = std::min(lo, next);
    hi = std::max(hi, next);
    --s;
  }
  return s;
}

// Whether the climatology changes by `change` or more between the depths
// `top` and `bottom` (over the part of them it covers).
bool OceanChanges(const Background& b, double top, double bottom, double change) {
  const TemperatureSpan span = ClimatologicalSpan(b, top, bottom);
  return span.warmest - span.coldest >= change;
}

// An isothermal tail: the levels above `end` within v0 over v1 m or more
// where the climatology changes by v2 or more, below a level v3 or more
// warmer or colder. A probe that stops falling
// (on the sea floor, or caught) reads one temperature while its depth,
// reckoned from the time, goes on. The first level of the tail (`end` when
// there is none).
std::size_t IsothermalTail(const Levels& l, std::size_t end, const Threshold& row,
                           const Background& b, Marker& marker) {
  if (end < 2) return end;
  const std::span<const double> z = l.z;
  const std::size_t s =
      StretchAbove(l, end, row.values[0], -std::numeric_limits<double>::infinity());
  if (!(z[end - 1] - z[s] >= row.values[1]) || !OceanChanges(b, z[s], z[end - 1], row.values[2]))
    return end;
  // Below a mixed layer the drop never left no level differs by v3: the
  // water was one temperature, not the probe stopped.
  const std::span<const double> t = l.t;
  bool below = false;
  for (std::size_t k = 0; k < s && !below; ++k) below = std::fabs(t[k] - t[s]) >= row.values[3];
  if (!below) return end;
  marker.MarkRange(s, end, row);
  return s;
}

// A probe lying on the sea floor: from a depth at most v0 above the
// shallowest sea floor around the position, the levels above `end` stay
// within v1 over v2 m or more, down past `floorLimit` (the depth below which
// no level can be in the water), where the climatology changes by v3 or
// more. A shelf's mixed water down to the floor stops above the limit.
std::size_t OnSeaFloor(const Levels& l, std::size_t end, double floorLimit, const Threshold& row,
                       const Background& b, Marker& marker) {
  if (end < 2 || std::isnan(b.seaFloorShallowest)) return end;
  const std::span<const double> z = l.z;
  const double top = b.seaFloorShallowest - row.values[0];
  if (!(z[end - 1] > floorLimit)) return end;
  const std::size_t s = StretchAbove(l, end, row.values[1], top);
  if (!(z[end - 1] - z[s] >= row.values[2]) || !OceanChanges(b, z[s], z[end - 1], row.values[3]))
    return end;
  marker.MarkRange(s, end, row);
  return s;
}

// A bottom hit near the sea floor: a kick of v0 or more from the level above
// and half of it back from the level below, at most v3 m above the
// shallowest or below the deepest sea floor around the position, after
// which the trace's roughness (mean |second difference|) over the v1 levels
// below is v2 times that over the v1 levels above it, and a tenth of a
// degree or more: a probe dragged along the floor. (One lying on it is
// quiet: BottomHit and OnSeaFloor.) Roughness below the recorder's
// resolution counts as its resolution.
std::size_t SeaFloorHit(const Levels& l, std::size_t end, const Threshold& row,
                        const Background& b, Marker& marker) {
  if (std::isnan(b.seaFloorShallowest) || std::isnan(b.seaFloorDeepest)) return end;
  const double kick = row.values[0], ratio = row.values[2];
  const auto window = static_cast<std::size_t>(std::max(1.0, row.values[1]));
  const double top = b.seaFloorShallowest - row.values[3];
  const double bottom = b.seaFloorDeepest + row.values[3];
  constexpr double kResolution = 0.01;
  // A probe dragged along the floor moves a tenth of a degree a level or
  // more; a thermocline turning into quiet deep water never does.
  constexpr double kDragged = 10 * kResolution;
  const std::span<const double> z = l.z, t = l.t;
  const std::size_t n = l.size();
  // The trace's roughness: the mean |T[k+1] - 2 T[k] + T[k-1]| over the
  // levels from..to-1, which a smooth thermocline keeps small however steep.
  auto roughness = [&](std::size_t from, std::size_t to) {
    double total = 0.0;
    for (std::size_t k = from; k < to; ++k) total += std::fabs(t[k + 1] - 2 * t[k] + t[k - 1]);
    return std::max(kResolution, total / static_cast<double>(to - from));
  };
  for (std::size_t j = window + 2; j + window + 3 <= n && j < end; ++j) {
    if (!(z[j] >= top) || !(z[j] <= bottom)) continue;
    const double up = t[j] - t[j - 1], back = t[j + 1] - t[j];
    if (!(std::fabs(up) >= kick) || !(std::fabs(back) >= kick / 2) || (up > 0) == (back > 0))
      continue;
    const double before = roughness(j - window - 1, j - 1);
    const double after = roughness(j + 2, j + 2 + window);
    if (after >= ratio * before && after >= kDragged) {
      marker.MarkFrom(j, row);
      return j;
    }
  }
  return end;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Seconds since 1970-01-01 of a UTC calendar date (proleptic Gregorian).
std::int64_t UnixSeconds(int year, int month, int day, int hour, int minute) {
  const int y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = era * 146097 + doe - 719468;
  return days * 86400 + hour * 3600 + minute * 60;
}

// Impossible launch metadata: no calendar date or time, a year before the
// first drops, a launch after the check; a position off the globe.
TestSet LaunchMetadata(const Profile& p, std::span<const Threshold> table,
                       std::uint8_t& worst) {
  TestSet fired = 0;
  if (const Threshold* row = RowOf(table, kLaunchTime)) {
    const bool anyKnown = p.year != -1 || p.month != -1 || p.day != -1;
    if (anyKnown) {
      static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      bool bad = p.year < row->values[0] || p.month < 1 || p.month > 12 || p.day < 1;
      if (!bad) {
        const int days = kDays[p.month - 1] + (p.month == 2 && IsLeapYear(p.year) ? 1 : 0);
        bad = p.day > days || p.hour < -1 || p.hour > 23 || p.minute < -1 || p.minute > 59;
      }
      if (!bad && p.checkedAt > 0)
        bad = UnixSeconds(p.year, p.month, p.day, std::max(p.hour, 0), std::max(p.minute, 0)) >
              p.checkedAt;
      if (bad) {
        fired |= Bit(kLaunchTime);
        worst = std::max(worst, row->flag);
      }
    }
  }
  if (const Threshold* row = RowOf(table, kPosition)) {
    const bool bad = (!std::isnan(p.latitude) && std::fabs(p.latitude) > row->values[0]) ||
                     (!std::isnan(p.longitude) && std::fabs(p.longitude) > row->values[1]);
    if (bad) {
      fired |= Bit(kPosition);
      worst = std::max(worst, row->flag);
    }
  }
  return fired;
}

}  // namespace

Result Check(const Profile& p, std::span<const Threshold> table) {
  const std::size_t count = std::min(p.depth.size(), p.temperature.size());
  Result result;
  result.flag.assign(count, kGood);
  result.tests.assign(count, 0);

  // Most profiles are drops: their levels are taken in place and the pass
  // that gathers the extremes confirms it; any other is set apart level by
  // level and gathered again.
  const Threshold* surface = RowOf(table, kSurfaceLayer);
  const LookOut look = LookOutOf(table);
  TestSet setAside = 0;
  std::size_t top = 0;
  Levels levels = DropLevels(p, surface, count, top);
  std::vector<Layer> layers = LayersOf(levels, table);
  Extremes extremes;
  if (count > 0 && DropDownTo(p, std::min(top, count - 1)) &&
      Gather(levels, look, BandEnds(levels, layers), extremes)) {
    for (std::size_t i = 0; i < top; ++i) SetSurfaceApart(i, *surface, result, setAside);
  } else {
    levels = LevelsTakingPart(p, surface, result, setAside);
    layers = LayersOf(levels, table);
    extremes = Extremes();
    Gather(levels, look, BandEnds(levels, layers), extremes);
  }
  Marker marker(result, levels);

  // Faults of single levels.
  if (const Threshold* row = RowOf(table, kOffScale)) OffScale(levels, *row, extremes, marker);
  if (const Threshold* row = RowOf(table, kGlobalRange))
    GlobalRange(levels, *row, extremes, marker);
  Envelope(levels, table, layers, extremes, marker);
  SpikeAndGradient(levels, RowOf(table, kSpike), RowOf(table, kGradient), extremes, marker);
  if (const Threshold* row = RowOf(table, kMultiLevelSpike)) MultiLevelSpike(levels, *row, marker);
  if (const Threshold* row = RowOf(table, kTopBottomSpike)) TopBottomSpike(levels, *row, marker);
  if (const Threshold* row = RowOf(table, kRatedDepth)) {
    const int rated = FXY22067().FindInstrument(p.probeCode).maxDepth;
    if (rated > 0) DeeperThan(levels, row->values[0] * rated, *row, extremes, marker);
  }
  const Background* background = p.background;
  if (background != nullptr) Climatology(levels, table, *background, extremes, marker);

  // Faults that end the usable profile: the earliest of them ends it. A
  // break (of the wire, a clamp or stuck tail, lost signal) takes the warm
  // rise above it along, and a tail of one temperature above any end goes
  // with it.
  const std::size_t n = levels.size();
  std::size_t breakAt = n;
  if (const Threshold* row = RowOf(table, kWireBreak))
    breakAt = std::min(breakAt, WireBreak(levels, *row, marker));
  if (const Threshold* row = RowOf(table, kStuckValue))
    breakAt = std::min(breakAt, StuckValue(levels, *row, extremes, marker));
  if (const Threshold* row = RowOf(table, kOffScale)) {
    const std::size_t tail = ClampTail(levels, *row);
    marker.MarkFrom(tail, *row);
    breakAt = std::min(breakAt, tail);
  }
  // Lost signal: missing levels after the last that takes part.
  bool lostSignal = false;
  for (std::size_t i = n > 0 ? levels.place(n - 1) + 1 : count; i < count; ++i)
    lostSignal = lostSignal || result.flag[i] == kMissing;
  std::size_t end = breakAt;
  if (const Threshold* row = RowOf(table, kWarmRamp); row && (breakAt < n || lostSignal))
    end = WarmRamp(levels, breakAt, *row, marker);
  if (const Threshold* row = RowOf(table, kBottomHit))
    end = std::min(end, BottomHit(levels, *row, extremes, marker));
  if (const Threshold* row = RowOf(table, kWaterDepth); row && p.waterDepth > 0)
    end = std::min(end, FromFirstDeeper(levels, p.waterDepth + row->values[0], *row, extremes, marker));
  if (background != nullptr) {
    const Background& b = *background;
    if (const Threshold* row = RowOf(table, kSeaFloorHit))
      end = std::min(end, SeaFloorHit(levels, end, *row, b, marker));
    // The depth below which no level can be in the water.
    double floorLimit = b.seaFloorDeepest;
    std::size_t deeper = n;
    if (const Threshold* row = RowOf(table, kSeaFloor); row && !std::isnan(floorLimit)) {
      floorLimit = floorLimit * (1 + row->values[1]) + row->values[0];
      deeper = FromFirstDeeper(levels, floorLimit, *row, extremes, marker);
    }
    // The tails of one temperature hang from the end of what the probe read
    // while it worked, whether or not the sea floor lies above it.
    std::size_t tail = end;
    if (const Threshold* row = RowOf(table, kIsothermal))
      tail = std::min(tail, IsothermalTail(levels, end, *row, b, marker));
    if (const Threshold* row = RowOf(table, kOnSeaFloor))
      tail = std::min(tail, OnSeaFloor(levels, end, floorLimit, *row, b, marker));
    end = std::min(tail, deeper);
  }

  // Every level below the end is bad, or missing where it holds no value,
  // and names the faults that ended the profile.
  result.usableEnd = end < n ? levels.place(end) : (n > 0 ? levels.place(n - 1) + 1 : count);
  // The faults of the first level below the end ended the profile.
  TestSet endTests = result.usableEnd < count ? result.tests[result.usableEnd] & EndingTests() : 0;
  if (lostSignal && endTests == 0) endTests = Bit(kMissingValue);
  result.endTests = endTests;
  for (std::size_t i = result.usableEnd; i < count; ++i) {
    if (result.flag[i] != kMissing) result.flag[i] = kBad;
    if ((result.tests[i] & EndingTests()) == 0) result.tests[i] |= endTests;
  }

  // The profile flag: the worst of the usable levels the tests flagged, a
  // flag of missing or above taking a level out of it, and of the launch
  // metadata; bad when no level below the surface layer is usable.
  std::uint8_t worst = kNoQc;
  result.profileTests = LaunchMetadata(p, table, worst) | marker.Fired() | setAside;
  const TestSet surfaceOrMissing = Bit(kSurfaceLayer) | Bit(kMissingValue);
  for (std::size_t i = 0; i < result.usableEnd; ++i)
    if (result.flag[i] < kMissing && (result.tests[i] & ~surfaceOrMissing) != 0)
      worst = std::max(worst, result.flag[i]);
  if (n > 0) worst = std::max(worst, result.usableEnd <= levels.place(0) ? kBad : kGood);
  if (worst == kNoQc) {
    // No level below the surface layer: the surface levels, or all missing.
    for (std::size_t i = 0; i < count; ++i)
      if (result.flag[i] != kMissing) worst = kGood;
    if (worst == kNoQc && count > 0) worst = kMissing;
  }
  result.profileFlag = worst;
  return result;
}

TestSet EndingTests() {
  return Bit(kWireBreak) | Bit(kOffScale) | Bit(kStuckValue) | Bit(kWarmRamp) | Bit(kBottomHit) |
         Bit(kWaterDepth) | Bit(kSeaFloor) | Bit(kSeaFloorHit) | Bit(kIsothermal) |
         Bit(kOnSeaFloor) | Bit(kMissingValue);
}

bool IsRejected(const Result& result, std::size_t level) {
  const std::uint8_t flag = result.flag[level];
  return (flag == kProbablyBad || flag == kBad) &&
         (result.tests[level] & ~Bit(kSurfaceLayer)) != 0;
}

std::size_t UsableLevelCount(const Result& result) {
  return std::min(result.usableEnd, result.flag.size());
}

bool IsKept(const Result& result, std::size_t level) {
  return level < UsableLevelCount(result) && !IsRejected(result, level);
}

}  // namespace xbt::qc
